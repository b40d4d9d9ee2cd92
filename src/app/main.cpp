// seriport: a serial-port terminal, "Seri port arabirimi".
#include "Unit1.h"

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    return Application->Run();
}
