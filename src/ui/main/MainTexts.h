/*
 * Holds the main window's visible strings as constants in a header. The TrText ones carry the
 * "MainWindow" context and can be translated. The QStringLiteral ones are shown exactly as
 * written: the caption, the modified mark, the "Handle" and "ClassName" status labels, and the F5
 * and F6 key names. Each constant is inline, so every file that includes the header shares one
 * object per name. The menu and status-bar code pass Tr values straight to Qt wherever a QString
 * is wanted, so callers do no conversion. The groups follow the window's parts: run messages,
 * status bar, main menu, tool bar, list and tab pop-ups, and the action panel.
 */
#pragma once

#include <QString>

#include "ui/Tr.h"

// Every text the main window shows.
namespace quenvale::ui::main_texts {

// The preprocessor joins QUENVALE_VERSION into the literal, so it must expand to a string literal.
// The caption is therefore fixed at build time and is not translated.
inline const QString kCaption = QStringLiteral("Quenvale " QUENVALE_VERSION);
// The trailing space belongs to the text, so whatever is joined after the prefix stays apart from
// it.
inline constexpr Tr kTabPrefix = TrText("MainWindow", "Kịch bản ");
// The leading space keeps the mark apart from the text it is appended to. It is plain text and is
// never translated.
inline const QString kModifiedMark = QStringLiteral(" *");
// This is the question text only; the buttons offered with it come from whoever shows it.
inline constexpr Tr kAskSave = TrText("MainWindow", "Bạn có muốn lưu kịch bản lại không ?");
// The count inside this message is literal text; a translation has to keep it in step with the
// limit the window enforces.
inline constexpr Tr kTooManyTabs = TrText("MainWindow", "Không thể mở thêm kịch bản: đã có 101 kịch bản đang mở.");
// %1 is a placeholder for the caller to fill, so any translation must keep it.
inline constexpr Tr kRunFailed = TrText("MainWindow", "Lỗi ở dòng %1");
// The interval field of the repeat dialog ("Thời gian lặp") holds no number.
inline constexpr Tr kIntervalFailed = TrText("MainWindow", "Lỗi ở thời gian lặp: %1");
// Unlike kRunFailed, this message has no placeholder.
inline constexpr Tr kRunFinished = TrText("MainWindow", "Đã chạy xong kịch bản");
// The desktop gives no global hot keys (%1 says why); %2 is the Play key.
inline constexpr Tr kLocalHotKeys =
    TrText("MainWindow", "Phím nóng chỉ có tác dụng khi cửa sổ này đang được chọn (%2: Chạy). %1");

// Status bar.
inline constexpr Tr kStatus0 = TrText("MainWindow", "Auto không hoạt động");
// kStatus1 and kStatus2 are the untranslated first texts of status panels 1 and 2; see
// setupStatusBar's initial array.
inline const QString kStatus1 = QStringLiteral("Handle");
inline const QString kStatus2 = QStringLiteral("ClassName");
// This goes through translation even though it is already English.
inline constexpr Tr kStatus3 = TrText("MainWindow", "Developed by Varnok");

// Main menu.
inline constexpr Tr kMenuProgram = TrText("MainWindow", "Chương trình");
// The keyboard shortcuts for these items are set in MainWindowUi::setupMenus, not here.
inline constexpr Tr kNewScript = TrText("MainWindow", "Tạo kịch bản mới");
inline constexpr Tr kOpenScript = TrText("MainWindow", "Mở kịch bản");
inline constexpr Tr kSaveScript = TrText("MainWindow", "Lưu kịch bản");
inline constexpr Tr kSaveScriptAs = TrText("MainWindow", "Lưu kịch bản tại ...");
inline constexpr Tr kRecent = TrText("MainWindow", "Gần đây");
// This is the only item under the recent submenu until RecentMenu::rebuild clears the submenu and
// fills it from config.ini.
inline constexpr Tr kNoRecent = TrText("MainWindow", "0. No files");
inline constexpr Tr kExit = TrText("MainWindow", "Thoát");
inline constexpr Tr kMenuTools = TrText("MainWindow", "Tiện ích");
inline constexpr Tr kRecorder = TrText("MainWindow", "Ghi lại hành động chuột");
inline constexpr Tr kManager = TrText("MainWindow", "Quản lý chương trình");
inline constexpr Tr kSettings = TrText("MainWindow", "Cài đặt");
inline constexpr Tr kMenuScript = TrText("MainWindow", "Kịch bản");
inline constexpr Tr kPlayScript = TrText("MainWindow", "Chạy kịch bản");
inline constexpr Tr kStopScript = TrText("MainWindow", "Dừng kịch bản");
inline constexpr Tr kRepeat = TrText("MainWindow", "Lặp lại");
inline constexpr Tr kInsertMore = TrText("MainWindow", "Chèn thêm");
inline constexpr Tr kMenuHelp = TrText("MainWindow", "Trợ giúp");
// The trailing space, like the ones in kBtnOpen and kPaste, is part of the text as shown.
inline constexpr Tr kManual = TrText("MainWindow", "Hướng dẫn sử dụng ");
inline constexpr Tr kAbout = TrText("MainWindow", "Thông tin");
// Key names kept as plain strings. They are not translated, because they name keys.
inline const QString kDefaultPlayKey = QStringLiteral("F5");
inline const QString kDefaultStopKey = QStringLiteral("F6");

// Tool bar.
inline constexpr Tr kBtnNew = TrText("MainWindow", "Tạo mới");
inline constexpr Tr kBtnOpen = TrText("MainWindow", "Mở ");
inline constexpr Tr kBtnSave = TrText("MainWindow", "Lưu");
// Same text as kBtnSave, but a separate entry for the save button's mode menu, so a translation
// can word the two differently. kRunSelected and kPlaySelected are paired the same way.
inline constexpr Tr kSaveModeSave = TrText("MainWindow", "Lưu");
inline constexpr Tr kSaveModeSaveAs = TrText("MainWindow", "Lưu tại ...");
inline constexpr Tr kBtnPlay = TrText("MainWindow", "Chạy");
inline constexpr Tr kPlayAll = TrText("MainWindow", "Chạy toàn bộ kịch bản");
inline constexpr Tr kPlaySelected = TrText("MainWindow", "Chạy các dòng đã chọn");
inline constexpr Tr kBtnStop = TrText("MainWindow", "Dừng");
inline constexpr Tr kBtnRepeat = TrText("MainWindow", "Lặp lại");
inline constexpr Tr kBtnInsert = TrText("MainWindow", "Chèn");
// kBtnRecord is English like kStatus3 and still passes through translation.
inline constexpr Tr kBtnRecord = TrText("MainWindow", "Recorder");
inline constexpr Tr kBtnSetting = TrText("MainWindow", "Cài đặt");

// Pop-up menu of the script lists.
inline constexpr Tr kEdit = TrText("MainWindow", "Sửa");
// These are the texts of PopupMenu1; their shortcuts are given in MainWindowUi::setupListMenus.
inline constexpr Tr kSelectAll = TrText("MainWindow", "Chọn hết");
inline constexpr Tr kCopy = TrText("MainWindow", "Sao chép");
inline constexpr Tr kCut = TrText("MainWindow", "Cắt");
inline constexpr Tr kPaste = TrText("MainWindow", "Dán ");
inline constexpr Tr kDelete = TrText("MainWindow", "Xóa");
inline constexpr Tr kRunSelected = TrText("MainWindow", "Chạy các dòng đã chọn");
inline constexpr Tr kMoveUp = TrText("MainWindow", "Lên một dòng");
inline constexpr Tr kMoveDown = TrText("MainWindow", "Xuống một dòng");
// Pop-up menu of the tab strip.
inline constexpr Tr kCloseTab = TrText("MainWindow", "Đóng");

// Action panel sections and their buttons.
inline constexpr Tr kSectionClickSend = TrText("MainWindow", "Click và Send");
// These four section titles follow the PanelSection values Window, File, Clipboard and Other, in
// that order.
inline constexpr Tr kSectionWindow = TrText("MainWindow", "Cửa sổ");
inline constexpr Tr kSectionFile = TrText("MainWindow", "Tập tin");
inline constexpr Tr kSectionClipboard = TrText("MainWindow", "ClipBoard");
inline constexpr Tr kSectionOther = TrText("MainWindow", "Khác");
// Each panel caption is reached through a pointer in PanelAction::caption. Inline constexpr
// storage keeps that pointer valid for the whole run.
inline constexpr Tr kPanelCloseWindow = TrText("MainWindow", "Đóng cửa sổ");
inline constexpr Tr kPanelWaitWindow = TrText("MainWindow", "Đợi chương trình mở");
inline constexpr Tr kPanelMoveWindow = TrText("MainWindow", "Di chuyển/Thay đổi kích thước");
inline constexpr Tr kPanelActivateWindow = TrText("MainWindow", "Hiện cửa sổ lên trên");
// "[DK]" begins the captions of exactly two buttons, kPanelIfWindowExist and kPanelIfFileExist:
// the two existence tests.
inline constexpr Tr kPanelIfWindowExist = TrText("MainWindow", "[DK] Nếu cửa sổ tồn tại");
inline constexpr Tr kPanelOpenFile = TrText("MainWindow", "Mở một tập tin");
inline constexpr Tr kPanelCopyFile = TrText("MainWindow", "Sao chép tập tin");
inline constexpr Tr kPanelDelFile = TrText("MainWindow", "Xóa tập tin");
inline constexpr Tr kPanelIfFileExist = TrText("MainWindow", "[DK] Nếu tập tin tồn tại");
inline constexpr Tr kPanelClearClipboard = TrText("MainWindow", "Xóa bộ nhớ ClipBoard");
inline constexpr Tr kPanelPasteClipboard = TrText("MainWindow", "Dán từ ClipBoard");
inline constexpr Tr kPanelAddText2Clip = TrText("MainWindow", "Thêm văn bản vào ClipBoard");
inline constexpr Tr kPanelRunScript = TrText("MainWindow", "Chạy thêm kịch bản");
inline constexpr Tr kPanelColor = TrText("MainWindow", "Mã màu");
inline constexpr Tr kPanelShowMsg = TrText("MainWindow", "Hiện một thông báo");
inline constexpr Tr kPanelOpenSite = TrText("MainWindow", "Mở một trang web");
// Last row of the Other section, matching the order of the table in PanelActions.cpp.
inline constexpr Tr kPanelShutDown = TrText("MainWindow", "Tắt máy tính");

}  // namespace quenvale::ui::main_texts
