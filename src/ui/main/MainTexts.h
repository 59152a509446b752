#pragma once

#include <QString>

// Every text the main window shows.
namespace quenvale::ui::main_texts {

inline const QString kCaption = QStringLiteral("Quenvale " QUENVALE_VERSION);
inline const QString kTabPrefix = QStringLiteral("Kịch bản ");
inline const QString kModifiedMark = QStringLiteral(" *");
inline const QString kAskSave = QStringLiteral("Bạn có muốn lưu kịch bản lại không ?");
inline const QString kTooManyTabs = QStringLiteral("Không thể mở thêm kịch bản: đã có 101 kịch bản đang mở.");
inline const QString kRunFailed = QStringLiteral("Lỗi ở dòng %1");
// The interval field of the repeat dialog ("Thời gian lặp") holds no number.
inline const QString kIntervalFailed = QStringLiteral("Lỗi ở thời gian lặp: %1");
inline const QString kRunFinished = QStringLiteral("Đã chạy xong kịch bản");

// Status bar.
inline const QString kStatus0 = QStringLiteral("Auto không hoạt động");
inline const QString kStatus1 = QStringLiteral("Handle");
inline const QString kStatus2 = QStringLiteral("ClassName");
inline const QString kStatus3 = QStringLiteral("Developed by Varnok");

// Main menu.
inline const QString kMenuProgram = QStringLiteral("Chương trình");
inline const QString kNewScript = QStringLiteral("Tạo kịch bản mới");
inline const QString kOpenScript = QStringLiteral("Mở kịch bản");
inline const QString kSaveScript = QStringLiteral("Lưu kịch bản");
inline const QString kSaveScriptAs = QStringLiteral("Lưu kịch bản tại ...");
inline const QString kRecent = QStringLiteral("Gần đây");
inline const QString kNoRecent = QStringLiteral("0. No files");
inline const QString kExit = QStringLiteral("Thoát");
inline const QString kMenuTools = QStringLiteral("Tiện ích");
inline const QString kRecorder = QStringLiteral("Ghi lại hành động chuột");
inline const QString kManager = QStringLiteral("Quản lý chương trình");
inline const QString kSettings = QStringLiteral("Cài đặt");
inline const QString kMenuScript = QStringLiteral("Kịch bản");
inline const QString kPlayScript = QStringLiteral("Chạy kịch bản");
inline const QString kStopScript = QStringLiteral("Dừng kịch bản");
inline const QString kRepeat = QStringLiteral("Lặp lại");
inline const QString kInsertMore = QStringLiteral("Chèn thêm");
inline const QString kMenuHelp = QStringLiteral("Trợ giúp");
inline const QString kManual = QStringLiteral("Hướng dẫn sử dụng ");
inline const QString kAbout = QStringLiteral("Thông tin");
inline const QString kDefaultPlayKey = QStringLiteral("F5");
inline const QString kDefaultStopKey = QStringLiteral("F6");

// Tool bar.
inline const QString kBtnNew = QStringLiteral("Tạo mới");
inline const QString kBtnOpen = QStringLiteral("Mở ");
inline const QString kBtnSave = QStringLiteral("Lưu");
inline const QString kSaveModeSave = QStringLiteral("Lưu");
inline const QString kSaveModeSaveAs = QStringLiteral("Lưu tại ...");
inline const QString kBtnPlay = QStringLiteral("Chạy");
inline const QString kPlayAll = QStringLiteral("Chạy toàn bộ kịch bản");
inline const QString kPlaySelected = QStringLiteral("Chạy các dòng đã chọn");
inline const QString kBtnStop = QStringLiteral("Dừng");
inline const QString kBtnRepeat = QStringLiteral("Lặp lại");
inline const QString kBtnInsert = QStringLiteral("Chèn");
inline const QString kBtnRecord = QStringLiteral("Recorder");
inline const QString kBtnSetting = QStringLiteral("Cài đặt");

// Pop-up menu of the script lists.
inline const QString kEdit = QStringLiteral("Sửa");
inline const QString kSelectAll = QStringLiteral("Chọn hết");
inline const QString kCopy = QStringLiteral("Sao chép");
inline const QString kCut = QStringLiteral("Cắt");
inline const QString kPaste = QStringLiteral("Dán ");
inline const QString kDelete = QStringLiteral("Xóa");
inline const QString kRunSelected = QStringLiteral("Chạy các dòng đã chọn");
inline const QString kMoveUp = QStringLiteral("Lên một dòng");
inline const QString kMoveDown = QStringLiteral("Xuống một dòng");
// Pop-up menu of the tab strip.
inline const QString kCloseTab = QStringLiteral("Đóng");

// Action panel sections and their buttons.
inline const QString kSectionClickSend = QStringLiteral("Click và Send");
inline const QString kSectionWindow = QStringLiteral("Cửa sổ");
inline const QString kSectionFile = QStringLiteral("Tập tin");
inline const QString kSectionClipboard = QStringLiteral("ClipBoard");
inline const QString kSectionOther = QStringLiteral("Khác");
inline const QString kPanelCloseWindow = QStringLiteral("Đóng cửa sổ");
inline const QString kPanelWaitWindow = QStringLiteral("Đợi chương trình mở");
inline const QString kPanelMoveWindow = QStringLiteral("Di chuyển/Thay đổi kích thước");
inline const QString kPanelActivateWindow = QStringLiteral("Hiện cửa sổ lên trên");
inline const QString kPanelIfWindowExist = QStringLiteral("[DK] Nếu cửa sổ tồn tại");
inline const QString kPanelOpenFile = QStringLiteral("Mở một tập tin");
inline const QString kPanelCopyFile = QStringLiteral("Sao chép tập tin");
inline const QString kPanelDelFile = QStringLiteral("Xóa tập tin");
inline const QString kPanelIfFileExist = QStringLiteral("[DK] Nếu tập tin tồn tại");
inline const QString kPanelClearClipboard = QStringLiteral("Xóa bộ nhớ ClipBoard");
inline const QString kPanelPasteClipboard = QStringLiteral("Dán từ ClipBoard");
inline const QString kPanelAddText2Clip = QStringLiteral("Thêm văn bản vào ClipBoard");
inline const QString kPanelRunScript = QStringLiteral("Chạy thêm kịch bản");
inline const QString kPanelColor = QStringLiteral("Mã màu");
inline const QString kPanelShowMsg = QStringLiteral("Hiện một thông báo");
inline const QString kPanelOpenSite = QStringLiteral("Mở một trang web");
inline const QString kPanelShutDown = QStringLiteral("Tắt máy tính");

}  // namespace quenvale::ui::main_texts
