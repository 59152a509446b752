/*
 * Implements the line views: each view's columns() writes its fields into fixed columns of an
 * empty Columns, and its from() reads the same columns back, so a round trip keeps the line.
 * Window views start from WindowColumns; COLOR PIXEL views also set their form in lvClass. The
 * text helpers join with ", ", "/" or "|" and split at the first separator, returning views into
 * the given text.
 */
#include "model/LineViews.h"

#include <algorithm>

namespace quenvale::model {

namespace {

// "x, y", "x, y/colour", "a|b".
constexpr std::string_view kPointSeparator = ", ";
constexpr std::string_view kColourSeparator = "/";
constexpr std::string_view kPairSeparator = "|";

// Copies a column view into an owned string, since a LineText's views live only as long as the
// line it reads.
std::string Text(std::string_view view) { return std::string(view); }

// Starting point of every Window-category view: keyword and category set, every other column
// empty, ready for the view to fill its own.
Columns WindowColumns(std::string_view keyword) {
  Columns c{};
  c[lvKeyBoard] = keyword;
  c[lvFilter] = kCategoryWindow;
  return c;
}

// COLOR PIXEL lines share one keyword and differ only by the form text in lvClass, which
// ColourFormOf reads back.
Columns ColourColumns(std::string_view form) {
  Columns c = WindowColumns(kColorPixel);
  c[lvClass] = form;
  return c;
}

}  // namespace

LineText::LineText(const ScriptLine& line) noexcept {
  // A line with fewer columns yields empty views for the rest, so from() on a short line reads
  // empty fields.
  for (int i = 0; i < kColumnCount; ++i) columns_[static_cast<std::size_t>(i)] = line.columnOrEmpty(i);
}

LineText::LineText(const Columns& columns) noexcept {
  for (std::size_t i = 0; i < columns_.size(); ++i) columns_[i] = columns[i];
}

// ---------------------------------------------------------------- texts

std::string PointText(std::string_view x, std::string_view y) {
  std::string text(x);
  text += kPointSeparator;
  text += y;
  return text;
}

std::string PointText(int x, int y) { return PointText(std::to_string(x), std::to_string(y)); }

std::optional<PointHalves> SplitPoint(std::string_view text) {
  const std::size_t at = text.find(kPointSeparator);
  if (at == std::string_view::npos) return std::nullopt;
  // Example: "12, 34" finds ", " at 2, giving "12" and "34"; "12,34" has no ", " and gives
  // nullopt.
  return PointHalves{text.substr(0, at), text.substr(at + kPointSeparator.size())};
}

std::string PixelText(std::string_view point, std::string_view colour) {
  std::string text(point);
  text += kColourSeparator;
  text += colour;
  return text;
}

PixelHalves SplitPixel(std::string_view text) {
  const std::size_t at = text.find(kColourSeparator);
  // Example: "10, 20/FF00" gives "10, 20" and "FF00"; "10, 20/" gives a present but empty colour.
  if (at == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, at), text.substr(at + kColourSeparator.size())};
}

std::string PairText(std::string_view first, std::string_view second) {
  std::string text(first);
  text += kPairSeparator;
  text += second;
  return text;
}

std::pair<std::string_view, std::string_view> SplitPair(std::string_view text) {
  const std::size_t at = text.find(kPairSeparator);
  // Without "|" the second is empty, so "A" and "A|" split alike.
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + kPairSeparator.size())};
}

std::string ControlText(std::string_view className, std::size_t rank) {
  return PairText(className, std::to_string(rank));
}

// ---------------------------------------------------------------- Click and Send

Columns ClickLine::columns() const {
  Columns c{};
  c[lvX] = x;
  c[lvY] = y;
  c[lvButton] = type;
  c[lvDelay] = wait;
  c[lvTitle] = window;
  c[lvClass] = control;
  c[lvFilter] = kCategoryClick;
  c[lvNote] = note;
  return c;
}

ClickLine ClickLine::from(const LineText& l) {
  // The brace list follows the struct's field order; reordering the fields without this list would
  // swap texts silently.
  return {Text(l[lvX]),     Text(l[lvY]),     Text(l[lvButton]), Text(l[lvDelay]),
          Text(l[lvTitle]), Text(l[lvClass]), Text(l[lvNote])};
}

Columns SendLine::columns() const {
  Columns c{};
  c[lvKeyBoard] = keys;
  // columns() always writes this button; from() does not read the column back.
  c[lvButton] = kKeyboardButton;
  c[lvDelay] = wait;
  c[lvTitle] = window;
  c[lvClass] = control;
  c[lvFilter] = kCategorySend;
  c[lvNote] = note;
  return c;
}

SendLine SendLine::from(const LineText& l) {
  return {Text(l[lvKeyBoard]), Text(l[lvDelay]), Text(l[lvTitle]), Text(l[lvClass]), Text(l[lvNote])};
}

// ---------------------------------------------------------------- Window lines

Columns ActionLine::columns() const {
  // The keyword comes from the view, as several keywords share this layout.
  Columns c = WindowColumns(keyword);
  c[lvX] = target;
  c[lvDelay] = wait;
  c[lvNote] = note;
  return c;
}

ActionLine ActionLine::from(const LineText& l) {
  return {Text(l[lvKeyBoard]), Text(l[lvX]), Text(l[lvDelay]), Text(l[lvNote])};
}

