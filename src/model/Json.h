#pragma once

#include <string>
#include <string_view>

namespace quenvale::model {

// `text` as a JSON string literal, quotes included. UTF-8 is kept as it is;
// quote, backslash and control characters are escaped; bytes that are not
// valid UTF-8 become U+FFFD so the output is always valid JSON.
std::string JsonString(std::string_view text);

// Appends JsonString(text) to `out`.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace quenvale::model
