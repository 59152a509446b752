#pragma once

#include "platform/Types.h"

// The arithmetic of the colour picker's magnifier.
namespace quenvale::ui::magnifier {

// The magnified view.
inline constexpr int kViewWidth = 163;
inline constexpr int kViewHeight = 177;

// The track bar's position 1..5 shows the screen 2, 4, 6, 8 or 10 times enlarged.
constexpr int Magnification(int power) noexcept { return 2 * power; }

// The screen rectangle a tick copies: centred on `cursor`, half sizes
// W/(4p) and H/(4p) rounded, shifted back onto a screen of the given size.
platform::Rect SourceRect(platform::Point cursor, int power, int viewWidth, int viewHeight, int screenWidth,
                          int screenHeight) noexcept;

// Where the cross-hair lines cross in the view.
constexpr platform::Point CrossHair(int viewWidth, int viewHeight) noexcept {
  return {viewWidth / 2 + 6, viewHeight / 2 + 6};
}

}  // namespace quenvale::ui::magnifier
