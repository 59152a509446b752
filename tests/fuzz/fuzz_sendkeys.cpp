// Feeds arbitrary bytes to the send-keys parsers: they must never crash or
// throw, and every stroke they give must be one a backend can act on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SendKeys.h"

using quenvale::platform::KeyStroke;

namespace {

void Check(const std::vector<KeyStroke>& strokes) {
  for (const auto& s : strokes) {
    const bool keyed = s.kind != KeyStroke::Kind::Char;
    if (keyed && s.key == 0) std::abort();
    if (!keyed && (s.codePoint == 0 || s.codePoint > 0x10FFFF)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(quenvale::platform::ParseSendKeys(text));
  Check(quenvale::platform::ParseRawKeys(text));
  quenvale::platform::KeyFromSendName(text);
  return 0;
}
