// Late-bound access to a control: properties are read and written by dispatch identifier,
// and the control reports events by their identifier through the sink its host gives it.
// A failing get or put raises EOleException with the control's own message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Variant.h"

using DispId = std::int32_t;

class EOleException : public Exception {
  public:
    using Exception::Exception;
};

class IDispatch {
  public:
    virtual ~IDispatch() = default;
    virtual Variant GetProperty(DispId id) = 0;
    virtual void PutProperty(DispId id, const Variant& value) = 0;
};

// What a host sees of an embedded control.
class IOleControl : public IDispatch {
  public:
    using EventSink = std::function<void(DispId event)>;
    // The host's sink receives every event the control raises, on the thread that runs the
    // event loop, between other handlers.
    virtual void Advise(EventSink sink) = 0;
};

// Controls are created by class identifier ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// case-insensitive) and given their persisted state, an opaque block the host stored with
// the window layout.
using ControlFactory =
    std::function<std::unique_ptr<IOleControl>(const std::vector<std::uint8_t>& persisted)>;

void RegisterControlClass(std::string_view clsid, ControlFactory factory);
// Raises EOleException "Class not registered" for an unknown class identifier.
std::unique_ptr<IOleControl> CreateControl(std::string_view clsid,
                                           const std::vector<std::uint8_t>& persisted);
