#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <vector>

// The user's look: the style, palette and font the desktop or the user chose.
namespace quenvale::ui {

// How the style the program starts with was chosen outside it.
struct StyleChoice {
  bool overridden = false;   // -style on the command line or QT_STYLE_OVERRIDE: for this run
  bool fromDesktop = false;  // a platform theme (qt6ct, KDE's, ...) named one
};

// Reads the environment and the style Qt made (call after QApplication):
// `styleOption` tells whether the command line gave -style.
StyleChoice UserStyleChoice(bool styleOption);
// Whether Qt's options on the command line include -style (or --style, -style=NAME).
bool HasStyleOption(const std::vector<std::string>& qtOptions);

// The style to apply at start-up, or empty to keep the one Qt made: what the
// user said for this run, else the stored "Theme" (`stored`, empty when none
// names an available style), else the desktop's, else "Windows".
QString StartStyle(const StyleChoice& choice, const QString& stored);

// What main found; ApplyStoredSettings follows it. Nothing chosen until set.
void SetStartStyleChoice(const StyleChoice& choice);
StyleChoice StartStyleChoice();

// WCAG's contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);
// `wanted`, made lighter or darker as little as needed to reach `ratio`
// against `background`.
QColor Readable(const QColor& wanted, const QColor& background, double ratio = 4.5);

// The desktop font's size against the default one (9 pt): the pixel sizes
// of the main window are given at the default and scale by this.
double FontScale();
int Scaled(int pixels);

}  // namespace quenvale::ui
