object Form1: TForm1
  Caption = 'Ba'#351'lat'#13#10 +
    'x'''
  Left = -$1F
  Anchors = [akTop, akRight]
  Items.Strings = (
    '1'
    #50)
  ControlData = {
    3C00 0100}
  inherited Label1: TLabel [0]
    OnClick = Label1Click
  end
end
