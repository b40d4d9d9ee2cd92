// The main window: every user action and every notification of the serial control is a
// handler of this form. Its components come from the layout it carries; their state (the
// selections, the texts, the caption of the start/stop button, the log) is all the state
// the program has.
#pragma once

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "src/serial/MSCommLib_TLB.h"

// The names are the layout's (Unit1.dfm); beside each, its caption and what it is for.
class TForm1 : public TForm {
  public:
    TMSComm* MSComm1 = nullptr;      // the serial control: port, settings, sending, OnComm
    TButton* Button1 = nullptr;      // "Data Gönder": sends the send field over the port
    TButton* Button2 = nullptr;      // "Çıkış": closes the window, and the port with it
    TEdit* Edit1 = nullptr;          // the send field; the code fields append to it
    TListBox* ListBox1 = nullptr;    // the log: one line per received chunk
    TComboBox* ComboBox1 = nullptr;  // port 1-4 ("Seri Port"); its tooltip tells the devices
    TLabel* Label1 = nullptr;        // "Seri Port", over ComboBox1
    TComboBox* ComboBox2 = nullptr;  // the rate, 1200-115200 ("Baud Rate")
    TLabel* Label2 = nullptr;        // "Baud Rate", over ComboBox2
    TBitBtn* BitBtn1 = nullptr;      // "Ekran Temizle": empties the log
    TButton* Button3 = nullptr;      // "Başlat"/"Durdur": opens or closes the port
    TEdit* Edit2 = nullptr;          // a character by its three-digit decimal code
    TLabel* Label3 = nullptr;        // "Desimal giriş", beside Edit2
    TEdit* Edit3 = nullptr;          // a character by its two-digit hexadecimal code
    TLabel* Label4 = nullptr;        // "Hex giriş", beside Edit3
    TLabel* Label5 = nullptr;        // "Parity", over ComboBox3
    TLabel* Label6 = nullptr;        // "Bit Sayısı", over ComboBox4
    TComboBox* ComboBox3 = nullptr;  // the parity: none, even, odd ("Parity")
    TComboBox* ComboBox4 = nullptr;  // the data bits, 8-5 ("Bit Sayısı")
    TLabel* Label7 = nullptr;        // "Stop Biti", over ComboBox5
    TComboBox* ComboBox5 = nullptr;  // the stop bits, 1 or 2 ("Stop Biti")
    TCheckBox* CheckBox1 = nullptr;  // "Ekranı Kaydır": keeps the log to its newest 40 lines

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
