#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace quenvale::platform {

// An opaque window handle of the backend; 0 is no window. Shown to the user
// as 8 hexadecimal digits.
using WindowId = std::uint64_t;
inline constexpr WindowId kNoWindow = 0;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// a + b held to the range of int: coordinates and sizes come from script
// lines and may be anything a line holds.
constexpr int AddClamped(int a, int b) noexcept {
  return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Screen coordinates; right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const noexcept { return right - left; }
  int height() const noexcept { return bottom - top; }
  bool contains(Point p) const noexcept { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const Rect&) const = default;
};

// A colour as its GDI value: R + G*256 + B*65536; -1 for a pixel that cannot be read.
using Colour = std::int64_t;
inline constexpr Colour kInvalidColour = -1;
constexpr Colour MakeColour(int r, int g, int b) noexcept {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

enum class MouseButton { Left, Right, Middle };

}  // namespace quenvale::platform
