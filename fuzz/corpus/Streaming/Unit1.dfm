object Form1: TForm1
  Left = 263
  Top = 113
  Width = 475
  Height = 586
  Caption = 'Seri port arabirimi'
  ClientHeight = 559
  ClientWidth = 467
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnClose = FormClose
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Label3: TLabel
    Left = 384
    Top = 88
    Width = 58
    Height = 13
    Caption = 'Desimal giriş'
  end
  object Label4: TLabel
    Left = 384
    Top = 120
    Width = 40
    Height = 13
    Caption = 'Hex giriş'
  end
  object Label1: TLabel
    Left = 336
    Top = 144
    Width = 40
    Height = 13
    Anchors = [akTop, akRight]
    Caption = 'Seri Port'
  end
  object Label2: TLabel
    Left = 336
    Top = 184
    Width = 51
    Height = 13
    Anchors = [akTop, akRight]
    Caption = 'Baud Rate'
  end
  object Label5: TLabel
    Left = 336
    Top = 224
    Width = 26
    Height = 13
    Anchors = [akTop, akRight]
    Caption = 'Parity'
  end
  object Label6: TLabel
    Left = 336
    Top = 264
    Width = 42
    Height = 13
    Anchors = [akTop, akRight]
    Caption = 'Bit Sayısı'
  end
  object Label7: TLabel
    Left = 336
    Top = 304
    Width = 39
    Height = 13
    Anchors = [akTop, akRight]
    Caption = 'Stop Biti'
  end
  object MSComm1: TMSComm
    Left = 336
    Top = 416
    Width = 32
    Height = 32
    OnComm = MSComm1Comm
    ControlData = {
      3C0001000100010000000000000003000004000000020000393630302C6E2C38
      2C310000000000000000000000000000000000000000000000000000}
  end
  object Button1: TButton
    Left = 336
    Top = 40
    Width = 123
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Data Gönder'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 384
    Top = 416
    Width = 75
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Çıkış'
    TabOrder = 2
    OnClick = Button2Click
  end
  object Edit1: TEdit
    Left = 336
    Top = 8
    Width = 121
    Height = 21
    Anchors = [akTop, akRight]
    TabOrder = 3
  end
  object ListBox1: TListBox
    Left = 0
    Top = 0
    Width = 329
    Height = 552
    Anchors = [akLeft, akTop, akRight, akBottom]
    ItemHeight = 13
    TabOrder = 4
  end
  object ComboBox1: TComboBox
    Left = 336
    Top = 160
    Width = 121
    Height = 21
    Style = csDropDownList
    Anchors = [akTop, akRight]
    ItemHeight = 13
    TabOrder = 5
    OnChange = ComboBox1Change
    Items.Strings = (
      '1'
      '2'
      '3'
      '4')
  end
  object ComboBox2: TComboBox
    Left = 336
    Top = 200
    Width = 121
    Height = 21
    Style = csDropDownList
    Anchors = [akTop, akRight]
    ItemHeight = 13
    TabOrder = 6
    OnChange = ComboBox2Change
    Items.Strings = (
      '1200'
      '2400'
      '4800'
      '9600'
      '19200'
      '28800'
      '38400'
      '56000'
      '57600'
      '115200')
  end
  object BitBtn1: TBitBtn
    Left = 336
    Top = 384
    Width = 121
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Ekran Temizle'
    TabOrder = 7
    OnClick = BitBtn1Click
  end
  object Button3: TButton
    Left = 336
    Top = 352
    Width = 121
    Height = 25
    Anchors = [akTop, akRight]
    Caption = 'Başlat'
    TabOrder = 8
    OnClick = Button3Click
  end
  object Edit2: TEdit
    Left = 336
    Top = 80
    Width = 41
    Height = 21
    TabOrder = 9
    OnChange = Edit2Change
  end
  object Edit3: TEdit
    Left = 336
    Top = 112
    Width = 41
    Height = 21
    TabOrder = 10
    OnChange = Edit3Change
  end
  object ComboBox3: TComboBox
    Left = 336
    Top = 240
    Width = 121
    Height = 21
    Style = csDropDownList
    Anchors = [akTop, akRight]
    ItemHeight = 13
    TabOrder = 11
    OnChange = ComboBox1Change
    Items.Strings = (
      'No Parity'
      'Even Parity'
      'Odd Parity')
  end
  object ComboBox4: TComboBox
    Left = 336
    Top = 280
    Width = 121
    Height = 21
    Style = csDropDownList
    Anchors = [akTop, akRight]
    ItemHeight = 13
    TabOrder = 12
    OnChange = ComboBox2Change
    Items.Strings = (
      '8'
      '7'
      '6'
      '5')
  end
  object ComboBox5: TComboBox
    Left = 336
    Top = 320
    Width = 121
    Height = 21
    Style = csDropDownList
    Anchors = [akTop, akRight]
    ItemHeight = 13
    TabOrder = 13
    OnChange = ComboBox2Change
    Items.Strings = (
      '1'
      '2')
  end
  object CheckBox1: TCheckBox
    Left = 344
    Top = 456
    Width = 113
    Height = 17
    Caption = 'Ekranı Kaydır'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clRed
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 14
    OnClick = CheckBox1Click
  end
end
