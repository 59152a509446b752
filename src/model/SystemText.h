#pragma once

#include <string>
#include <string_view>

namespace quenvale {

// A text handed to the system or to the X server: a path, a program, an
// address, a window title, keys to type, the clipboard's text. Their C
// interfaces end a text at its first NUL, so "victim\0.bak" would name
// "victim"; a field can carry a NUL (a script's "%00"). A text that holds one
// is refused where it is made, before anything is done with it. The services
// take their texts as this type, so no caller can hand them one unchecked.
class SystemText {
 public:
  // Implicit on purpose: the check happens as a call's arguments are made.
  // Throws Error, showing the text, when it holds a NUL.
  SystemText(std::string text);
  SystemText(std::string_view text) : SystemText(std::string(text)) {}
  SystemText(const char* text) : SystemText(std::string_view(text)) {}

  const char* c_str() const noexcept { return text_.c_str(); }
  const std::string& str() const noexcept { return text_; }
  std::string_view view() const noexcept { return text_; }
  operator std::string_view() const noexcept { return text_; }
  bool empty() const noexcept { return text_.empty(); }

 private:
  std::string text_;
};

// The message of a text refused for its NUL: `Cannot use "a\u0000b": it holds
// a NUL character (U+0000)`; a long text is shown around its first NUL.
std::string NulMessage(std::string_view text);

}  // namespace quenvale
