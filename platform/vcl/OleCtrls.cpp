#include "platform/vcl/OleCtrls.h"

TOleControl::TOleControl(TComponent* owner, std::string_view clsid)
    : TControl(owner), clsid_(clsid) {}

TOleControl::~TOleControl() {
    // The derived control is gone by now; an event raised while the control shuts down
    // has no handler left to reach.
    destroying_ = true;
    control_.reset();
}

void TOleControl::ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) {
    if (name.Bytes() == "ControlData")
        controlData_ = value.AsBinary();
    else
        TControl::ReadProperty(name, value, reader);
}

void TOleControl::Loaded() {
    TControl::Loaded();
    if (control_) return;
    control_ = CreateControl(clsid_, controlData_);
    control_->Advise([this](DispId event) {
        if (!destroying_) CallEvent([&] { EventRaised(event); });
    });
}

IOleControl& TOleControl::Control() {
    // Placed from code, without a layout: the control starts from an empty persisted block.
    if (!control_) Loaded();
    return *control_;
}

Variant TOleControl::GetProperty(DispId id) {
    return Control().GetProperty(id);
}

void TOleControl::SetProperty(DispId id, const Variant& value) {
    Control().PutProperty(id, value);
}
