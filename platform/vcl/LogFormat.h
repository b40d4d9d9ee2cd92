// How the log's lines are written out for the user beyond the row itself: the tooltip of a
// line (when it came, how long after the line before, its bytes), the hexadecimal copy, and
// the lines of a saved log. Times are the model's (milliseconds since 1970, UTC) and are
// shown in local time.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class TLogModel;

namespace logformat {

// "14:03:27.481", local time.
QString ClockTime(std::int64_t ms);
// How long after another line a line came: "+481 ms", "+3.250 s", "+1:02:03.250" (hours,
// minutes, seconds); "-" when the clock was set back between them.
QString Gap(std::int64_t ms);
// "41 42 0D 0A".
QString HexBytes(std::string_view bytes);
// Rows of 16 bytes: the offset, the bytes in hexadecimal and the characters beside them, a
// dot for any that cannot be shown; at most `limit` bytes, then how many more there are.
QString HexDump(std::string_view bytes, std::size_t limit = 256);
// The tooltip of `row`: when it came, the gap since the line before (not for the first
// line), how many bytes it holds and their dump.
QString LineToolTip(const TLogModel& model, int row);

// Appends "2026-12-16T14:03:27.481+03:00" (ISO 8601, local time with its offset).
void AppendIsoTime(std::string& out, std::int64_t ms);
// Appends `line` as the log draws it (TLogModel::DisplayText, nothing cut), in UTF-8.
void AppendDisplayUtf8(std::string& out, std::string_view line);

}  // namespace logformat
