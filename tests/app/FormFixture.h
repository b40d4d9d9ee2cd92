// The real main form, built from its layout under the offscreen platform, with the real
// serial control behind it and a pseudo-terminal as the device of port 1 (and of port 3,
// for the examples that pick it). Message boxes are real: a watcher answers each one and
// remembers what it showed.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/app/Unit1.h"
#include "tests/support/Pty.h"

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    int buttons;  // how many buttons it offered
    QStringList buttonTexts;
};

// Answers every modal message box with its default (OK) button, the way a user would.
class BoxWatcher {
  public:
    BoxWatcher();
    ~BoxWatcher();
    const std::vector<ShownBox>& Boxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }

  private:
    std::vector<ShownBox> boxes_;
    class QTimer* timer_;
};

class FormTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // User actions through real input events.
    void Click(TControl* control);
    // Picks an item in a selection list with the keyboard, as a user would.
    void Pick(TComboBox* list, int index);
    void Type(TEdit* edit, const QString& text);

    // Pumps the event loop until `done` holds (at most `ms`); returns whether it did.
    static bool WaitFor(const std::function<bool()>& done, int ms = 5000);

    TForm1* form = nullptr;
    std::unique_ptr<support::Pty> port1;
    std::unique_ptr<support::Pty> port3;
    std::unique_ptr<BoxWatcher> boxes;
};
