#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

// A copy of a screen rectangle: rows top to bottom, each pixel 0xFFRRGGBB
// (the layout of a 32-bit RGB image). What lies off the screen is black.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};
constexpr std::uint32_t ImagePixel(int r, int g, int b) noexcept {
  return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}
// The image pixel of a GDI colour (an invalid colour is black).
constexpr std::uint32_t PixelOfColour(Colour colour) noexcept {
  if (colour < 0) return ImagePixel(0, 0, 0);
  return ImagePixel(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                    static_cast<int>((colour >> 16) & 0xFF));
}
// The GDI colour of an image pixel.
constexpr Colour ColourOfPixel(std::uint32_t pixel) noexcept {
  return MakeColour(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                    static_cast<int>(pixel & 0xFF));
}

enum class MouseButton { Left, Right, Middle };

}  // namespace quenvale::platform
