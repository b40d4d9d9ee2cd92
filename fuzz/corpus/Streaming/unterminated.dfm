object TForm1
  Caption = 'unterminated
end
