#include "platform/comm/CommControl.h"

#include <QPointer>
#include <cstdio>
#include <exception>
#include <utility>

#include "platform/comm/CreateTransport.h"
#include "platform/comm/Errors.h"
#include "platform/comm/PortMap.h"

namespace comm {

CommControl::CommControl(const PersistedState& state) : state_(state) {
    gather_.setSingleShot(true);
    gather_.setTimerType(Qt::PreciseTimer);
    connect(&gather_, &QTimer::timeout, this, &CommControl::gatherEnded);
}

CommControl::~CommControl() {
    ++calls_;
    close();
}

void CommControl::Advise(EventSink sink) {
    sink_ = std::move(sink);
}

Variant CommControl::GetProperty(DispId id) {
    const InCall call(calls_);
    switch (id) {
        case kDispCommPort:
            return Variant(static_cast<std::int16_t>(state_.commPort));
        case kDispPortOpen:
            return Variant(isOpen());
        case kDispSettings:
            return Variant(FormatSettings(state_.settings));
        case kDispOutput:
            Raise(message::kWriteOnly);
        case kDispInput:
            return getInput();
        case kDispCommEvent:
            return Variant(commEvent_);
        default:
            Raise(message::kMemberNotFound);
    }
}

void CommControl::PutProperty(DispId id, const Variant& value) {
    const InCall call(calls_);
    switch (id) {
        case kDispCommPort:
            return putCommPort(value);
        case kDispPortOpen:
            return putPortOpen(value);
        case kDispSettings:
            return putSettings(value);
        case kDispOutput:
            return putOutput(value);
        case kDispInput:
        case kDispCommEvent:
            Raise(message::kReadOnly);
        default:
            Raise(message::kMemberNotFound);
    }
}

Transport& CommControl::openTransport() {
    if (!isOpen()) Raise(message::kPortNotOpen);
    return *transport_;
}

void CommControl::putCommPort(const Variant& value) {
    int port = 0;
    try {
        port = value.AsInt32();
    } catch (const EVariantError&) {
        Raise(message::kInvalidPortNumber);
    }
    if (port < kMinPort || port > kMaxPort) Raise(message::kInvalidPortNumber);
    if (isOpen()) Raise(message::kPortAlreadyOpen);
    state_.commPort = static_cast<std::uint16_t>(port);
}

void CommControl::putPortOpen(const Variant& value) {
    bool wanted = false;
    try {
        wanted = value.AsBool();
    } catch (const EVariantError&) {
        Raise(message::kTypeMismatch);
    }
    if (wanted)
        open();
    else
        close();
}

void CommControl::putSettings(const Variant& value) {
    const LineSettings settings = ParseSettings(value.AsWideString());
    if (isOpen() && transport_) {
        try {
            transport_->applySettings(settings);
        } catch (const EOleException&) {
            if (!transport_->isOpen()) discardTransport();
            throw;
        }
    }
    state_.settings = settings;
}

void CommControl::putOutput(const Variant& value) {
    // Nothing is kept for later: what the user sends now may mean nothing once it is back.
    if (waiting())
        Raise(QStringLiteral("Cannot write to %1: the device is not there (the port opens it "
                             "again once it is back)")
                  .arg(device_));
    Transport& transport = openTransport();
    const AnsiString bytes = value.AsAnsiString();
    transport.write(bytes.Bytes());
}

Variant CommControl::getInput() {
    if (waiting()) return Variant(AnsiString());
    std::string bytes = openTransport().read(state_.inputLen);
    taken_ += static_cast<qint64>(bytes.size());
    if (capture_) capture_->Append(bytes);
    if (state_.nullDiscard) std::erase(bytes, '\0');
    return Variant(AnsiString(std::move(bytes)));
}

void CommControl::open() {
    if (isOpen()) Raise(message::kPortAlreadyOpen);
    discardTransport();
    const QString device = QString::fromStdString(DeviceToOpen(state_.commPort));
    std::unique_ptr<Transport> transport = CreateTransport(device);
    transport->open(config());
    device_ = device;
    reconnect_ = ReconnectWanted();
    attach(std::move(transport));
    // One recording from the open to the close, a device that comes back included.
    capture_ = Capture::ForPort(state_.commPort);
}

TransportConfig CommControl::config() const {
    return TransportConfig{state_.settings, state_.handshaking, state_.dtrEnable, state_.rtsEnable};
}

void CommControl::attach(std::unique_ptr<Transport> transport) {
    connect(transport.get(), &Transport::readyRead, this, [this] { onReadyRead(Direct); });
    connect(transport.get(), &Transport::lost, this, &CommControl::onLost);
    transport_ = std::move(transport);
}

void CommControl::close() {
    stopWaiting(Now);
    draining_ = false;
    gather_.stop();
    captureUnread();
    capture_.reset();
    if (!transport_) return;
    // Closing may still read and fail; nothing of that is news to anyone now.
    disconnect(transport_.get(), nullptr, this, nullptr);
    transport_->close(kCloseDrainBound);
    // A handler raised from inside the transport's own signal may close the port.
    if (inTransportSignal_)
        transport_.release()->deleteLater();
    else
        transport_.reset();
}

void CommControl::captureUnread() {
    if (capture_ && transport_ && transport_->bytesAvailable() > 0)
        capture_->Append(transport_->read(0));
}

void CommControl::onLost() {
    draining_ = true;
    if (dataWaiting())
        onReadyRead(Queued);
    else
        afterLoss();
}

void CommControl::afterLoss() {
    std::unique_ptr<DeviceReturn> watch =
        transport_ && reconnect_ ? transport_->awaitReturn() : nullptr;
    discardTransport();
    if (!watch) return;
    std::fprintf(stderr, "%s: gone; waiting for it to come back\n", qPrintable(device_));
    return_ = std::move(watch);
    connect(return_.get(), &DeviceReturn::back, this, &CommControl::reopen);
    return_->start();
}

void CommControl::reopen() {
    if (!waiting()) return;
    std::unique_ptr<Transport> transport;
    try {
        transport = CreateTransport(device_);
        transport->open(config());
    } catch (const std::exception&) {
        return_->notBackYet();
        return;
    }
    // This runs inside the watch's own signal.
    stopWaiting(Later);
    attach(std::move(transport));
    std::fprintf(stderr, "%s: back, open again\n", qPrintable(device_));
}

void CommControl::stopWaiting(Deletion deletion) {
    if (!return_) return;
    disconnect(return_.get(), nullptr, this, nullptr);
    if (deletion == Later)
        return_.release()->deleteLater();
    else
        return_.reset();
}

void CommControl::discardTransport() {
    draining_ = false;
    gather_.stop();
    if (!transport_) return;
    disconnect(transport_.get(), nullptr, this, nullptr);
    captureUnread();
    transport_.release()->deleteLater();
}

bool CommControl::dataWaiting() const {
    return isOpen() && state_.rThreshold > 0 && transport_->bytesAvailable() >= state_.rThreshold;
}

void CommControl::onReadyRead(Delivery delivery) {
    if (deliveryQueued_ || gather_.isActive() || resuming_) return;
    const auto since = std::chrono::steady_clock::now() - lastDelivery_;
    if (since >= kGather) {
        // Quiet until now: no one waits for more. A read the event loop reported is handed on
        // in the same turn, without a posted event (and the wake-up that posting costs); one
        // that comes from inside a property call, or while a handler runs, waits for the loop.
        if (delivery == Direct && mayRaiseNow())
            deliverInSignal();
        else
            queueDelivery();
        return;
    }
    // More, soon after the last delivery: take in the rest of the gathering time with it. A
    // trickle of small reads need not wake the process meanwhile; a flood's reads are large
    // and go on, so the device's buffer never fills.
    if (lastDeliverySize_ < kTrickle) transport_->pauseReading();
    gather_.start(std::chrono::ceil<std::chrono::milliseconds>(kGather - since));
}

void CommControl::gatherEnded() {
    if (!transport_) return;
    resuming_ = true;
    transport_->resumeReading();
    resuming_ = false;
    if (!dataWaiting() && !draining_) return;
    // The timer's own turn of the loop is as good as the next one.
    if (deliveryQueued_ || !mayRaiseNow())
        queueDelivery();
    else
        deliver();
}

void CommControl::queueDelivery() {
    // One queued delivery takes every readyRead of this event-loop turn.
    if (deliveryQueued_) return;
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(this, &CommControl::deliver, Qt::QueuedConnection);
}

void CommControl::deliverInSignal() {
    const QPointer<CommControl> alive(this);
    inTransportSignal_ = true;
    deliver();
    if (alive) inTransportSignal_ = false;
}

void CommControl::deliver() {
    deliveryQueued_ = false;
    if (inHandler_) {
        arrivedDuringHandler_ = arrivedDuringHandler_ || dataWaiting();
        return;
    }
    if (!dataWaiting() || !sink_) {
        if (draining_) afterLoss();
        return;
    }
    commEvent_ = kComEvReceive;
    lastDelivery_ = std::chrono::steady_clock::now();
    lastDeliverySize_ = transport_->bytesAvailable();
    const Transport* offered = transport_.get();
    taken_ = 0;
    inHandler_ = true;
    const QPointer<CommControl> alive(this);
    try {
        sink_(kEventOnComm);
    } catch (const std::exception& e) {
        // The host reports its handlers' errors itself; one that still gets here must not
        // unwind through Qt's event loop.
        qWarning("OnComm handler raised: %s", e.what());
    } catch (...) {
        qWarning("OnComm handler raised an unknown exception");
    }
    if (!alive) return;
    inHandler_ = false;
    // Inside the transport's signal, what the transport read while the handler ran (a modal
    // box's event loop) raised no signal of its own: the count tells.
    if (inTransportSignal_ && transport_.get() == offered &&
        transport_->bytesAvailable() + taken_ > lastDeliverySize_)
        arrivedDuringHandler_ = true;
    if (std::exchange(arrivedDuringHandler_, false) && dataWaiting())
        onReadyRead(Queued);
    else if (draining_)
        afterLoss();
}

void RegisterCommControl() {
    RegisterControlClass(kCommControlClassId, [](const std::vector<std::uint8_t>& persisted) {
        return std::unique_ptr<IOleControl>(
            std::make_unique<CommControl>(DecodePersistedState(persisted)));
    });
}

}  // namespace comm
