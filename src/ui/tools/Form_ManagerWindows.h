#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPushButton;
class QTabWidget;

namespace quenvale::ui {

struct AppServices;

// "Quản lý chương trình": renames other programs' windows, hides them
// completely and shows them again; the titles of hidden windows are kept in
// HideAndShow.ini so that they can be shown after a restart.
class TForm_ManagerWindow final : public QDialog {
  Q_OBJECT
 public:
  // Sizes of the page control and of the client area, by tab.
  static constexpr int kPageWidths[2] = {290, 569};
  static constexpr int kClientWidths[2] = {291, 570};
  static constexpr int kClientHeight = 330;
  // Titles are read up to this many characters.
  static constexpr int kTitleLimit = 254;

  // Runs FormCreate: the file is the one in `services.configDir` now.
  TForm_ManagerWindow(AppServices& services, QWidget* parent = nullptr);

  const std::string& hiddenFile() const noexcept { return hiddenFile_; }
  bool renaming() const noexcept { return renaming_; }

  void Refresh();
  void sButton1Click();  // "Ẩn =>"
  void sButton2Click();  // "<= Hiện"
  void sListBox3DblClick(QListWidgetItem* item);
  void CommitRename();
  void sPageControl1Change(int index);

  QTabWidget* sPageControl1;
  QWidget* sTabSheet1;
  QWidget* sTabSheet2;
  QListWidget* sListBox1;  // visible windows
  QListWidget* sListBox2;  // hidden windows
  QListWidget* sListBox3;  // windows to rename
  QLineEdit* sEdit1;
  QMenu* PopupMenu1;
  QAction* C1;
  QPushButton* sButton1;
  QPushButton* sButton2;
  QPushButton* sButton3;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void sizeForTab(int index);
  void reportFileError(const std::exception& e);

  AppServices& services_;
  std::string hiddenFile_;
  bool renaming_ = false;
  int renamedIndex_ = -1;
  std::string renamedTitle_;
};

}  // namespace quenvale::ui
