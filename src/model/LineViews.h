#pragma once

// Where each kind of line keeps its texts, declared once. A view names a
// line's texts by what they mean: `from(line)` reads them from a line (a
// column the line lacks reads as empty), `columns()` gives the ten columns of
// the line the view describes, keyword and category included, every column
// it does not name empty. Fields stay text: numbers are parsed where a line
// is played, so a line read into a view and written back is the same line.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/Catalogue.h"
#include "model/ScriptLine.h"

namespace quenvale::model {

// The ten columns of a line as views, for reading it. A column the line
// lacks is empty. The views live as long as the line.
class LineText {
 public:
  using Views = std::array<std::string_view, kColumnCount>;

  LineText(const ScriptLine& line) noexcept;  // NOLINT: a line reads as its text
  LineText(const Columns& columns) noexcept;  // NOLINT
  explicit LineText(const Views& columns) noexcept : columns_(columns) {}

  std::string_view operator[](int column) const noexcept { return columns_[static_cast<std::size_t>(column)]; }
  std::string_view keyword() const noexcept { return (*this)[lvKeyBoard]; }
  std::string_view category() const noexcept { return (*this)[lvFilter]; }

 private:
  Views columns_;
};

// ---------------------------------------------------------------- texts

// "x, y": a point.
std::string PointText(std::string_view x, std::string_view y);
std::string PointText(int x, int y);
struct PointHalves {
  std::string_view x;
  std::string_view y;
};
// The text before the first ", " and the text after it; nullopt without one.
std::optional<PointHalves> SplitPoint(std::string_view text);

// "x, y/colour": a point and the colour seen there.
std::string PixelText(std::string_view point, std::string_view colour);
struct PixelHalves {
  std::string_view point;
  // Everything after the first "/"; nullopt when there is none.
  std::optional<std::string_view> colour;
};
PixelHalves SplitPixel(std::string_view text);

// "a|b": the two window titles of a colour comparison.
std::string PairText(std::string_view first, std::string_view second);
// Before and after the first "|"; the second is empty without one.
std::pair<std::string_view, std::string_view> SplitPair(std::string_view text);

// "Edit|2": a control, by its class and its 1-based rank among the window's
// controls of that class.
std::string ControlText(std::string_view className, std::size_t rank);

// ---------------------------------------------------------------- Click and Send

// A mouse click or wheel turn ("Click"): at a point of a window's control,
// or of the screen when `window` is the capture-mode marker.
struct ClickLine {
  std::string x;        // lvX
  std::string y;        // lvY
  std::string type;     // lvButton: one of kClickTypes
  std::string wait;     // lvDelay
  std::string window;   // lvTitle
  std::string control;  // lvClass: ControlText, empty for the window itself
  std::string note;     // lvNote

  bool onScreen() const noexcept { return window == kCaptureModeMarker; }
  bool wheel() const noexcept { return type == kWheelUp || type == kWheelDown; }
  Columns columns() const;
  static ClickLine from(const LineText& line);
  bool operator==(const ClickLine&) const = default;
};

// Keys typed ("Send"): into a window's control, or wherever the focus is
// when `window` is the capture-mode marker.
struct SendLine {
  std::string keys;     // lvKeyBoard
  std::string wait;     // lvDelay
  std::string window;   // lvTitle
  std::string control;  // lvClass
  std::string note;     // lvNote

  bool onScreen() const noexcept { return window == kCaptureModeMarker; }
  Columns columns() const;  // lvButton: kKeyboardButton
  static SendLine from(const LineText& line);
  bool operator==(const SendLine&) const = default;
};

// ---------------------------------------------------------------- Window lines

// A "Window" line whose keyword names one target: a window (CLOSE WINDOW,
// ACTIVATE WINDOW), a file (OPEN FILE, DELETE FILE), a text (PUT CLIPBOARD,
// SHOW MESSAGE), an address (OPEN SITE), a power action (SHUT DOWN), or
// nothing (CLEAR CLIPBOARD, PASTE FROM CLIPBOARD).
struct ActionLine {
  std::string keyword;  // lvKeyBoard
  std::string target;   // lvX
  std::string wait;     // lvDelay
  std::string note;     // lvNote

