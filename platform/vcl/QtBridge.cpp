#include "platform/vcl/QtBridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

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

// The Windows faces this machine does not have, and what stands in for each. The dialog
// fonts' stand-in is wider than they are at the same height, so it is narrowed to the widths
// a layout gave its texts (FitDialogFaces); Arial's stand-in has its metrics already.
struct WindowsFace {
    QLatin1String name;
    bool dialogFont;
};
constexpr WindowsFace kWindowsFaces[] = {
    {QLatin1String("MS Sans Serif"), true},  {QLatin1String("MS Shell Dlg"), true},
    {QLatin1String("MS Shell Dlg 2"), true}, {QLatin1String("Microsoft Sans Serif"), true},
    {QLatin1String("Tahoma"), true},         {QLatin1String("Arial"), false},
    {QLatin1String("Segoe UI"), false},
};

const WindowsFace* FindWindowsFace(const QString& name) {
    for (const WindowsFace& face : kWindowsFaces)
        if (name.compare(face.name, Qt::CaseInsensitive) == 0) return &face;
    return nullptr;
}

bool IsDialogFace(const AnsiString& name) {
    const WindowsFace* face = FindWindowsFace(ToQString(name));
    return face && face->dialogFont;
}

// Whether a face of exactly this name is installed. QFontDatabase::hasFamily first asks
// fontconfig what the name stands for, a substitution through every rule, whose answer for an
// installed face is the face itself; a stand-in is looked for by its own name only.
bool HasFace(QLatin1String name) {
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(), [name](const QString& family) {
        // A face that more than one foundry makes is listed as "Face [Foundry]".
        const qsizetype foundry = family.indexOf(QLatin1String(" ["));
        return QStringView(family)
                   .left(foundry < 0 ? family.size() : foundry)
                   .compare(name, Qt::CaseInsensitive) == 0;
    });
}

QString ResolveFamily(const QString& requested) {
    const bool windowsFace = FindWindowsFace(requested) != nullptr;
    if (!windowsFace && QFontDatabase::hasFamily(requested)) return requested;
    if (windowsFace || requested.isEmpty()) {
        // Liberation Sans has the metrics of Arial, close to the Windows dialog font at
        // 8 points; without it, the desktop's own sans face.
        if (HasFace(QLatin1String("Liberation Sans"))) return QStringLiteral("Liberation Sans");
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    if (requested.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 &&
        HasFace(QLatin1String("Liberation Mono")))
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

// The texts a layout sized in a dialog font, with the widths it gave them and the pixel
// height they were measured at.
struct DialogText {
    QString text;
    int width;
    int pixels;
};
std::vector<DialogText> dialogTexts;
std::map<std::pair<QString, int>, int> dialogStretches;

int PixelSize(const TFont& font) {
    // A negative height is the character height in pixels; a positive one the cell height,
    // which includes the internal leading (about a tenth of it for these faces).
    const int pixels = font.Height < 0 ? -font.Height : font.Height * 9 / 10;
    return pixels > 0 ? pixels : 11;
}

// Liberation Sans, the usual stand-in, has Arial's widths, about 7 % more than the dialog
// font's for the same texts; with 5 % to spare that asks for 88 %.
constexpr int kUsualDialogStretch = 88;

// The stretch at which the texts the layout sized fit their widths with 5 % to spare, scaled
// to this pixel height; never below 70 %. Without such texts, the face as it is.
int DialogStretch(const QString& family, int pixels) {
    if (dialogTexts.empty()) return 100;
    const auto key = std::make_pair(family, pixels);
    if (const auto it = dialogStretches.find(key); it != dialogStretches.end()) return it->second;
    double room = 0;
    for (const DialogText& sample : dialogTexts)
        room += static_cast<double>(sample.width) * pixels / sample.pixels;
    const int target = static_cast<int>(room * 95 / 100);
    std::map<int, int> widths;
    auto widthAt = [&](int stretch) {
        if (const auto it = widths.find(stretch); it != widths.end()) return it->second;
        QFont f(family);
        f.setPixelSize(pixels);
        f.setStretch(stretch);
        const QFontMetrics metrics(f);
        int width = 0;
        for (const DialogText& sample : dialogTexts)
            width += metrics.horizontalAdvance(sample.text);
        widths.emplace(stretch, width);
        return width;
    };
    // Widths grow with the stretch, so the fit is the widest even stretch whose width fits
    // (or the narrowest allowed). Each stretch tried costs a font engine, and start-up waits
    // for them: the search starts where the usual stand-in lands, and from there widths
    // change about in proportion, so one step reaches the fit or its neighbour, and the walk
    // makes sure of it. Where the start is the fit, only it and the next are measured, and
    // the first of them is the engine every control then draws with.
    int stretch = kUsualDialogStretch;
    stretch = std::clamp(stretch * target / std::max(1, widthAt(stretch)) / 2 * 2, 70, 100);
    while (stretch > 70 && widthAt(stretch) > target) stretch -= 2;        // still too wide
    while (stretch < 100 && widthAt(stretch + 2) <= target) stretch += 2;  // room to spare
    dialogStretches[key] = stretch;
    return stretch;
}

}  // namespace

void FitDialogFaces(const std::vector<TSizedText>& texts) {
    std::vector<DialogText> fitted;
    for (const TSizedText& sized : texts)
        if (IsDialogFace(sized.font.Name) && sized.font.Style == 0 && sized.width > 0 &&
            !sized.text.IsEmpty())
            fitted.push_back({ToQString(sized.text), sized.width, PixelSize(sized.font)});
    if (fitted.empty()) return;
    dialogTexts = std::move(fitted);
    dialogStretches.clear();
}

QFont ToQFont(const TFont& font) {
    QFont f(FontFamily(font.Name));
    f.setPixelSize(PixelSize(font));
    if (IsDialogFace(font.Name)) f.setStretch(DialogStretch(f.family(), f.pixelSize()));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    return f;
}
