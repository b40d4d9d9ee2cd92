/*
 * Brings up the program's main form as main() does: it registers the controls, starts the
 * application, creates and shows Form1, then turns the event loop until the window is exposed.
 */
#include "bench/host/MainForm.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include "platform/comm/CommControl.h"
#include "platform/vcl/Registration.h"
#include "src/app/Unit1.h"

void ShowMainForm(int& argc, char** argv) {
    // As main() registers them.
    RegisterStandardControls();
    TMSComm::Register();
    comm::RegisterCommControl();
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    Form1->Show();
    QWindow* window = Form1->Window()->windowHandle();
    // Waits at most 1000 turns of up to 10 ms each, about 10 s, then returns even if the window
    // never showed; the handle is read again each turn because it may not exist yet.
    for (int i = 0; i < 1000 && !(window && window->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        window = Form1->Window()->windowHandle();
    }
}
