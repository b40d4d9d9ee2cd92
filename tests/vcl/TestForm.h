// A form for the tests: it reads a layout given as text and publishes a few fields and
// handlers that record what they were called with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

// Test form that registers its control pointers and four handlers by name in the constructor, then
// optionally reads a layout. Every handler appends "<handler>:<sender name>" to calls, so a test
// can check which events fired, on which sender and in what order.
class TTestForm : public TForm {
  public:
    TButton* Button1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TListBox* ListBox1 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TLabel* Label1 = nullptr;

    // "<handler>:<sender name>" for every call, in order.
    std::vector<std::string> calls;
    // FormClose copies this into its action argument, so assigning it before a close chooses the
    // outcome; it starts as caHide.
    TCloseAction closeAction = TCloseAction::caHide;

    explicit TTestForm(TComponent* owner = nullptr) : TForm(owner) {
        PublishField("Button1", Button1);
        PublishField("BitBtn1", BitBtn1);
        PublishField("Edit1", Edit1);
        PublishField("Edit2", Edit2);
        PublishField("ListBox1", ListBox1);
        PublishField("ComboBox1", ComboBox1);
        PublishField("CheckBox1", CheckBox1);
        PublishField("Label1", Label1);
        PublishMethod("Clicked", &TTestForm::Clicked);
        PublishMethod("Changed", &TTestForm::Changed);
        PublishMethod("FormCreate", &TTestForm::FormCreate);
        PublishMethod("FormClose", &TTestForm::FormClose);
    }
    // Delegating first means all fields and handlers are published before the layout is read.
    TTestForm(std::string_view layout, TComponent* owner = nullptr) : TTestForm(owner) {
        ReadLayout(layout);
    }
    using TForm::ReadLayout;

    void Clicked(TObject* sender) { Record("Clicked", sender); }
    void Changed(TObject* sender) { Record("Changed", sender); }
    void FormCreate(TObject* sender) { Record("FormCreate", sender); }
    void FormClose(TObject* sender, TCloseAction& action) {
        Record("FormClose", sender);
        action = closeAction;
    }

  private:
    // Senders that are not components, including null, are recorded as "?"; for example
    // Record("Clicked", nullptr) appends "Clicked:?".
    void Record(const char* handler, TObject* sender) {
        const auto* component = dynamic_cast<TComponent*>(sender);
        calls.push_back(std::string(handler) + ":" +
                        (component ? component->Name().Bytes() : std::string("?")));
    }
};
