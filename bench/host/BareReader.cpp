// The reference reader: QSerialPort alone, reading everything on every readyRead, the
// least any Qt program can do with the bytes.
#include <unistd.h>

#include <QCoreApplication>
#include <QSerialPort>
#include <cstdio>

#include "bench/host/Receiver.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::HostOptions options = bench::ParseHostOptions(argc, argv);
    bench::Receiver receiver(options);
    QSerialPort port(QString::fromStdString(options.device));
    if (options.rate) port.setBaudRate(options.rate);
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("error cannot open %s\n", options.device.c_str());
        return 1;
    }
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        const QByteArray bytes = port.readAll();
        receiver.Chunk(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    });
    receiver.Ready("mode=bare");
    app.exec();
    std::fflush(stdout);
    _exit(0);
}
