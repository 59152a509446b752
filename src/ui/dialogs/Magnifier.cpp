/*
 * Computes the screen rectangle the magnifier copies around the cursor, kept on the screen.
 */
#include "ui/dialogs/Magnifier.h"

#include <algorithm>
#include <cmath>

namespace quenvale::ui::magnifier {

platform::Rect SourceRect(platform::Point cursor, int power, int viewWidth, int viewHeight, int screenWidth,
                          int screenHeight) noexcept {
  // A power below 1 counts as 1, keeping the divisor positive.
  power = std::max(power, 1);
  // With the 163 by 177 view and power 1, the half sizes are lround(40.75) = 41 and lround(44.25)
  // = 44, giving an 82 by 88 rectangle.
  const int halfWidth = static_cast<int>(std::lround(viewWidth / (4.0 * power)));
  const int halfHeight = static_cast<int>(std::lround(viewHeight / (4.0 * power)));
  platform::Rect r{cursor.x - halfWidth, cursor.y - halfHeight, cursor.x + halfWidth, cursor.y + halfHeight};
  auto shift = [&r](int dx, int dy) { r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
  if (r.left < 0) shift(-r.left, 0);
  if (r.top < 0) shift(0, -r.top);
  // The right and bottom shifts come after the left and top ones. So a rectangle wider than the
  // screen ends flush with the right edge, its left edge below 0.
  if (r.right > screenWidth) shift(screenWidth - r.right, 0);
  if (r.bottom > screenHeight) shift(0, screenHeight - r.bottom);
  return r;
}

}  // namespace quenvale::ui::magnifier
