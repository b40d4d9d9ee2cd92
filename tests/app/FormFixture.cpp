/*
 * Sets up and tears down the shared fixture for the window tests. SetUp creates two
 * pseudo-terminals, points SERIPORT_COM1 and SERIPORT_COM3 at their slave ends, starts a
 * BoxWatcher, and only then creates and shows the form; TearDown undoes these steps in reverse.
 * BoxWatcher polls every 5 ms for a visible modal message box, records what it showed and
 * dismisses it, so a handler that blocks in a box returns to the test. Click, Pick and Type drive
 * widgets through synthetic input events rather than setters, so the form's own handlers run.
 */
#include "FormFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdlib>

BoxWatcher::BoxWatcher() : timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());

        // The timer also fires while no box is up or while one is not yet shown; only a visible
        // box is recorded.
        if (!box || !box->isVisible()) return;
        QStringList texts;
        for (const QAbstractButton* button : box->buttons()) texts << button->text();
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(),
                          static_cast<int>(box->buttons().size()), texts});
        // A box without an OK button is rejected instead, which closes it the way Escape would.
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok)
            ok->click();
        else
            box->reject();
    });
    timer_->start(5);
}

BoxWatcher::~BoxWatcher() {
    delete timer_;
}

void FormTest::SetUp() {
    port1 = std::make_unique<support::Pty>();
    port3 = std::make_unique<support::Pty>();
    setenv("SERIPORT_COM1", port1->SlavePath().c_str(), 1);
    setenv("SERIPORT_COM3", port3->SlavePath().c_str(), 1);
    // The watcher is started before the form is created, so a box raised while the form is built
    // or shown is answered too.
    boxes = std::make_unique<BoxWatcher>();
    Application->CreateForm(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Window()));
}

void FormTest::TearDown() {
    // Closing goes the user's way, so an open port is closed by the form itself.
    if (form) {
        form->Close();
        delete form;
        form = nullptr;
    }
    // The watcher is reset only after the form is deleted, so a box raised while the form closes
    // is still answered; the ptys go after the form has closed its port.
    boxes.reset();
    port1.reset();
    port3.reset();
    unsetenv("SERIPORT_COM1");
    unsetenv("SERIPORT_COM3");
}

void FormTest::Click(TControl* control) {
    QTest::mouseClick(control->Widget(), Qt::LeftButton);
}

void FormTest::Pick(TComboBox* list, int index) {
    auto* combo = qobject_cast<QComboBox*>(list->Widget());
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // Each arrow key is a choice the user makes, as on the system's drop-down lists.
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

void FormTest::Type(TEdit* edit, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(edit->Widget());
    ASSERT_NE(line, nullptr);
    line->setFocus();
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

bool FormTest::WaitFor(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}
