/*
 * Shows a message box through Qt, or writes the caption and text to standard error when no
 * application object exists yet. It also builds the text of the default error report by adding a
 * full stop after a final letter or digit.
 */
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/system/CodePage.h"
#include "platform/vcl/QtBridge.h"

int ShowMessageBox(const AnsiString& text, const AnsiString& caption, int flags, QWidget* parent) {
    if (!QCoreApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str());
        return IDOK;
    }
    QMessageBox box(parent);
    box.setWindowTitle(ToQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text));
    // Only the icon bits of the flags pick the icon: MB_ICONWARNING | MB_OK gives 0x30 and the
    // warning icon, and any unlisted value gives none.
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

AnsiString ErrorReportText(const AnsiString& message) {
    if (message.IsEmpty()) return message;
    // The last byte is widened through the code page, so isLetter counts that page's letters, not
    // only ASCII ones.
    const QChar last(codepage::ToWide(message.Code(message.Length())));
    // Digits are tested as ASCII 0 to 9 only.
    const bool letterOrDigit = last.isLetter() || (last >= u'0' && last <= u'9');
    return letterOrDigit ? message + AnsiString::FromBytes(".") : message;
}
