// What the user can do with the log beyond watching it, all reached through the log itself:
// the tooltip of a line (when it came, how long after the line before, its bytes), the
// context menu (the right button, the Menu key, Shift+F10) and its keys Ctrl+C and Ctrl+S:
//   "Kopyala"             the selected line's characters (Ctrl+C)
//   "Onaltılık kopyala"   the selected line's bytes in hexadecimal, "41 42 0D 0A"
//   "Tümünü kopyala"      every line as drawn, one per text line
//   "Günlüğü kaydet…"     the log as text, a line with its time per line (Ctrl+S)
//   "Ham veriyi kaydet…"  the lines' bytes exactly as they came
// A save that fails says why in a message box and leaves the file as it was (LogSave.h).
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/vcl/LogSave.h"

class LogView;
class TLogModel;

class LogActions : public QObject {
    Q_OBJECT

  public:
    // Hooks itself into the view, which owns it.
    LogActions(TLogModel& model, LogView& view);

    void Copy(int row) const;
    void CopyHex(int row) const;
    void CopyAll() const;
    // Asks where (askPath), then saves there.
    void Save(LogSave::Format format);
    void SaveTo(LogSave::Format format, const QString& path);
    // Whether a save has yet to end.
    bool Saving() const;

    // Where a save goes, given a suggested path; an empty text saves nothing. The file
    // dialog, starting in the user's documents folder, unless replaced.
    std::function<QString(LogSave::Format format, const QString& suggested)> askPath;

    // "seriport-20261216-140327.log" / ".bin".
    static QString SuggestedName(LogSave::Format format, const QDateTime& at);
    // The tooltip of `row`, as the view shows it (rich text, so the dump's columns align).
    QString ToolTip(int row) const;

  private:
    // The menu for the line `row` (-1 for none), at `global`.
    void ShowMenu(QPoint global, int row);
    void Saved(LogSave* save, const QString& error);
    QString AskPath(LogSave::Format format, const QString& suggested);

    TLogModel& model_;
    LogView& view_;
};
