// The host of an embedded control: it creates the control by class identifier when its
// layout has been read, hands it the persisted block stored with the layout (ControlData),
// and passes the control's events to EventRaised. The control draws nothing at run time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "platform/automation/Dispatch.h"

class TOleControl : public TControl {
  public:
    TOleControl(TComponent* owner, std::string_view clsid);
    ~TOleControl() override;

    Variant GetProperty(DispId id);
    void SetProperty(DispId id, const Variant& value);

    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;
    // Creates the control; a control that cannot be created raises EOleException.
    void Loaded() override;

  protected:
    // Runs on the event loop thread for every event the control raises.
    virtual void EventRaised(DispId event) = 0;

  private:
    IOleControl& Control();

    std::string clsid_;
    std::vector<std::uint8_t> controlData_;
    std::unique_ptr<IOleControl> control_;
    bool destroying_ = false;
};
