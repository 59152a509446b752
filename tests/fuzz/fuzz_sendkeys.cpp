// Feeds arbitrary bytes to the send-keys parsers: they must never crash or
// throw, every stroke they give must be one a backend can act on, and a
// repeat stays a count, so there are never more strokes than bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SendKeys.h"

using quenvale::platform::KeyStroke;

namespace {

void Check(const std::vector<KeyStroke>& strokes, std::string_view text) {
  if (strokes.size() > text.size()) std::abort();
  for (const auto& s : strokes) {
    if (s.repeat < 1 || s.repeat > 10000) std::abort();
    const bool keyed = s.kind != KeyStroke::Kind::Char;
    if (keyed && s.key == 0) std::abort();
    if (!keyed && (s.codePoint == 0 || s.codePoint > 0x10FFFF)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(quenvale::platform::ParseSendKeys(text), text);
  Check(quenvale::platform::ParseRawKeys(text), text);
  quenvale::platform::KeyFromSendName(text);
  return 0;
}
