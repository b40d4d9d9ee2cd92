#include "MSCommLib_TLB.h"

#include "platform/vcl/Forms.h"

namespace {

// Layouts name the control by its class; linking this unit is what makes it known.
const bool registered = [] {
    RegisterClass("TMSComm", [](TComponent* owner) { return new TMSComm(owner); });
    return true;
}();

}  // namespace

void TMSComm::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (name == "OnComm"_ansi)
        OnComm = reader.NotifyMethod(value);
    else
        TOleControl::ReadProperty(name, value, reader);
}

void TMSComm::EventRaised(DispId event) {
    if (event == dispOnComm) CallEvent(OnComm, this);
}
