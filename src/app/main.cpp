// seriport: a serial-port terminal, "Seri port arabirimi".
#include "Unit1.h"
#include "platform/comm/CommControl.h"
#include "platform/vcl/Registration.h"

int main(int argc, char** argv) {
    // What the window's layout names: the class library's controls and the serial control's
    // wrapper by class name, and the serial control itself by its class id.
    RegisterStandardControls();
    TMSComm::Register();
    comm::RegisterCommControl();
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    return Application->Run();
}
