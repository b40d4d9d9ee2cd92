// The wrapper of the Microsoft Communications Control: its identity, and its properties and
// event mapped to typed members. Every property access is a dispatch call on the hosted
// control; its errors arrive as EOleException carrying the control's own message.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vcl/OleCtrls.h"

class TMSComm : public TOleControl {
  public:
    static constexpr std::string_view ClassId = "{648A5600-2C6E-101B-82B6-000000000014}";
    static constexpr std::string_view EventsId = "{648A5602-2C6E-101B-82B6-000000000014}";

    enum : DispId {
        dispCommPort = 4,
        dispPortOpen = 20,
        dispSettings = 23,
        dispOutput = 25,
        dispInput = 26,
        dispCommEvent = 27,
    };
    enum : DispId { dispOnComm = 1 };
    // CommEvent: characters were received.
    static constexpr std::int16_t comEvReceive = 2;

    explicit TMSComm(TComponent* owner) : TOleControl(owner, ClassId) {}
    // Makes the class known to the layout reader by its name, "TMSComm".
    static void Register();

    std::int16_t CommPort() { return GetProperty(dispCommPort).AsInt16(); }
    void SetCommPort(std::int16_t port) { SetProperty(dispCommPort, Variant(port)); }
    bool PortOpen() { return GetProperty(dispPortOpen).AsBool(); }
    void SetPortOpen(bool open) { SetProperty(dispPortOpen, Variant(open)); }
    WideString Settings() { return GetProperty(dispSettings).AsWideString(); }
    void SetSettings(const WideString& settings) { SetProperty(dispSettings, Variant(settings)); }
    void SetOutput(const Variant& data) { SetProperty(dispOutput, data); }
    Variant Input() { return GetProperty(dispInput); }
    std::int16_t CommEvent() { return GetProperty(dispCommEvent).AsInt16(); }

    TNotifyEvent OnComm;

    void ReadProperty(const AnsiString& name, const TDfmValue& value, TReader& reader) override;

  protected:
    void EventRaised(DispId event) override;
};
