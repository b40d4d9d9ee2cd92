// The reference reader: QSerialPort alone, reading everything on every readyRead, the
// least any Qt program can do with the bytes. With --window it does the same in a widget
// application that shows an empty window, the least any program with a window pays for
// the same wake-ups.
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSerialPort>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/host/Receiver.h"

int main(int argc, char** argv) {
    bool window = false;
    for (int i = 1; i < argc; ++i) window = window || std::strcmp(argv[i], "--window") == 0;
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QWidget> shown;
    if (window) {
        app = std::make_unique<QApplication>(argc, argv);
        shown = std::make_unique<QWidget>();
        shown->resize(480, 600);
        shown->show();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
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
    receiver.Ready(window ? "mode=window" : "mode=bare");
    app->exec();
    std::fflush(stdout);
    _exit(0);
}
