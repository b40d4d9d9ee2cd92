// Starts the application object and stops: what a program does before its window appears.
#include <cstdio>

#include "platform/vcl/Forms.h"

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    std::puts("display found");
    return 0;
}
