/*
 * Writes text as a quoted JSON string literal: ASCII bytes are escaped by hand, and other bytes
 * are read as UTF-8 sequences and copied unchanged unless they are invalid.
 */
#include "model/Json.h"

#include "model/Utf8.h"

namespace quenvale::model {

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      const std::size_t start = pos;
      // A 0xFFFD result from bytes other than the encoded U+FFFD itself marks an invalid sequence,
      // written as one escape; pos - start covers whatever bytes Next consumed.
      if (utf8::Next(text, pos) == 0xFFFD && text.substr(start, 3) != "\xEF\xBF\xBD") {
        out += "\\ufffd";
      } else {
        out.append(text.substr(start, pos - start));
      }
      continue;
    }
    ++pos;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendJsonString(out, text);
  return out;
}

}  // namespace quenvale::model
