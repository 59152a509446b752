/*
 * Parses decimal 32-bit integers for the whole program and builds the shared error text; ParseInt
 * is TryParseInt with that text thrown as Error.
 */
#include "model/Integer.h"

#include <limits>

#include "model/Error.h"

namespace quenvale {

std::optional<std::int32_t> TryParseInt(std::string_view text) noexcept {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return std::nullopt;
  // Accumulate as a negative number so INT32_MIN fits.
  std::int64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Allowing one past INT32_MAX lets "-2147483648" reach 2147483648 and negate to INT32_MIN;
    // stopping here also keeps the 64-bit sum from overflowing on long digit runs.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // Only a positive value can still be out of range: "2147483648" passes the loop but fails here.
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string InvalidIntegerMessage(std::string_view text) {
  std::string message = "'";
  message.append(text);
  message += "' is not a valid integer value";
  return message;
}

std::int32_t ParseInt(std::string_view text) {
  if (auto value = TryParseInt(text)) return *value;
  throw Error(InvalidIntegerMessage(text));
}

}  // namespace quenvale
