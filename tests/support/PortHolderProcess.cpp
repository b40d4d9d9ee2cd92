/*
 * Drives the holder program through its standard streams. The constructor starts it, and FirstLine
 * reads its report. Release, OnlyTry and Reason each end it, by writing a line or by closing its
 * input. The destructor closes its input and waits, killing it after five seconds.
 */
#include "tests/support/PortHolderProcess.h"

namespace support {

PortHolderProcess::PortHolderProcess(const std::string& device, std::function<void()> inChild) {
    if (inChild) process_.setChildProcessModifier(inChild);
    process_.start(QStringLiteral(PORT_HOLDER), {QString::fromStdString(device)});
}

PortHolderProcess::~PortHolderProcess() {
    process_.closeWriteChannel();
    // Closing input lets a holder still holding the port close it and exit; kill is the fallback,
    // and the second wait reaps the killed process.
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
}

std::string PortHolderProcess::FirstLine() {
    // Waits in ten-second rounds until a whole line is buffered; if a round brings nothing,
    // readLine returns whatever partial text there is, possibly empty.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    return process_.readLine().trimmed().toStdString();
}

std::pair<int, std::string> PortHolderProcess::Release() {
    process_.write("\n");
    if (!process_.waitForFinished(10000)) return {-1, "holder did not finish"};
    return {process_.exitCode(), process_.readAll().trimmed().toStdString()};
}

std::pair<int, std::string> PortHolderProcess::OnlyTry() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) return {-1, "holder did not finish"};
    // Only the first line is returned, so a failed open gives the error without its "why:" line.
    const QList<QByteArray> said = process_.readAllStandardOutput().trimmed().split('\n');
    return {process_.exitCode(), said.first().trimmed().toStdString()};
}

std::string PortHolderProcess::Reason() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) return "<the holder did not end>";
    for (const QByteArray& line : process_.readAllStandardOutput().split('\n'))
        if (line.startsWith("why: ")) return line.mid(5).toStdString();
    return "<no reason given; exit code " + std::to_string(process_.exitCode()) + ">";
}

}  // namespace support
