object Form1: TForm1
  Width = 1.5
end
