// Starts the application object and stops: what a program does before its window appears.
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "platform/vcl/Forms.h"

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    std::puts("display found");
    // What the toolkit made of the command line.
    std::printf("arguments: %s\n", qPrintable(QCoreApplication::arguments().join(' ')));
    std::printf("direction: %s\n", QApplication::isRightToLeft() ? "rtl" : "ltr");
    return 0;
}
