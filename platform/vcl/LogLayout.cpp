/*
 * Lays out log rows by looking up glyphs rather than shaping text. GlyphsFor turns each drawn
 * character into glyphs once per font: it tries the font's own raw face, then the face the toolkit
 * falls back to in a one-character QTextLayout, and records each face in faces_ so a glyph names
 * its face by index. Runs converts the line with DisplayText, adds up glyph advances, groups
 * neighbouring glyphs of one face into a QGlyphRun and caches the row under the line's serial. A
 * new font or width, or more than kKept cached rows, drops the whole row cache; a new font also
 * resets the glyphs and faces.
 */
#include "platform/vcl/LogLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <optional>

#include "platform/vcl/LogModel.h"

void LogLayout::UseFont(const QFont& font) {
    // Glyph indexes only mean something within their face, so the glyph cache and the face list
    // are reset together, with faces_[0] being the font's own face.
    font_ = font;
    glyphs_.clear();
    faces_.assign(1, QRawFont::fromFont(font));
    const QFontMetricsF metrics(font);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
}

QPointF LogLayout::Baseline(const QRect& rect) const {
    // With a rect at top 0 and height 20, ascent 12 and descent 4, the baseline is at 0 + (20 -
    // 16) / 2 + 12 = 14.
    return QPointF(rect.left(), rect.top() + (rect.height() - ascent_ - descent_) / 2 + ascent_);
}

const std::vector<LogLayout::Glyph>& LogLayout::GlyphsFor(QChar c) {
    auto found = glyphs_.find(c.unicode());
    if (found != glyphs_.end()) return found->second;
    auto faceOf = [this](const QRawFont& raw) {
        // Faces are compared by QRawFont equality, so a fallback face that serves many characters
        // is stored once.
        const auto at = std::find(faces_.begin(), faces_.end(), raw);
        if (at != faces_.end()) return static_cast<int>(at - faces_.begin());
        faces_.push_back(raw);
        return static_cast<int>(faces_.size() - 1);
    };
    auto glyphIn = [&](const QRawFont& raw, quint32 index) {
        // An empty bounding box marks a blank, which advances but draws nothing; above is -top
        // because y grows downward.
        const QList<QPointF> advance = raw.advancesForGlyphIndexes(QList<quint32>{index});
        const QRectF box = raw.boundingRect(index);
        return Glyph{faceOf(raw),    index,      advance.isEmpty() ? 0.0 : advance[0].x(),
                     !box.isEmpty(), -box.top(), box.bottom()};
    };
    // A copy: faceOf may grow faces_ under a reference.
    const QRawFont face = faces_.front();
    // In the layout's face, or else in the one the toolkit's fallback picks; 0 for neither.
    auto find = [&](QChar wanted) -> std::optional<Glyph> {
        // Glyph index 0 is the face's box for a missing character, so it counts as not found, as
        // does any result other than one glyph.
        const QList<quint32> own = face.glyphIndexesForString(QString(wanted));
        if (face.supportsCharacter(wanted) && own.size() == 1 && own[0] != 0)
            return glyphIn(face, own[0]);
        // Laying out the character in font_ lets Qt choose a fallback face; the result is used
        // only if it is one run of one real glyph.
        QTextLayout layout(QString(wanted), font_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1 &&
            runs[0].glyphIndexes()[0] != 0)
            return glyphIn(runs[0].rawFont(), runs[0].glyphIndexes()[0]);
        return std::nullopt;
    };
    std::vector<Glyph> glyphs;
    if (const auto glyph = find(c)) {
        glyphs.push_back(*glyph);
    } else if (c.unicode() >= 0x2400 && c.unicode() <= 0x2421) {
        // A control character's symbol that no face has: its caret form (^M, ^?), so that
        // controls stay told apart instead of all becoming the same box.
        const char16_t code = c.unicode() == 0x2421 ? u'?' : c.unicode() - 0x2400 + 0x40;
        for (const QChar part : {QChar(u'^'), QChar(code)})
            glyphs.push_back(find(part).value_or(glyphIn(face, 0)));
    } else {
        glyphs.push_back(glyphIn(face, 0));  // the face's box for a character nobody has
    }
    return glyphs_.emplace(c.unicode(), std::move(glyphs)).first->second;
}

const LogLayout::Row& LogLayout::Runs(std::uint64_t serial, const std::string& line,
                                      std::size_t limit, const QFont& font, int width) {
    // An empty faces_ means no font has been laid out yet.
    const bool newFont = faces_.empty() || font != font_;
    // Once more than kKept rows are cached, the cache is emptied outright rather than trimmed,
    // then refills as rows are drawn.
    if (newFont || width != width_ || rows_.size() > kKept) {
        rows_.clear();
        if (newFont) UseFont(font);
        width_ = width;
    }
    auto found = rows_.find(serial);
    // Rows are keyed only by serial, so if a line's text changes, Forget must be called for it to
    // be laid out again.
    if (found != rows_.end()) return found->second;

    const QString shown = TLogModel::DisplayText(line, limit);
    Row row;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(shown.size());
    positions.reserve(shown.size());
    int face = -1;
    auto endRun = [&] {
        if (indexes.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(faces_[static_cast<std::size_t>(face)]);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        row.runs.push_back(std::move(run));
        indexes.clear();
        positions.clear();
    };
    qreal x = 0;
    for (const QChar c : shown) {
        // Layout stops at the first character that would start at or past the width; the last
        // glyph laid out may still reach past it.
        if (x >= width) break;
        for (const Glyph& glyph : GlyphsFor(c)) {
            // A glyph from another face closes the current run, since each QGlyphRun draws with
            // one raw font.
            if (glyph.face != face) {
                endRun();
                face = glyph.face;
            }
            // A blank (the line's gaps are blanks) moves on but has nothing to draw.
            if (glyph.ink) {
                indexes.append(glyph.index);
                positions.append(QPointF(x, 0));
                row.above = std::max(row.above, glyph.above);
                row.below = std::max(row.below, glyph.below);
            }
            x += glyph.advance;
        }
    }
    // Closes the last run; a row with no ink glyphs has no runs at all.
    endRun();
    return rows_.emplace(serial, std::move(row)).first->second;
}
