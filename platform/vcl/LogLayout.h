// How a row of the log is laid out. A log line is one character per byte of a single-byte
// code page, with nothing to shape, so each character's glyph is looked up once per font (in
// the font's own face, or the one the toolkit falls back to) and a row is laid out by adding
// advances. A row keeps only the glyphs that start inside it, and blanks are not drawn.
// Laid-out rows are kept by the model's line serial, so a row drawn again costs a lookup.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class LogLayout {
  public:
    struct Row {
        std::vector<QGlyphRun> runs;
        // How far the ink of the glyphs reaches above and below the baseline, in pixels.
        qreal above = 0;
        qreal below = 0;
    };
    // The glyphs of `line` (the line `serial` names, at most `limit` of its characters) that
    // start within `width`, in runs of one face each.
    const Row& Runs(std::uint64_t serial, const std::string& line, std::size_t limit,
                    const QFont& font, int width);
    // Where the text of a row drawn in `rect` stands, in the font last laid out.
    QPointF Baseline(const QRect& rect) const;
    // The lines' texts changed: no laid-out row is right any more.
    void Forget() { rows_.clear(); }

  private:
    // A glyph as a row draws it: which of faces_, which glyph, how far on the next.
    struct Glyph {
        int face;
        quint32 index;
        qreal advance;
        bool ink;
        qreal above;  // of the ink box, from the baseline
        qreal below;
    };
    // What a character is drawn as: its glyph, or for a control character's symbol that no
    // face has, the glyphs of its caret form.
    const std::vector<Glyph>& GlyphsFor(QChar c);
    void UseFont(const QFont& font);

    // The rows are fewer than the lines a long log scrolls through; a view shows a few
    // dozen rows, and beyond this many the oldest are not worth keeping.
    static constexpr std::size_t kKept = 1024;
    std::unordered_map<std::uint64_t, Row> rows_;
    QFont font_;
    int width_ = -1;
    // The font's face first, then the faces that had characters it lacks.
    std::vector<QRawFont> faces_;
    std::unordered_map<char16_t, std::vector<Glyph>> glyphs_;
    qreal ascent_ = 0;
    qreal descent_ = 0;
};
