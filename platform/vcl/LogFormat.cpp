#include "platform/vcl/LogFormat.h"

#include <QChar>
#include <QStringList>
#include <array>
#include <cstdio>

#include "platform/system/CodePage.h"
#include "platform/vcl/LocalTime.h"
#include "platform/vcl/LogModel.h"

namespace logformat {

namespace {

// Seconds and milliseconds, the milliseconds never negative.
std::int64_t FloorSeconds(std::int64_t ms) {
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// A saved log has a line per received chunk, many within the same second: the conversion,
// which asks the time zone, is made once per second.
LocalTime CachedLocalTime(std::int64_t seconds) {
    thread_local std::int64_t cachedSecond = INT64_MIN;
    thread_local LocalTime cached{};
    if (seconds == cachedSecond) return cached;
    cached = ToLocalTime(seconds);
    cachedSecond = seconds;
    return cached;
}

// Each byte as the log draws it, in UTF-8: the code page's character, or for a control
// character its visible symbol, exactly as TLogModel::DisplayText gives it.
struct Utf8Table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<unsigned char, 256> length{};
    Utf8Table() {
        for (int code = 0; code < 256; ++code) {
            const std::string one(1, static_cast<char>(code));
            const QByteArray utf8 = TLogModel::DisplayText(one).toUtf8();
            length[code] = static_cast<unsigned char>(utf8.size());
            for (qsizetype i = 0; i < utf8.size() && i < 3; ++i) bytes[code][i] = utf8[i];
        }
    }
};

const char kHex[] = "0123456789ABCDEF";

// A character for the dump's right-hand column: itself when it shows as something, a dot
// for a control, a blank other than the space, or a byte the code page leaves undefined.
QChar Shown(unsigned char code) {
    const QChar c(codepage::ToWide(code));
    if (code == ' ') return c;
    return code >= 0x20 && code != 0x7F && c.isPrint() && !c.isSpace() ? c : QChar(u'.');
}

}  // namespace

QString ClockTime(std::int64_t ms) {
    const std::int64_t seconds = FloorSeconds(ms);
    const LocalTime t = CachedLocalTime(seconds);
    return QString::asprintf("%02d:%02d:%02d.%03d", t.hour, t.minute, t.second,
                             static_cast<int>(ms - seconds * 1000));
}

QString Gap(std::int64_t ms) {
    const QChar sign = ms < 0 ? u'-' : u'+';
    const std::uint64_t a = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : ms;
    if (a < 1000) return QString("%1%2 ms").arg(sign).arg(a);
    const auto milli = static_cast<unsigned>(a % 1000);
    const std::uint64_t seconds = a / 1000;
    if (seconds < 60)
        return QString("%1%2.%3 s").arg(sign).arg(seconds).arg(milli, 3, 10, QChar(u'0'));
    return QString("%1%2:%3:%4.%5")
        .arg(sign)
        .arg(seconds / 3600)
        .arg(static_cast<unsigned>(seconds / 60 % 60), 2, 10, QChar(u'0'))
        .arg(static_cast<unsigned>(seconds % 60), 2, 10, QChar(u'0'))
        .arg(milli, 3, 10, QChar(u'0'));
}

QString HexBytes(std::string_view bytes) {
    if (bytes.empty()) return QString();
    QString text(static_cast<qsizetype>(bytes.size() * 3 - 1), u' ');
    QChar* out = text.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto code = static_cast<unsigned char>(bytes[i]);
        out[3 * i] = QChar(kHex[code >> 4]);
        out[3 * i + 1] = QChar(kHex[code & 15]);
    }
    return text;
}

QString HexDump(std::string_view bytes, std::size_t limit) {
    const std::size_t shown = std::min(bytes.size(), limit);
    QStringList rows;
    for (std::size_t at = 0; at < shown; at += 16) {
        const std::size_t n = std::min<std::size_t>(16, shown - at);
        QString row = QString::asprintf("%04zX ", at);
        QString chars;
        for (std::size_t i = 0; i < 16; ++i) {
            // A wider gap after the eighth byte, so a byte's place can be counted off.
            if (i == 8) row += u' ';
            if (i < n) {
                const auto code = static_cast<unsigned char>(bytes[at + i]);
                row += u' ';
                row += QChar(kHex[code >> 4]);
                row += QChar(kHex[code & 15]);
                chars += Shown(code);
            } else {
                row += QStringLiteral("   ");
            }
        }
        rows << row + QStringLiteral("  ") + chars;
    }
    if (bytes.size() > shown) rows << QString::fromUtf8("… %1 bayt daha").arg(bytes.size() - shown);
    return rows.join(u'\n');
}

QString LineToolTip(const TLogModel& model, int row) {
    const std::string_view data = model.Data(row);
    QString text = QString::fromUtf8("Geliş zamanı: ") + ClockTime(model.Time(row));
    if (row > 0)
        text += QString::fromUtf8("\nÖnceki satırdan sonra: ") +
                Gap(model.Time(row) - model.Time(row - 1));
    text += QString::fromUtf8("\nBayt sayısı: %1").arg(data.size());
    if (!data.empty()) text += u'\n' + HexDump(data);
    return text;
}

void AppendIsoTime(std::string& out, std::int64_t ms) {
    // The date, the time to the second and the offset are the same for every line of a
    // second; only the milliseconds are written each time.
    thread_local std::int64_t cachedSecond = INT64_MIN;
    thread_local char date[32];  // "2026-12-16T14:03:27"
    thread_local char zone[8];   // "+03:00"
    const std::int64_t seconds = FloorSeconds(ms);
    if (seconds != cachedSecond) {
        const LocalTime t = CachedLocalTime(seconds);
        const int offset = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
        std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        std::snprintf(zone, sizeof zone, "%c%02d:%02d", t.offsetMinutes < 0 ? '-' : '+',
                      offset / 60 % 100, offset % 60);
        cachedSecond = seconds;
    }
    const auto milli = static_cast<int>(ms - seconds * 1000);
    out.append(date);
    const char fraction[4] = {'.', static_cast<char>('0' + milli / 100),
                              static_cast<char>('0' + milli / 10 % 10),
                              static_cast<char>('0' + milli % 10)};
    out.append(fraction, 4);
    out.append(zone);
}

void AppendDisplayUtf8(std::string& out, std::string_view line) {
    static const Utf8Table table;
    for (const char c : line) {
        const auto code = static_cast<unsigned char>(c);
        out.append(table.bytes[code].data(), table.length[code]);
    }
}

}  // namespace logformat
