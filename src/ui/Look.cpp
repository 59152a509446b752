/*
 * Decides the start style from the command line, the environment and the stored choice, and keeps
 * that decision for later reading. It also measures colour contrast from sRGB relative luminance,
 * moves a colour until it is readable, and scales pixel sizes by the desktop font.
 */
#include "ui/Look.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace quenvale::ui {
namespace {

// The size of Qt's own font when no desktop sets one.
constexpr double kDefaultPointSize = 9.0;
constexpr int kDefaultPixelSize = 12;

// Holds a default StyleChoice until SetStartStyleChoice stores the one decided at start.
StyleChoice startChoice;

double Luminance(const QColor& colour) {
  const auto channel = [](double value) {
    // sRGB channel linearisation; the weights below sum the linear channels into luminance.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}  // namespace

bool HasStyleOption(const std::vector<std::string>& qtOptions) {
  return std::any_of(qtOptions.begin(), qtOptions.end(), [](const std::string& option) {
    // Accepts "-style name", "--style name" and both "=" forms.
    return option == "-style" || option == "--style" || option.starts_with("-style=") || option.starts_with("--style=");
  });
}

StyleChoice UserStyleChoice(bool styleOption) {
  StyleChoice choice;
  choice.overridden = styleOption || !qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE");
  // Without a platform theme Qt takes Fusion (or Windows); any other style,
  // or a theme the user set, is the desktop's choice.
  const QString made = QApplication::style()->name();
  choice.fromDesktop = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME") ||
                       (made.compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0 &&
                        made.compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0);
  return choice;
}

QString StartStyle(const StyleChoice& choice, const QString& stored) {
  // Order: an override leaves Qt's style (empty), then the stored name, then the desktop's style
  // (empty), else "Windows".
  if (choice.overridden) return {};
  if (!stored.isEmpty()) return stored;
  if (choice.fromDesktop) return {};
  return QStringLiteral("Windows");
}

void SetStartStyleChoice(const StyleChoice& choice) { startChoice = choice; }
StyleChoice StartStyleChoice() { return startChoice; }

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // Ranges from 1 for equal colours to 21 for white on black: (1 + 0.05) / (0 + 0.05).
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& wanted, const QColor& background, double ratio) {
  if (ContrastRatio(wanted, background) >= ratio) return wanted;
  // Towards white on a dark background, towards black on a light one,
  // keeping the hue.
  const bool darkBackground = Luminance(background) < 0.18;
  const QColor target = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
  QColor best = target;
  // Mixes in 5% steps and takes the first that meets the ratio; step 20 is the target itself,
  // which best already holds.
  for (int step = 1; step <= 20; ++step) {
    const double t = step / 20.0;
    const QColor mixed = QColor::fromRgbF(static_cast<float>(wanted.redF() + (target.redF() - wanted.redF()) * t),
                                          static_cast<float>(wanted.greenF() + (target.greenF() - wanted.greenF()) * t),
                                          static_cast<float>(wanted.blueF() + (target.blueF() - wanted.blueF()) * t));
    if (ContrastRatio(mixed, background) >= ratio) {
      best = mixed;
      break;
    }
  }
  return best;
}

double FontScale() {
  const QFont font = QApplication::font();
  // An 11-point desktop font gives 11 / 9 ≈ 1.22; a 15-pixel font gives 15 / 12 = 1.25.
  const double scale =
      font.pointSizeF() > 0 ? font.pointSizeF() / kDefaultPointSize : double(QFontInfo(font).pixelSize()) / kDefaultPixelSize;
  return scale > 0 ? scale : 1.0;
}

// At scale 1.25, Scaled(12) is 15; a result never falls below 1.
int Scaled(int pixels) { return std::max(1, static_cast<int>(std::lround(pixels * FontScale()))); }

}  // namespace quenvale::ui
