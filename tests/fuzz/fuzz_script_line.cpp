// Script lines and script files from arbitrary bytes: the readers must never
// crash, the two splitters must agree, and whatever a script holds must come
// back unchanged through a save and a load.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Error.h"
#include "model/ScriptFile.h"
#include "Require.h"

using namespace quenvale::model;

namespace {

// Lines of at least ten columns, cut to the ten a file stores.
std::vector<ScriptLine> Savable(const std::vector<ScriptLine>& lines) {
  std::vector<ScriptLine> out;
  for (const ScriptLine& line : lines) {
    if (!line.complete()) continue;
    out.emplace_back(line.caption(), line.tenColumns());
  }
  return out;
}

void RequireRoundTrip(const std::vector<ScriptLine>& lines) {
  const std::string file = FormatScriptFile(lines);
  Require(ParseScriptText(file) == lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // One text line: ParseScriptLine is the first piece plus the rest of SplitFields.
  const std::vector<std::string> pieces = SplitFields(text);
  const auto line = ParseScriptLine(text);
  Require(line.has_value() == (text.find(kFieldSeparator) != std::string_view::npos));
  if (line) {
    Require(!pieces.empty() && pieces.front() == line->caption());
    Require(std::vector<std::string>(pieces.begin() + 1, pieces.end()) == line->allColumns());
  }

  // A whole file: the same lines as reading it line by line, and what it
  // holds survives a save and a load.
  const std::vector<ScriptLine> parsed = ParseScriptText(text);
  std::vector<ScriptLine> byLine;
  std::string_view body = text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  for (std::string_view textLine : SplitTextLines(body)) ReadScriptLine(byLine, textLine);
  Require(parsed == byLine);
  RequireRoundTrip(Savable(parsed));

  // Fields of any content, cut from the input at NUL bytes, eleven to a line.
  FuzzedDataProvider provider(data, size);
  std::vector<std::string> fields;
  while (provider.remaining_bytes() > 0) fields.push_back(provider.ConsumeRandomLengthString(64));
  std::vector<ScriptLine> lines;
  for (std::size_t at = 0; at + 1 + kColumnCount <= fields.size(); at += 1 + kColumnCount) {
    lines.emplace_back(fields[at], std::vector<std::string>(fields.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                                            fields.begin() + static_cast<std::ptrdiff_t>(at) + 11));
  }
  for (const std::string& field : fields) {
    const std::string stored = EncodeField(field);
    Require(stored.find_first_of("\r\n") == std::string::npos && stored.find(kFieldSeparator) == std::string::npos);
    Require(DecodeField(stored) == field);
  }
  RequireRoundTrip(lines);

  // A short line fails the save with its first missing column.
  if (!lines.empty()) {
    const ScriptLine full = lines.back();
    std::vector<std::string> shorter = full.allColumns();
    shorter.resize(provider.remaining_bytes() % kColumnCount);
    lines.back() = ScriptLine(full.caption(), shorter);
    try {
      FormatScriptFile(lines);
      Require(false);
    } catch (const quenvale::Error&) {
    }
  }
  return 0;
}
