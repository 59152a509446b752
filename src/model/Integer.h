#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenvale {

// The only integer parser of the program: optional sign, decimal digits,
// 32-bit range, nothing else (no blanks, no hex).
std::optional<std::int32_t> TryParseInt(std::string_view text) noexcept;

// As TryParseInt; throws Error "'%s' is not a valid integer value".
std::int32_t ParseInt(std::string_view text);

std::string InvalidIntegerMessage(std::string_view text);

}  // namespace quenvale
