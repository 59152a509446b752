#pragma once

// The action catalogue: every fixed text that gives a script line its meaning.
// Comparisons against these are exact and case-sensitive everywhere.

#include <array>
#include <string_view>

namespace quenvale::model {

// List columns: "STT" (the caption) then the ten text columns.
inline constexpr std::array<std::string_view, 11> kListCaptions = {
    "STT", "Phím", "X", "Y", "Kiểu", "Chờ", "Cửa sổ", "Đè", "Class", "Filter", "Ghi chú"};
inline constexpr std::array<int, 11> kListWidths = {40, 130, 50, 50, 120, 60, 64, 50, 60, 50, 64};
// Column names as the code names them, by text-column index.
inline constexpr std::array<std::string_view, 10> kColumnNames = {
    "lvKeyBoard", "lvX", "lvY", "lvButton", "lvDelay", "lvTitle", "lvPress", "lvClass", "lvFilter", "lvNote"};

// Categories (lvFilter).
inline constexpr std::string_view kCategoryClick = "Click";
inline constexpr std::string_view kCategorySend = "Send";
inline constexpr std::string_view kCategoryWindow = "Window";

// Capture-mode marker in lvTitle of Click and Send lines.
inline constexpr std::string_view kCaptureModeMarker = "Chế độ chiếm chuột";

// Keywords (lvKeyBoard of Window lines), in the order the executor tests them.
inline constexpr std::string_view kCloseWindow = "CLOSE WINDOW";
inline constexpr std::string_view kColorPixel = "COLOR PIXEL";
inline constexpr std::string_view kRunScript = "RUN SCRIPT";
inline constexpr std::string_view kWaitWindow = "WAIT WINDOW";
inline constexpr std::string_view kMoveWindow = "MOVE WINDOW";
inline constexpr std::string_view kActivateWindow = "ACTIVATE WINDOW";
inline constexpr std::string_view kIfExistWindow = "[IF]EXIST WINDOW";
inline constexpr std::string_view kOpenFile = "OPEN FILE";
inline constexpr std::string_view kCopyFile = "COPY FILE";
inline constexpr std::string_view kDeleteFile = "DELETE FILE";
inline constexpr std::string_view kIfExistFile = "[IF]EXIST FILE";
inline constexpr std::string_view kClearClipboard = "CLEAR CLIPBOARD";
inline constexpr std::string_view kPutClipboard = "PUT CLIPBOARD";
inline constexpr std::string_view kPasteFromClipboard = "PASTE FROM CLIPBOARD";
inline constexpr std::string_view kShowMessage = "SHOW MESSAGE";
inline constexpr std::string_view kOpenSite = "OPEN SITE";
inline constexpr std::string_view kShutDown = "SHUT DOWN";

inline constexpr std::array<std::string_view, 17> kKeywords = {
    kCloseWindow, kColorPixel,   kRunScript,       kWaitWindow,     kMoveWindow,           kActivateWindow,
    kIfExistWindow, kOpenFile,   kCopyFile,        kDeleteFile,     kIfExistFile,          kClearClipboard,
    kPutClipboard, kPasteFromClipboard, kShowMessage, kOpenSite,    kShutDown};

// Click types (lvButton of Click lines), in the panel's list order.
inline constexpr std::string_view kClickLeft = "Chuột Trái";
inline constexpr std::string_view kClickRight = "Chuột Phải";
inline constexpr std::string_view kClickLeftDouble = "Chuột Trái 2 Lần";
inline constexpr std::string_view kClickRightDouble = "Chuột Phải 2 Lần";
inline constexpr std::string_view kWheelUp = "Lăn chuột lên";
inline constexpr std::string_view kWheelDown = "Lăn chuột xuống";
inline constexpr std::array<std::string_view, 6> kClickTypes = {kClickLeft,       kClickRight, kClickLeftDouble,
                                                               kClickRightDouble, kWheelUp,    kWheelDown};
// lvButton of Send lines.
inline constexpr std::string_view kKeyboardButton = "Bàn phím";
// Words that make a click type the left button.
inline constexpr std::string_view kLeftWord = "Trái";
inline constexpr std::string_view kLeftWordPlain = "Trai";

// COLOR PIXEL sub-modes (lvClass).
inline constexpr std::string_view kColorCondition = "DK";
inline constexpr std::string_view kColorCompare = "SS";
inline constexpr std::string_view kColorWait = "WAIT";
inline constexpr std::string_view kCompareEqual = "=";
inline constexpr std::string_view kCompareDiffer = "<>";

// SHUT DOWN texts (lvX) and the library flags they map to.
inline constexpr std::string_view kPowerShutDown = "Shut down";
inline constexpr std::string_view kPowerLogOff = "Log off";
inline constexpr std::string_view kPowerRestart = "Restart";
inline constexpr std::string_view kPowerSleep = "Sleep";
inline constexpr int kShutdownFlagLogOff = 0;
inline constexpr int kShutdownFlagShutDown = 1;
inline constexpr int kShutdownFlagRestart = 2;
inline constexpr int kShutdownFlagSleep = 64;

// Maker defaults.
inline constexpr std::string_view kClipboardLineWait = "1";

}  // namespace quenvale::model
