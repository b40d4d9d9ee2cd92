#include "platform/vcl/QtBridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/system/CodePage.h"

QString ToQString(const AnsiString& text) {
    const WideString wide = AnsiToWide(text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

AnsiString FromQString(const QString& text) {
    return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

QColor ToQColor(TColor color) {
    if (color >= 0) return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const QPalette palette = QApplication::palette();
    // The low byte is the system colour index (COLOR_*).
    switch (color & 0xFF) {
        case 5:  // COLOR_WINDOW
            return palette.color(QPalette::Base);
        case 8:  // COLOR_WINDOWTEXT
            return palette.color(QPalette::WindowText);
        case 13:  // COLOR_HIGHLIGHT
            return palette.color(QPalette::Highlight);
        case 14:  // COLOR_HIGHLIGHTTEXT
            return palette.color(QPalette::HighlightedText);
        case 15:  // COLOR_BTNFACE
            return palette.color(QPalette::Button);
        case 16:  // COLOR_BTNSHADOW
            return palette.color(QPalette::Dark);
        case 17:  // COLOR_GRAYTEXT
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18:  // COLOR_BTNTEXT
            return palette.color(QPalette::ButtonText);
        case 20:  // COLOR_BTNHIGHLIGHT
            return palette.color(QPalette::Light);
        case 23:  // COLOR_INFOTEXT
            return palette.color(QPalette::ToolTipText);
        case 24:  // COLOR_INFOBK
            return palette.color(QPalette::ToolTipBase);
        default:
            return palette.color(QPalette::Window);
    }
}

namespace {

QString ResolveFamily(const QString& requested) {
    static const QStringList kDialogFaces = {
        "MS Sans Serif", "MS Shell Dlg",         "MS Shell Dlg 2", "Tahoma",
        "Arial",         "Microsoft Sans Serif", "Segoe UI"};
    const bool dialogFace = kDialogFaces.contains(requested, Qt::CaseInsensitive);
    if (!dialogFace && QFontDatabase::hasFamily(requested)) return requested;
    if (dialogFace || requested.isEmpty()) {
        // Liberation Sans has the metrics of Arial, close to the Windows dialog font at
        // 8 points; without it, the desktop's own sans face.
        if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
            return QStringLiteral("Liberation Sans");
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    if (requested.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 &&
        QFontDatabase::hasFamily(QStringLiteral("Liberation Mono")))
        return QStringLiteral("Liberation Mono");
    return requested;  // the font system finds the nearest it has
}

}  // namespace

QString FontFamily(const AnsiString& name) {
    // Every control asks, and each answer costs fontconfig a search of the installed faces;
    // the faces do not change while the program runs.
    static std::map<std::string, QString> known;
    const auto found = known.find(name.Bytes());
    if (found != known.end()) return found->second;
    return known.emplace(name.Bytes(), ResolveFamily(ToQString(name))).first->second;
}

namespace {

bool IsDialogFace(const AnsiString& name) {
    static const QStringList kDialogFaces = {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                                             "Microsoft Sans Serif", "Tahoma"};
    return kDialogFaces.contains(ToQString(name), Qt::CaseInsensitive);
}

// The replacement faces are wider than the Windows dialog font at the same height, and the
// layouts are measured in that font: an auto-sized label is exactly as wide as its text.
// These texts and their widths in MS Sans Serif 8 pt come from such labels; the face is
// narrowed (never below 70 %) until they fit with 5 % to spare, so every text the layout
// sized in the dialog font fits its place.
int DialogStretch(const QString& family, int pixels) {
    static std::map<std::pair<QString, int>, int> cache;
    const auto key = std::make_pair(family, pixels);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    static const char* const kSamples[] = {"Desimal giriş", "Hex giriş",  "Seri Port", "Baud Rate",
                                           "Parity",        "Bit Sayısı", "Stop Biti"};
    constexpr int kSampleWidth = 58 + 40 + 40 + 51 + 26 + 42 + 39;  // at 11 pixels
    const int target = kSampleWidth * pixels * 95 / (11 * 100);
    auto widthAt = [&](int stretch) {
        QFont f(family);
        f.setPixelSize(pixels);
        f.setStretch(stretch);
        const QFontMetrics metrics(f);
        int width = 0;
        for (const char* sample : kSamples)
            width += metrics.horizontalAdvance(QString::fromUtf8(sample));
        return width;
    };
    // Widths shrink about in proportion to the stretch, so the first guess is nearly always
    // right; each stretch tried costs a font engine, and start-up waits for them.
    const int natural = widthAt(100);
    int stretch = 100;
    if (natural > target) {
        stretch = std::clamp(100 * target / natural / 2 * 2, 70, 98);
        while (stretch > 70 && widthAt(stretch) > target) stretch -= 2;       // still too wide
        while (stretch < 98 && widthAt(stretch + 2) <= target) stretch += 2;  // room to spare
    }
    cache[key] = stretch;
    return stretch;
}

}  // namespace

QFont ToQFont(const TFont& font) {
    QFont f(FontFamily(font.Name));
    // A negative height is the character height in pixels; a positive one the cell height,
    // which includes the internal leading (about a tenth of it for these faces).
    const int pixels = font.Height < 0 ? -font.Height : font.Height * 9 / 10;
    f.setPixelSize(pixels > 0 ? pixels : 11);
    if (IsDialogFace(font.Name)) f.setStretch(DialogStretch(f.family(), f.pixelSize()));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    return f;
}
