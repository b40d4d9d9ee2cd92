#include "platform/comm/SerialTransport.h"

#include <QThread>
#include <algorithm>
#include <utility>

#include "platform/comm/Device.h"
#include "platform/comm/DeviceProbe.h"
#include "platform/comm/Errors.h"
#include "platform/comm/OpenFailure.h"

namespace comm {
namespace {

QSerialPort::DataBits QtDataBits(int bits) {
    switch (bits) {
        case 5:
            return QSerialPort::Data5;
        case 6:
            return QSerialPort::Data6;
        case 7:
            return QSerialPort::Data7;
        default:
            return QSerialPort::Data8;
    }
}

QSerialPort::Parity QtParity(char parity) {
    switch (parity) {
        case 'e':
            return QSerialPort::EvenParity;
        case 'o':
            return QSerialPort::OddParity;
        case 'm':
            return QSerialPort::MarkParity;
        case 's':
            return QSerialPort::SpaceParity;
        default:
            return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits QtStopBits(StopBits stop) {
    switch (stop) {
        case StopBits::OnePointFive:
            return QSerialPort::OneAndHalfStop;
        case StopBits::Two:
            return QSerialPort::TwoStop;
        default:
            return QSerialPort::OneStop;
    }
}

// QSerialPort has no combined mode; with both asked, RTS/CTS is the one that stops a
// receiver from being overrun.
QSerialPort::FlowControl QtFlow(Handshake handshake) {
    switch (handshake) {
        case Handshake::XonXoff:
            return QSerialPort::SoftwareControl;
        case Handshake::RtsCts:
        case Handshake::RtsCtsXonXoff:
            return QSerialPort::HardwareControl;
        default:
            return QSerialPort::NoFlowControl;
    }
}

QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SerialTransport::SerialTransport(QString device) : Transport(std::move(device)) {
    connect(&port_, &QSerialPort::readyRead, this, &Transport::readyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

SerialTransport::~SerialTransport() {
    close(std::chrono::milliseconds(0));
}

QString SerialTransport::shownName() const {
    if (canonical_.isEmpty() || canonical_ == device()) return device();
    return QStringLiteral("%1 (%2)").arg(device(), canonical_);
}

QString SerialTransport::unsupported(const LineSettings& line) const {
    const auto never = NotInTermios(line);
    return never ? QString::fromStdString(*never) : QString();
}

void SerialTransport::open(const TransportConfig& config) {
    canonical_.clear();
    leftover_.clear();
    lostReason_.clear();
    // Refusing before the open spares the device the DTR pulse of an open that is going to
    // fail anyway.
    if (const QString never = unsupported(config.line); !never.isEmpty())
        Raise(failure(QStringLiteral("open"), never));

    const std::string named = device().toLocal8Bit().toStdString();
    OpenFailure why;
    why.device = named;
    const device::PathCheck path = device::CheckDevicePath(named);
    if (!path.error.empty()) {
        why.problem = path.missing         ? OpenProblem::Missing
                      : !path.kind.empty() ? OpenProblem::NotSerial
                                           : OpenProblem::Other;
        why.danglingLink = path.missing && device::IsSymlink(named);
        why.kind = path.kind;
        why.detail = path.error;
        Raise(failure(QStringLiteral("open"), Local(path.error)), std::move(why));
    }
    canonical_ = Local(path.canonical);
    why.node = path.canonical;

    // QSerialPort applies these when it opens; changing them afterwards is what a pty
    // refuses with "Invalid argument".
    port_.setPortName(canonical_);
    port_.setBaudRate(config.line.baud);
    port_.setDataBits(QtDataBits(config.line.dataBits));
    port_.setParity(QtParity(config.line.parity));
    port_.setStopBits(QtStopBits(config.line.stopBits));
    port_.setFlowControl(QtFlow(config.handshake));
    auto lockedByAnother = [this] {
        return port_.error() == QSerialPort::PermissionError &&
               port_.errorString().contains(QStringLiteral("lock"), Qt::CaseInsensitive);
    };
    bool opened = port_.open(QIODevice::ReadWrite);
    // Qt lets go of a device before it removes its lock file, so a device another program
    // is just closing (or a new pseudo-terminal that got the number of one just closed) can
    // be free while the old lock still stands for a moment.
    for (int retry = 0; !opened && retry < 3 && lockedByAnother(); ++retry) {
        port_.clearError();
        QThread::msleep(20);
        opened = port_.open(QIODevice::ReadWrite);
    }
    if (!opened) {
        QString text = port_.error() != QSerialPort::NoError ? port_.errorString()
                                                             : QStringLiteral("unknown error");
        why.detail = text.toStdString();
        // The lock file is what keeps a second program (or a second open through a symlink)
        // off the device; say so instead of the bare "Permission error".
        if (lockedByAnother()) {
            text = QStringLiteral("the device is in use by another program");
            why.problem = OpenProblem::InUse;
        } else if (port_.error() == QSerialPort::PermissionError) {
            // The kernel's EACCES and EBUSY read alike here; the node's mode tells them apart.
            why.access = device::AccessOf(path.canonical);
            why.problem = why.access.allowed ? OpenProblem::InUse : OpenProblem::NoPermission;
        } else if (port_.error() == QSerialPort::DeviceNotFoundError) {
            why.problem = OpenProblem::Missing;
        } else if (!device::IsTerminalDevice(path.canonical)) {
            why.problem = OpenProblem::NotSerial;
            why.kind = "a device that is no serial port";
        }
        if (why.problem == OpenProblem::InUse) why.holders = device::HoldersOf(path.canonical);
        port_.clearError();
        Raise(failure(QStringLiteral("open"), text), std::move(why));
    }
    pseudoTerminal_ = device::IsPseudoTerminal(port_.handle());
    namedPseudoTerminal_ =
        pseudoTerminal_ && !device::IsSymlink(device().toLocal8Bit().toStdString());

    if (const auto kernel = device::ReadKernelLine(port_.handle())) {
        if (const auto refused = FramingRefused(config.line, *kernel, pseudoTerminal_)) {
            port_.close();
            port_.clearError();
            Raise(failure(QStringLiteral("open"), Local(*refused)));
        }
    }
    line_ = config.line;

    // The driver raises both lines on open; only a disabled one needs a call. On a pty these
    // fail (no modem lines), which is no fault of the port.
    if (!config.dtrEnable) port_.setDataTerminalReady(false);
    if (!config.rtsEnable && QtFlow(config.handshake) != QSerialPort::HardwareControl)
        port_.setRequestToSend(false);
    port_.clearError();
}

QString SerialTransport::tryLine(const LineSettings& line) {
    QString why;
    // A pty keeps 8 data bits and no parity and reports the attempt to change them as an
    // error; that is not a refusal worth failing over, the bytes pass unframed either way.
    auto step = [&](bool ok, bool ptyMayRefuse) {
        if (!ok && why.isEmpty() && !(ptyMayRefuse && pseudoTerminal_))
            why = port_.error() != QSerialPort::NoError ? port_.errorString()
                                                        : QStringLiteral("unknown error");
        port_.clearError();
    };
    step(port_.setBaudRate(line.baud), false);
    step(port_.setDataBits(QtDataBits(line.dataBits)), true);
    step(port_.setParity(QtParity(line.parity)), true);
    step(port_.setStopBits(QtStopBits(line.stopBits)), false);
    if (!why.isEmpty()) return why;
    if (const auto kernel = device::ReadKernelLine(port_.handle()))
        if (const auto refused = FramingRefused(line, *kernel, pseudoTerminal_))
            return Local(*refused);
    return {};
}

void SerialTransport::closeNow() {
    port_.close();
    port_.clearError();
}

void SerialTransport::close(std::chrono::milliseconds drainBound) {
    if (!port_.isOpen()) return;
    const auto deadline = std::chrono::steady_clock::now() + drainBound;
    while (port_.isOpen() && port_.bytesToWrite() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !port_.waitForBytesWritten(static_cast<int>(left.count()))) break;
    }
    // The wait above may have found the device gone; onError has closed it then.
    if (!port_.isOpen()) return;
    device::FinishOutput(port_.handle(), deadline);
    port_.close();
    port_.clearError();
}

void SerialTransport::write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (!port_.isOpen())
        Raise(failure(QStringLiteral("write to"),
                      QStringLiteral("the device has gone away (%1)").arg(lostReason_)));
    if (port_.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        const QString why = port_.error() != QSerialPort::NoError ? port_.errorString()
                                                                  : QStringLiteral("unknown error");
        port_.clearError();
        Raise(failure(QStringLiteral("write to"), why));
    }
}

std::string SerialTransport::read(qint64 maxBytes) {
    if (!port_.isOpen()) return TakeFront(leftover_, maxBytes);
    // Straight from Qt's buffer into the string that goes on: a flood's reads are large.
    const qint64 available = port_.bytesAvailable();
    std::string bytes(
        static_cast<std::size_t>(maxBytes <= 0 ? available : std::min(maxBytes, available)), '\0');
    const qint64 got = port_.read(bytes.data(), static_cast<qint64>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<qint64>(got, 0)));
    return bytes;
}

void SerialTransport::pauseReading() {
    if (!port_.isOpen() || paused_) return;
    paused_ = true;
    // Qt reads from the device only while its buffer is below the limit; once the limit is
    // reached it stops listening until the limit is lifted.
    port_.setReadBufferSize(std::max<qint64>(1, port_.bytesAvailable()));
}

void SerialTransport::resumeReading() {
    if (!std::exchange(paused_, false) || !port_.isOpen()) return;
    port_.setReadBufferSize(0);
    // What the kernel kept is taken now, so it goes out with this delivery; a wait that
    // finds nothing reports a timeout, which means nothing here.
    if (!port_.waitForReadyRead(0) && port_.isOpen() && port_.error() == QSerialPort::TimeoutError)
        port_.clearError();
}

std::unique_ptr<DeviceReturn> SerialTransport::awaitReturn() const {
    if (namedPseudoTerminal_) return nullptr;
    return std::make_unique<PathReturn>(device().toLocal8Bit().toStdString());
}

void SerialTransport::onError(QSerialPort::SerialPortError error) {
    // Only these mean the device is gone. Left open, a hung-up port stays readable with
    // nothing to read, so it reports the same read error on every turn of the event loop and
    // never recovers; UnsupportedOperationError (the modem-line ioctls on a pty) is harmless.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    if (!port_.isOpen()) return;
    lostReason_ = port_.errorString();
    // Closing drops Qt's buffer; what came before the hang-up is still the user's data.
    const QByteArray rest = port_.readAll();
    leftover_.assign(rest.constData(), static_cast<std::size_t>(rest.size()));
    port_.close();
    port_.clearError();
    emit lost(lostReason_);
}

}  // namespace comm
