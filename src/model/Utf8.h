#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenvale::utf8 {

// Strict validation: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValid(std::string_view text) noexcept;

// Number of code points of valid UTF-8 text.
std::size_t CodePointCount(std::string_view text) noexcept;

// The first `count` code points (never cuts inside a sequence).
std::string_view Truncate(std::string_view text, std::size_t count) noexcept;

void Append(std::string& out, char32_t codePoint);

// Decodes one code point at `pos` and advances it; invalid bytes give U+FFFD
// and advance by one.
char32_t Next(std::string_view text, std::size_t& pos) noexcept;

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace quenvale::utf8
