/*
 * Connects the log view's hooks to actions on the model: copying a line's text, its bytes in
 * hexadecimal or every line to the clipboard, and saving the log as text or as raw bytes. The
 * context menu remembers its line by serial, so its actions still reach that line after the log
 * moves on. A save first gets a path from askPath or a file dialog, then starts a LogSave child of
 * this object. When the save ends, its callback Saved schedules it for deletion and reports any
 * error in a message box. Saving reports whether any such child has yet to end.
 */
#include "platform/vcl/LogActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QStringList>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/LogFormat.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "platform/vcl/QtBridge.h"

// The view is the QObject parent, so this object goes when the view does; the view's hooks call
// back into it through the captured pointer.
LogActions::LogActions(TLogModel& model, LogView& view)
    : QObject(&view), model_(model), view_(view) {
    // Ctrl+C copies whatever the view has selected at that moment; no selection gives -1, which
    // Copy ignores.
    view_.copy = [this] { Copy(view_.SelectedRow()); };
    view_.save = [this] { Save(LogSave::Format::Text); };
    view_.toolTip = [this](int row) { return ToolTip(row); };
    view_.contextMenu = [this](QPoint global, int row) { ShowMenu(global, row); };
}

QString LogActions::ToolTip(int row) const {
    // A row out of range gives an empty text, so no tooltip shows.
    if (row < 0 || row >= model_.Count()) return QString();
    // Escaped, because the dump's character column can hold '<' or '&', which rich text would
    // otherwise read as markup.
    return QStringLiteral("<pre style=\"margin:0\">") +
           logformat::LineToolTip(model_, row).toHtmlEscaped() + QStringLiteral("</pre>");
}

void LogActions::Copy(int row) const {
    if (row < 0 || row >= model_.Count()) return;
    // Unlike CopyAll, this does not go through DisplayText, so the copy is not the drawn symbols
    // and is not cut at the display limit.
    QGuiApplication::clipboard()->setText(ToQString(AnsiString(model_.Line(row))));
}

void LogActions::CopyHex(int row) const {
    if (row < 0 || row >= model_.Count()) return;
    // For a line holding 'A', 'B', CR, LF the clipboard gets "41 42 0D 0A"; an empty line gives an
    // empty text.
    QGuiApplication::clipboard()->setText(logformat::HexBytes(model_.Data(row)));
}

void LogActions::CopyAll() const {
    QString all;
    for (int row = 0; row < model_.Count(); ++row) {
        // Newlines go between lines only, none after the last; an empty log puts an empty text on
        // the clipboard.
        if (row > 0) all += u'\n';
        all += TLogModel::DisplayText(model_.Line(row));
    }
    QGuiApplication::clipboard()->setText(all);
}

void LogActions::ShowMenu(QPoint global, int row) {
    // The line is named by its serial: new lines may come, and the log move on, while the
    // menu is open.
    const std::uint64_t serial = row >= 0 ? model_.Serial(row) : 0;
    // Looked up again when an action fires: once the line is gone or renumbered, RowOf gives -1
    // and Copy or CopyHex do nothing.
    auto current = [this, row, serial] { return row >= 0 ? model_.RowOf(serial) : -1; };

    QMenu menu(&view_);
    QAction* copy =
        menu.addAction(QString::fromUtf8("Kopyala"), [this, current] { Copy(current()); });
    copy->setShortcut(QKeySequence::Copy);
    QAction* hex = menu.addAction(QString::fromUtf8("Onaltılık kopyala"),
                                  [this, current] { CopyHex(current()); });
    // Both line actions stay disabled when the menu opened away from any line.
    copy->setEnabled(row >= 0);
    hex->setEnabled(row >= 0);
    menu.addAction(QString::fromUtf8("Tümünü kopyala"), [this] { CopyAll(); });
    menu.addSeparator();
    QAction* save = menu.addAction(QString::fromUtf8("Günlüğü kaydet…"),
                                   [this] { Save(LogSave::Format::Text); });
    save->setShortcut(QKeySequence::Save);
    menu.addAction(QString::fromUtf8("Ham veriyi kaydet…"), [this] { Save(LogSave::Format::Raw); });
    // The keys are the view's own; in the menu they only show.
    for (QAction* action : menu.actions()) action->setShortcutContext(Qt::WidgetShortcut);
    // exec runs its own event loop until the menu closes, so lines can arrive and leave meanwhile;
    // this is why the actions use current().
    menu.exec(global);
}

QString LogActions::SuggestedName(LogSave::Format format, const QDateTime& at) {
    // The time is formatted as yyyyMMdd-HHmmss, followed by ".log" for text or ".bin" for raw.
    return QStringLiteral("seriport-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           (format == LogSave::Format::Text ? QStringLiteral(".log") : QStringLiteral(".bin"));
}

QString LogActions::AskPath(LogSave::Format format, const QString& suggested) {
    if (askPath) return askPath(format, suggested);
    const bool text = format == LogSave::Format::Text;
    return QFileDialog::getSaveFileName(
        &view_, text ? QString::fromUtf8("Günlüğü kaydet") : QString::fromUtf8("Ham veriyi kaydet"),
        suggested,
        text ? QString::fromUtf8("Günlük (*.log *.txt);;Tüm dosyalar (*)")
             : QString::fromUtf8("Ham veri (*.bin);;Tüm dosyalar (*)"));
}

void LogActions::Save(LogSave::Format format) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the system names no documents folder.
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString path =
        AskPath(format, QDir(folder).filePath(SuggestedName(format, QDateTime::currentDateTime())));
    // An empty path means the dialog was cancelled, and nothing is saved.
    if (!path.isEmpty()) SaveTo(format, path);
}

void LogActions::SaveTo(LogSave::Format format, const QString& path) {
    // The save lives as the view's child, so a view that goes gives up what it was saving.
    new LogSave(
        model_, format, path, [this](LogSave& save, const QString& error) { Saved(&save, error); },
        this);
}

// The path is read before deleteLater; deletion is deferred because this runs from inside the
// save's own callback.
void LogActions::Saved(LogSave* save, const QString& error) {
    const QString what = save->Path();
    save->deleteLater();
    // A save that succeeds shows nothing.
    if (error.isEmpty()) return;
    // Over the active window, or the log's own while it shows, as the application's boxes.
    QWidget* parent = QApplication::activeWindow();
    // With no active window and the log's window hidden, the box gets no parent.
    if (!parent && view_.window()->isVisible()) parent = view_.window();
    ShowMessageBox(
        FromQString(QDir::toNativeSeparators(what) + QString::fromUtf8(" kaydedilemedi: ") + error),
        "Hata"_ansi, MB_OK, parent);
}

bool LogActions::Saving() const {
    // Only direct children are searched, which is where SaveTo puts saves; a save that has ended
    // but is not yet deleted does not count.
    for (const LogSave* save : findChildren<LogSave*>(Qt::FindDirectChildrenOnly))
        if (!save->Ended()) return true;
    return false;
}
