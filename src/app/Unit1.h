// The main window: every user action and every notification of the serial control is a
// handler of this form. Its components come from the layout it carries; their state (the
// selections, the texts, the caption of the start/stop button, the log) is all the state
// the program has.
#pragma once

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "src/serial/MSCommLib_TLB.h"

class TForm1 : public TForm {
  public:
    TMSComm* MSComm1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TEdit* Edit1 = nullptr;
    TListBox* ListBox1 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TLabel* Label2 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TButton* Button3 = nullptr;
    TEdit* Edit2 = nullptr;
    TLabel* Label3 = nullptr;
    TEdit* Edit3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TComboBox* ComboBox3 = nullptr;
    TComboBox* ComboBox4 = nullptr;
    TLabel* Label7 = nullptr;
    TComboBox* ComboBox5 = nullptr;
    TCheckBox* CheckBox1 = nullptr;

    void Button2Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void MSComm1Comm(TObject* Sender);
    void FormCreate(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void Edit2Change(TObject* Sender);
    void Edit3Change(TObject* Sender);
    void CheckBox1Click(TObject* Sender);

    explicit TForm1(TComponent* Owner);

  private:
    void EndConnection();
    void AppendCode(TEdit* field, unsigned char code);
    void ShowPortDevices();
    void ShowPortDetails();
};

extern TForm1* Form1;
