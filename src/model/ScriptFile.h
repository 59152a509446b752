#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/AtomicFile.h"
#include "model/ScriptLine.h"

namespace quenvale::model {

inline constexpr std::string_view kFieldSeparator = "</>";

// A field whose text holds a line break or the separator is stored as this
// prefix followed by the text with '%', CR, LF and '<' percent-encoded; any
// other field is stored as it is. See README, "Script files".
inline constexpr std::string_view kEncodedFieldPrefix = "<%>";

std::string EncodeField(std::string_view text);
std::string DecodeField(std::string_view stored);

// Splits one text line at every separator: empty pieces between separators
// stay, the text after the last separator is a piece only when not empty.
// Pieces are decoded. A line without a separator gives one piece (or none
// when it is empty).
std::vector<std::string> SplitFields(std::string_view textLine);

// The line a file line stands for: caption = first piece, columns = the rest.
// nullopt when the text holds no separator.
std::optional<ScriptLine> ParseScriptLine(std::string_view textLine);

// Appends the line `textLine` stands for, if any.
void ReadScriptLine(std::vector<ScriptLine>& lines, std::string_view textLine);

// Splits text at CR LF, lone LF and lone CR. A final line end closes the last
// line; it does not open an empty one.
std::vector<std::string_view> SplitTextLines(std::string_view text);


inline constexpr std::string_view kNoUnicodeMapping =
    "No mapping for the Unicode character exists in the target multi-byte code page";

// Every line of a script file's text, lines without a separator skipped. A
// leading byte-order mark is skipped, so ParseScriptText(FormatScriptFile(x))
// gives x back for lines of ten or more columns.
std::vector<ScriptLine> ParseScriptText(std::string_view text);
// Every text line of the text, lines without a separator included, each cut
// as SplitFields cuts it (first piece the caption): how sub-scripts read a
// file, where such a line fails when it is reached.
std::vector<ScriptLine> ParseEveryTextLine(std::string_view text);
std::vector<ScriptLine> LoadScriptFile(const std::string& path);
// ParseEveryTextLine of a file, read as LoadScriptFile reads it, and the
// identity of the file it read.
std::vector<ScriptLine> LoadEveryTextLine(const std::string& path, FileIdentity& identity);

// The file content for `lines`: byte-order mark, one text line per script
// line ending with CR LF. Throws Error "List index out of bounds (%d)" for a
// line with fewer than ten columns.
std::string FormatScriptFile(const std::vector<ScriptLine>& lines);

// Formats first, then saves with SaveFile (AtomicFile.h). Throws Error
// "Cannot create file "%s". %s".
void WriteScriptFile(const std::string& path, const std::vector<ScriptLine>& lines);

}  // namespace quenvale::model
