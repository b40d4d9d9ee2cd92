#include "Unit1.h"

#include <cstdio>

#include "platform/comm/PortInfo.h"
#include "platform/comm/PortMap.h"
#include "platform/system/CodePage.h"
#include "src/exchange/CodeEntry.h"
#include "src/exchange/ReceiveLine.h"
#include "src/link/PortReport.h"
#include "src/link/PortSettings.h"
#include "src/link/StartStop.h"
#include "src/resources/Layouts.h"

TForm1* Form1 = nullptr;

namespace {

// The text of the latest receive notification, kept until the next one.
AnsiString LastReceived;

void ShowError(const AnsiString& message) {
    Application->MessageBox(message, "Hata"_ansi, MB_OK);
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    PublishField("MSComm1", MSComm1);
    PublishField("Button1", Button1);
    PublishField("Button2", Button2);
    PublishField("Edit1", Edit1);
    PublishField("ListBox1", ListBox1);
    PublishField("ComboBox1", ComboBox1);
    PublishField("Label1", Label1);
    PublishField("ComboBox2", ComboBox2);
    PublishField("Label2", Label2);
    PublishField("BitBtn1", BitBtn1);
    PublishField("Button3", Button3);
    PublishField("Edit2", Edit2);
    PublishField("Label3", Label3);
    PublishField("Edit3", Edit3);
    PublishField("Label4", Label4);
    PublishField("Label5", Label5);
    PublishField("Label6", Label6);
    PublishField("ComboBox3", ComboBox3);
    PublishField("ComboBox4", ComboBox4);
    PublishField("Label7", Label7);
    PublishField("ComboBox5", ComboBox5);
    PublishField("CheckBox1", CheckBox1);
    PublishMethod("Button2Click", &TForm1::Button2Click);
    PublishMethod("Button1Click", &TForm1::Button1Click);
    PublishMethod("FormClose", &TForm1::FormClose);
    PublishMethod("MSComm1Comm", &TForm1::MSComm1Comm);
    PublishMethod("FormCreate", &TForm1::FormCreate);
    PublishMethod("BitBtn1Click", &TForm1::BitBtn1Click);
    PublishMethod("Button3Click", &TForm1::Button3Click);
    PublishMethod("ComboBox1Change", &TForm1::ComboBox1Change);
    PublishMethod("ComboBox2Change", &TForm1::ComboBox2Change);
    PublishMethod("Edit2Change", &TForm1::Edit2Change);
    PublishMethod("Edit3Change", &TForm1::Edit3Change);
    PublishMethod("CheckBox1Click", &TForm1::CheckBox1Click);
    ReadLayout(resources::Unit1Layout());
    ShowPortDevices();
    // A log line's own bytes, for the log's dump, copy and save, are what was received.
    ListBox1->SetLineDataStart(exchange::ReceivedStart);
    ComboBox1->SetOnHintShow([this](TObject*) { ShowPortDetails(); });
}

// What is behind each port now: whether it is there, who holds it, what the adapter is.
// Looked up only when the user looks.
void TForm1::ShowPortDetails() {
    ComboBox1->SetHint(seriallink::PortsHint(comm::LookAtPorts(
        seriallink::CommPortFor(0), seriallink::CommPortFor(ComboBox1->Items().Count() - 1))));
}

// A port number means nothing to the user until it names a device; the list says which.
void TForm1::ShowPortDevices() {
    AnsiString hint;
    for (int i = 0; i < ComboBox1->Items().Count(); ++i) {
        if (i > 0) hint += '\n';
        hint += ComboBox1->Items()[i] + ": "_ansi +
                Utf8ToAnsi(comm::DeviceForPort(seriallink::CommPortFor(i)));
    }
    ComboBox1->SetHint(hint);
}

void TForm1::FormCreate(TObject*) {
    ComboBox1->SetItemIndex(0);
    ComboBox2->SetItemIndex(0);
    ComboBox3->SetItemIndex(0);
    ComboBox4->SetItemIndex(0);
    ComboBox5->SetItemIndex(0);
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    if (MSComm1->PortOpen()) MSComm1->SetPortOpen(false);
}

void TForm1::Button2Click(TObject*) {
    Close();
}

void TForm1::Button3Click(TObject*) {
    if (!seriallink::IsStopped(Button3->Caption())) {
        if (MSComm1->PortOpen()) MSComm1->SetPortOpen(false);
        Button3->SetCaption(seriallink::StartCaption());
        return;
    }
    MSComm1->SetCommPort(
        static_cast<std::int16_t>(seriallink::CommPortFor(ComboBox1->ItemIndex())));
    const AnsiString parity = seriallink::ParityLetter(ComboBox3->ItemIndex());
    MSComm1->SetSettings(AnsiToWide(seriallink::SettingsString(
        ComboBox2->Text(), parity, ComboBox4->Text(), ComboBox5->Text())));
    // The box says only that it failed; why, and what to do, stays on the button until the
    // next try.
    Button3->SetHint(AnsiString());
    try {
        MSComm1->SetPortOpen(true);
    } catch (const std::exception& error) {
        const AnsiString why = seriallink::WhyNotOpen(error);
        std::fprintf(stderr, "seriport: %s\n", why.ToUtf8().c_str());
        Button3->SetHint(why);
        ShowError("Seri port açılamıyor"_ansi);
        return;
    }
    Button3->SetCaption(seriallink::StopCaption());
}

// A new selection ends an open connection; it takes effect at the next start.
void TForm1::EndConnection() {
    if (MSComm1->PortOpen()) Button3Click(nullptr);
}

void TForm1::ComboBox1Change(TObject*) {
    EndConnection();
}

void TForm1::ComboBox2Change(TObject*) {
    EndConnection();
}

void TForm1::MSComm1Comm(TObject*) {
    if (MSComm1->CommEvent() != TMSComm::comEvReceive) return;
    LastReceived = MSComm1->Input().AsAnsiString();
    // A notification can find the characters already taken by an earlier read; a line
    // without a first character would show codes that were never received.
    if (LastReceived.IsEmpty()) return;
    TStrings& log = ListBox1->Items();
    log.Add(exchange::ReceiveLine(LastReceived));
    if (exchange::ShouldTrimOldest(CheckBox1->Checked(), log.Count())) log.Delete(0);
    ListBox1->SetItemIndex(log.Count() - 1);
}

void TForm1::BitBtn1Click(TObject*) {
    ListBox1->Items().Clear();
}

void TForm1::CheckBox1Click(TObject*) {
    if (CheckBox1->Checked()) ListBox1->Items().Clear();
}

void TForm1::Button1Click(TObject*) {
    if (!MSComm1->PortOpen()) {
        ShowError("Seri port kapalı"_ansi);
        return;
    }
    MSComm1->SetOutput(Variant(AnsiToWide(Edit1->Text())));
}

// The send field cannot hold a NUL, so a code of 0 leaves it as it was.
void TForm1::AppendCode(TEdit* field, unsigned char code) {
    AnsiString text = Edit1->Text();
    text += code;
    Edit1->SetText(text);
    field->SetText(AnsiString());
}

void TForm1::Edit2Change(TObject*) {
    if (const auto code = exchange::EnteredCode(exchange::kDecimalField, Edit2->Text()))
        AppendCode(Edit2, *code);
}

void TForm1::Edit3Change(TObject*) {
    if (const auto code = exchange::EnteredCode(exchange::kHexField, Edit3->Text()))
        AppendCode(Edit3, *code);
}