  Columns columns() const;
  static ActionLine from(const LineText& line);
  bool operator==(const ActionLine&) const = default;
};

// WAIT WINDOW: until a window of that title exists, at most `timeout` ms.
struct WaitWindowLine {
  std::string window;   // lvX
  std::string timeout;  // lvY
  std::string wait;     // lvDelay

  Columns columns() const;
  static WaitWindowLine from(const LineText& line);
  bool operator==(const WaitWindowLine&) const = default;
};

// MOVE WINDOW: the window's new left and top, width and height.
struct MoveWindowLine {
  std::string window;  // lvX
  std::string x;       // lvY
  std::string y;       // lvButton
  std::string width;   // lvTitle
  std::string height;  // lvPress
  std::string wait;    // lvDelay

  Columns columns() const;
  static MoveWindowLine from(const LineText& line);
  bool operator==(const MoveWindowLine&) const = default;
};

// [IF]EXIST WINDOW and [IF]EXIST FILE: a script to run when the window or
// file exists, another otherwise (each may be empty: nothing runs).
struct BranchLine {
  std::string keyword;    // lvKeyBoard
  std::string subject;    // lvX: the window's title or the file's path
  std::string then;       // lvY
  std::string otherwise;  // lvButton
  std::string wait;       // lvDelay

  Columns columns() const;
  static BranchLine from(const LineText& line);
  bool operator==(const BranchLine&) const = default;
};

// RUN SCRIPT: another script, `runs` times, `wait` ms before the line and
// between runs.
struct RunScriptLine {
  std::string path;  // lvX
  std::string runs;  // lvY
  std::string wait;  // lvDelay

  Columns columns() const;
  static RunScriptLine from(const LineText& line);
  bool operator==(const RunScriptLine&) const = default;
};

// COPY FILE: a file into a folder, under its own name.
struct CopyFileLine {
  std::string source;  // lvX
  std::string folder;  // lvY
  std::string wait;    // lvDelay

  Columns columns() const;
  static CopyFileLine from(const LineText& line);
  bool operator==(const CopyFileLine&) const = default;
};

// ---------------------------------------------------------------- COLOR PIXEL

// The form of a COLOR PIXEL line (lvClass); nullopt for another text.
enum class ColourForm { Condition, Compare, Wait };
std::optional<ColourForm> ColourFormOf(const LineText& line) noexcept;

// "DK": a script to run when the pixel has the colour, another otherwise.
struct ColourConditionLine {
  std::string pixel;      // lvX: PixelText
  std::string then;       // lvY
  std::string otherwise;  // lvButton
  std::string wait;       // lvDelay
  std::string window;     // lvNote: the point is in this window; empty: the screen

  Columns columns() const;
  static ColourConditionLine from(const LineText& line);
  bool operator==(const ColourConditionLine&) const = default;
};

// "SS": a script to run when two pixels are alike (`comparison` "=") or not ("<>").
struct ColourCompareLine {
  std::string first;       // lvX: PixelText, its colour for the reader only
  std::string comparison;  // lvY: kCompareEqual or kCompareDiffer
  std::string second;      // lvButton: PixelText
  std::string script;      // lvTitle
  std::string wait;        // lvDelay
  std::string windows;     // lvNote: PairText of the two points' windows

  Columns columns() const;
  static ColourCompareLine from(const LineText& line);
  bool operator==(const ColourCompareLine&) const = default;
};

// "WAIT": a script to run once the pixel has the colour, looked for at most `timeout` ms.
struct ColourWaitLine {
  std::string pixel;    // lvX: PixelText
  std::string script;   // lvY
  std::string timeout;  // lvButton
  std::string wait;     // lvDelay
  std::string window;   // lvNote

  Columns columns() const;
  static ColourWaitLine from(const LineText& line);
  bool operator==(const ColourWaitLine&) const = default;
};

// ---------------------------------------------------------------- lines that do nothing

// A line is played as nothing at all when it names no action: its keyword is
// none of kKeywords, or it is a COLOR PIXEL line of no known form. Such lines
// stay valid (stored files may hold them); the player warns of them.
enum class NoAction { UnknownKeyword, UnknownColourForm };
std::optional<NoAction> NamesNoAction(const LineText& line) noexcept;

}  // namespace quenvale::model
