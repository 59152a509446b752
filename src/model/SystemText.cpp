#include "model/SystemText.h"

#include "model/Error.h"
#include "model/Json.h"

namespace quenvale {
namespace {

// Bytes shown before and after the first NUL of a long text.
constexpr std::size_t kShownBefore = 60;
constexpr std::size_t kShownAfter = 20;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

SystemText::SystemText(std::string text) : text_(std::move(text)) {
  if (text_.find('\0') != std::string::npos) throw Error(NulMessage(text_));
}

std::string NulMessage(std::string_view text) {
  const std::size_t nul = text.find('\0');
  std::size_t begin = 0;
  std::size_t end = text.size();
  if (nul != std::string_view::npos) {
    if (nul > kShownBefore) begin = nul - kShownBefore;
    if (text.size() - nul > kShownAfter + 1) end = nul + 1 + kShownAfter;
  }
  // Never cut inside a UTF-8 sequence.
  while (begin > 0 && begin < text.size() && IsContinuation(text[begin])) ++begin;
  while (end < text.size() && IsContinuation(text[end])) ++end;
  std::string shown = model::JsonString(text.substr(begin, end - begin));
  if (begin > 0) shown.insert(1, "…");
  if (end < text.size()) shown.insert(shown.size() - 1, "…");
  return "Cannot use " + shown + ": it holds a NUL character (U+0000)";
}

}  // namespace quenvale
