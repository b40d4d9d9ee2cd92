// The communications control: properties by dispatch identifier over a Transport, and OnComm.
//
//   4  CommPort   int16 get/put   1..16; not while open
//   20 PortOpen   bool get/put    put true opens CommPort with Settings; put false closes,
//                                 giving pending output up to 2 s to leave
//   23 Settings   text get/put    "rate,parity,data,stop"; while open it applies at once
//   25 Output     text put        each character one byte in code page 1254, in order
//   26 Input      text get        every byte received since the last read
//   27 CommEvent  int16 get       2 (comEvReceive) while OnComm reports received data
//   event 1 OnComm                received data is waiting
//
// When the device goes away (unplugged, far end closed, server gone) the control closes the
// device itself, after offering what had already arrived to OnComm, and then waits for the
// same device to be back (DeviceReturn.h) to open it again with the same CommPort and
// Settings. While it waits PortOpen reads true, as the user's connection is still on: putting
// it false ends the wait, Output raises that the device is not there, Input is empty. A
// device that cannot come back (a pseudo-terminal named by its own node), or any device
// with SERIPORT_RECONNECT=0, closes the port for good instead; PortOpen then reads false.
//
// OnComm is raised from the event loop, never from inside a property call, and never while
// a handler of it is still running: data that arrives during a handler (one that shows a
// modal box, say) raises it again once the handler has returned. Notifications are
// gathered, at most one per event-loop turn. Nothing polls: an idle control makes no system
// calls.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/automation/Dispatch.h"
#include "platform/comm/Capture.h"
#include "platform/comm/PersistedState.h"
#include "platform/comm/Transport.h"

namespace comm {

inline constexpr std::string_view kCommControlClassId = "{648A5600-2C6E-101B-82B6-000000000014}";

enum : DispId {
    kDispCommPort = 4,
    kDispPortOpen = 20,
    kDispSettings = 23,
    kDispOutput = 25,
    kDispInput = 26,
    kDispCommEvent = 27,
};
inline constexpr DispId kEventOnComm = 1;
inline constexpr std::int16_t kComEvReceive = 2;

// How long closing waits for output that has not left yet.
inline constexpr std::chrono::milliseconds kCloseDrainBound{2000};
// What arrives within this time of the last OnComm waits for the next one, so a byte that
// comes alone is late by no more than this.
inline constexpr std::chrono::milliseconds kGather{4};
// A delivery smaller than this was a trickle: the transport may stop reading while it gathers.
inline constexpr qint64 kTrickle = 256;

class CommControl final : public QObject, public IOleControl {
    Q_OBJECT

  public:
    explicit CommControl(const PersistedState& state = PersistedState());
    ~CommControl() override;

    Variant GetProperty(DispId id) override;
    void PutProperty(DispId id, const Variant& value) override;
    void Advise(EventSink sink) override;

  private:
    // A lost device is being waited for.
    bool waiting() const { return return_ != nullptr; }
    // A transport that has lost its device still counts as open until what it received before
    // has been offered to the handler once; the handler may well read Input then.
    bool isOpen() const { return waiting() || (transport_ && (transport_->isOpen() || draining_)); }
    Transport& openTransport();
    void putCommPort(const Variant& value);
    void putPortOpen(const Variant& value);
    void putSettings(const Variant& value);
    void putOutput(const Variant& value);
    Variant getInput();
    void open();
    TransportConfig config() const;
    void attach(std::unique_ptr<Transport> transport);
    void close();
    void onLost();
    // What was received before the loss has been offered: wait for the device, or let go.
    void afterLoss();
    void reopen();
    enum Deletion { Now, Later };
    void stopWaiting(Deletion deletion);
    // Lets go of a transport that has closed itself; it may be inside its own signal, so it is
    // deleted from the event loop.
    void discardTransport();

    // What the transport still holds goes to the recording before the transport goes.
    void captureUnread();

    // Direct: the transport's own signal, which the event loop raised.
    enum Delivery { Direct, Queued };
    void onReadyRead(Delivery delivery);
    void queueDelivery();
    void gatherEnded();
    void deliverInSignal();
    void deliver();
    bool dataWaiting() const;
    // No property call and no handler is under way: OnComm may be raised in this turn.
    bool mayRaiseNow() const { return calls_ == 0 && !inHandler_; }

    PersistedState state_;
    std::unique_ptr<Transport> transport_;
    // The device text of the last open, so that a reopen names the same device.
    QString device_;
    bool reconnect_ = true;
    // Watches for the lost device while it is waited for.
    std::unique_ptr<DeviceReturn> return_;
    // SERIPORT_CAPTURE's recording, from the open to the close.
    std::unique_ptr<Capture> capture_;
    EventSink sink_;
    std::int16_t commEvent_ = 0;
    bool deliveryQueued_ = false;
    // Property calls under way (and the destructor): readyRead from inside one waits for the
    // event loop.
    int calls_ = 0;
    struct InCall {
        explicit InCall(int& depth) : depth_(depth) { ++depth_; }
        ~InCall() { --depth_; }
        InCall(const InCall&) = delete;
        InCall& operator=(const InCall&) = delete;
        int& depth_;
    };
    // OnComm is being raised from inside the transport's readyRead.
    bool inTransportSignal_ = false;
    // What the handler read through Input during this delivery.
    qint64 taken_ = 0;
    bool inHandler_ = false;
    bool arrivedDuringHandler_ = false;
    bool draining_ = false;
    // Data that keeps coming is handed to OnComm at most once per kGather: one handler call,
    // one log line and one look at the device for many small reads.
    QTimer gather_;
    std::chrono::steady_clock::time_point lastDelivery_{};
    qint64 lastDeliverySize_ = 0;
    bool resuming_ = false;
};

// Makes the control creatable by its class identifier (CreateControl, Dispatch.h). A program
// calls it once before it creates the control; calling it again is harmless.
void RegisterCommControl();

}  // namespace comm
