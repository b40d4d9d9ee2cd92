/*
 * Binds the layout's OnComm entry to a handler and forwards the control's OnComm event to it;
 * other properties go to the base reader.
 */
#include "MSCommLib_TLB.h"

void TMSComm::Register() {
    RegisterClass("TMSComm", [](TComponent* owner) { return new TMSComm(owner); });
}

void TMSComm::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (name == "OnComm"_ansi)
        OnComm = reader.NotifyMethod(value);
    else
        TOleControl::ReadProperty(name, value, reader);
}

void TMSComm::EventRaised(DispId event) {
    if (event == dispOnComm) CallEvent(OnComm, this);
}