Columns WaitWindowLine::columns() const {
  Columns c = WindowColumns(kWaitWindow);
  c[lvX] = window;
  c[lvY] = timeout;
  c[lvDelay] = wait;
  return c;
}

// from() does not read the keyword, so it must be given a WAIT WINDOW line; columns() sets the
// keyword itself.
WaitWindowLine WaitWindowLine::from(const LineText& l) { return {Text(l[lvX]), Text(l[lvY]), Text(l[lvDelay])}; }

Columns MoveWindowLine::columns() const {
  // Columns are reused past their names: x goes to lvY, y to lvButton, width to lvTitle, height to
  // lvPress.
  Columns c = WindowColumns(kMoveWindow);
  c[lvX] = window;
  c[lvY] = x;
  c[lvButton] = y;
  c[lvTitle] = width;
  c[lvPress] = height;
  c[lvDelay] = wait;
  return c;
}

MoveWindowLine MoveWindowLine::from(const LineText& l) {
  return {Text(l[lvX]), Text(l[lvY]), Text(l[lvButton]), Text(l[lvTitle]), Text(l[lvPress]), Text(l[lvDelay])};
}

Columns BranchLine::columns() const {
  Columns c = WindowColumns(keyword);
  c[lvX] = subject;
  c[lvY] = then;
  c[lvButton] = otherwise;
  c[lvDelay] = wait;
  return c;
}

BranchLine BranchLine::from(const LineText& l) {
  return {Text(l[lvKeyBoard]), Text(l[lvX]), Text(l[lvY]), Text(l[lvButton]), Text(l[lvDelay])};
}

Columns RunScriptLine::columns() const {
  Columns c = WindowColumns(kRunScript);
  c[lvX] = path;
  c[lvY] = runs;
  c[lvDelay] = wait;
  return c;
}

RunScriptLine RunScriptLine::from(const LineText& l) { return {Text(l[lvX]), Text(l[lvY]), Text(l[lvDelay])}; }

Columns CopyFileLine::columns() const {
  Columns c = WindowColumns(kCopyFile);
  c[lvX] = source;
  c[lvY] = folder;
  c[lvDelay] = wait;
  return c;
}

CopyFileLine CopyFileLine::from(const LineText& l) { return {Text(l[lvX]), Text(l[lvY]), Text(l[lvDelay])}; }

// ---------------------------------------------------------------- COLOR PIXEL

std::optional<ColourForm> ColourFormOf(const LineText& line) noexcept {
  const std::string_view form = line[lvClass];
  // Exact, case-sensitive match of lvClass; the keyword is not checked here.
  if (form == kColorCondition) return ColourForm::Condition;
  if (form == kColorCompare) return ColourForm::Compare;
  if (form == kColorWait) return ColourForm::Wait;
  return std::nullopt;
}

std::optional<NoAction> NamesNoAction(const LineText& line) noexcept {
  // Click and Send lines are passed before the keyword test, as their lvKeyBoard holds typed keys
  // or nothing rather than a keyword.
  if (line.category() == kCategoryClick || line.category() == kCategorySend) return std::nullopt;
  const std::string_view keyword = line.keyword();
  if (std::find(kKeywords.begin(), kKeywords.end(), keyword) == kKeywords.end()) return NoAction::UnknownKeyword;
  // Example: a Window line with an unlisted keyword gives UnknownKeyword; a COLOR PIXEL line whose
  // lvClass is none of the three forms gives UnknownColourForm.
  if (keyword == kColorPixel && !ColourFormOf(line)) return NoAction::UnknownColourForm;
  return std::nullopt;
}

Columns ColourConditionLine::columns() const {
  Columns c = ColourColumns(kColorCondition);
  c[lvX] = pixel;
  c[lvY] = then;
  c[lvButton] = otherwise;
  c[lvDelay] = wait;
  // The window goes in lvNote, so colour lines carry no free note.
  c[lvNote] = window;
  return c;
}

ColourConditionLine ColourConditionLine::from(const LineText& l) {
  return {Text(l[lvX]), Text(l[lvY]), Text(l[lvButton]), Text(l[lvDelay]), Text(l[lvNote])};
}

Columns ColourCompareLine::columns() const {
  Columns c = ColourColumns(kColorCompare);
  c[lvX] = first;
  c[lvY] = comparison;
  c[lvButton] = second;
  c[lvTitle] = script;
  c[lvDelay] = wait;
  c[lvNote] = windows;
  return c;
}

ColourCompareLine ColourCompareLine::from(const LineText& l) {
  return {Text(l[lvX]), Text(l[lvY]), Text(l[lvButton]), Text(l[lvTitle]), Text(l[lvDelay]), Text(l[lvNote])};
}

Columns ColourWaitLine::columns() const {
  Columns c = ColourColumns(kColorWait);
  c[lvX] = pixel;
  c[lvY] = script;
  c[lvButton] = timeout;
  c[lvDelay] = wait;
  c[lvNote] = window;
  return c;
}

ColourWaitLine ColourWaitLine::from(const LineText& l) {
  return {Text(l[lvX]), Text(l[lvY]), Text(l[lvButton]), Text(l[lvDelay]), Text(l[lvNote])};
}

}  // namespace quenvale::model
