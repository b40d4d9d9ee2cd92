/*
 * Registers each standard control with the layout reader under its class name, paired with a
 * factory that constructs that type for the owner it is given.
 */
#include "platform/vcl/Registration.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"

namespace {

template <typename T>
void Register(const char* className) {
    RegisterClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}

}  // namespace

void RegisterStandardControls() {
    Register<TLabel>("TLabel");
    Register<TButton>("TButton");
    Register<TBitBtn>("TBitBtn");
    Register<TEdit>("TEdit");
    Register<TListBox>("TListBox");
    Register<TComboBox>("TComboBox");
    Register<TCheckBox>("TCheckBox");
}
