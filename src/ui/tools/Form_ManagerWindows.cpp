/*
 * Dialog with two tabs over the desktop's top-level windows: one renames a window in place, and
 * the other moves windows between a visible list and a hidden list. Refresh rebuilds all three
 * lists from the desktop service and the hidden-titles file, leaving out this program's own
 * visible, titled windows. It runs at creation, on every non-spontaneous show, on a tab change,
 * and from the refresh button and menu. An entry displays a shortened title but keeps the whole
 * title in its user data, which every action uses. Renaming lays a line edit over the
 * double-clicked entry and commits on Enter or a left click on the list.
 */
#include "ui/tools/Form_ManagerWindows.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "config/HiddenWindows.h"
#include "model/Utf8.h"
#include "ui/AppServices.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"

namespace quenvale::ui {
namespace {

namespace form_texts {
constexpr Tr kCaption = TrText("Form_ManagerWindows", "Quản lý chương trình");
constexpr Tr kRenameTab = TrText("Form_ManagerWindows", "Đổi tên cửa sổ");
constexpr Tr kHideShowTab = TrText("Form_ManagerWindows", "Ẩn/Hiện Chương Trình");
constexpr Tr kRefresh = TrText("Form_ManagerWindows", "Làm mới");
constexpr Tr kHide = TrText("Form_ManagerWindows", "Ẩn =>");
constexpr Tr kShow = TrText("Form_ManagerWindows", "<= Hiện");
// Names of the lists for screen readers.
constexpr Tr kVisibleList = TrText("Form_ManagerWindows", "Chương trình đang hiện");
constexpr Tr kHiddenList = TrText("Form_ManagerWindows", "Chương trình đang ẩn");
constexpr Tr kHiddenListFull = TrText("Form_ManagerWindows", "Danh sách chương trình ẩn đã đầy (%1 chương trình).");
}  // namespace form_texts


// An entry shows the title up to the limit and keeps it whole, so that a
// long title still finds its window.
void SetEntry(QListWidgetItem* item, const std::string& title) {
  // Shown text is cut to kTitleLimit characters, and the user role keeps the whole title.
  item->setText(ToQString(utf8::Truncate(title, TForm_ManagerWindow::kTitleLimit)));
  item->setData(Qt::UserRole, ToQString(title));
}

void AddEntry(QListWidget* list, const std::string& title) {
  auto* item = new QListWidgetItem;
  SetEntry(item, title);
  list->addItem(item);
}

// Reads the whole title from the user data, never the shortened text.
std::string TitleOf(const QListWidgetItem* item) { return item->data(Qt::UserRole).toString().toStdString(); }

std::vector<std::string> Titles(const QListWidget* list) {
  std::vector<std::string> titles;
  for (int i = 0; i < list->count(); ++i) titles.push_back(TitleOf(list->item(i)));
  return titles;
}

// The entry the user picked, or nullptr.
QListWidgetItem* Selected(const QListWidget* list) {
  QListWidgetItem* item = list->currentItem();
  // currentItem can stay set after the selection is cleared, so an item counts only when it is
  // also selected.
  return item && item->isSelected() ? item : nullptr;
}

// Takes the entry out and selects none: the list would otherwise pick its
// neighbour, and a second press would hide a window nobody chose.
void Remove(QListWidget* list, QListWidgetItem* item) {
  // Deleting a QListWidgetItem also takes it out of its list.
  delete item;
  list->setCurrentItem(nullptr);
  list->clearSelection();
}

QListWidget* MakeList(const QString& name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setFont(TahomaFont(13, true));
  return list;
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Enter belongs to the rename edit, never to a button of the window.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TForm_ManagerWindow::TForm_ManagerWindow(AppServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
  setObjectName(QStringLiteral("Form_ManagerWindow"));
  setWindowTitle(form_texts::kCaption);
  // Title bar and close button only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  sPageControl1 = new QTabWidget(this);
  sPageControl1->setObjectName(QStringLiteral("sPageControl1"));

  // The pages start without a parent; addTab reparents them to the tab widget.
  sTabSheet1 = new QWidget;
  sTabSheet1->setObjectName(QStringLiteral("sTabSheet1"));
  sListBox3 = MakeList(QStringLiteral("sListBox3"), sTabSheet1);
  // Right-click emits customContextMenuRequested, which pops up PopupMenu1 at the click.
  sListBox3->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* renameLayout = new QVBoxLayout(sTabSheet1);
  renameLayout->setContentsMargins(0, 0, 0, 0);
  renameLayout->addWidget(sListBox3);
  sEdit1 = new QLineEdit(sTabSheet1);
  sEdit1->setObjectName(QStringLiteral("sEdit1"));
  sEdit1->setFont(TahomaFont(13, true));
  // Hidden until an entry is double-clicked.
  sEdit1->hide();
  sListBox3->setAccessibleName(form_texts::kRenameTab);
  sEdit1->setAccessibleName(form_texts::kRenameTab);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  C1 = PopupMenu1->addAction(form_texts::kRefresh);
  C1->setObjectName(QStringLiteral("C1"));

  sTabSheet2 = new QWidget;
  sTabSheet2->setObjectName(QStringLiteral("sTabSheet2"));
  sListBox1 = MakeList(QStringLiteral("sListBox1"), sTabSheet2);
  sListBox2 = MakeList(QStringLiteral("sListBox2"), sTabSheet2);
  sListBox1->setAccessibleName(form_texts::kVisibleList);
  sListBox2->setAccessibleName(form_texts::kHiddenList);
  sButton3 = MakeButton(QStringLiteral("sButton3"), form_texts::kRefresh, sTabSheet2);
  sButton1 = MakeButton(QStringLiteral("sButton1"), form_texts::kHide, sTabSheet2);
  sButton2 = MakeButton(QStringLiteral("sButton2"), form_texts::kShow, sTabSheet2);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(sButton3);
  buttons->addWidget(sButton1);
  buttons->addWidget(sButton2);
  buttons->addStretch(1);
  auto* hideShowLayout = new QHBoxLayout(sTabSheet2);
  hideShowLayout->addWidget(sListBox1, 1);
  hideShowLayout->addLayout(buttons);
  hideShowLayout->addWidget(sListBox2, 1);

  sPageControl1->addTab(sTabSheet1, form_texts::kRenameTab);
  sPageControl1->addTab(sTabSheet2, form_texts::kHideShowTab);

  connect(sButton3, &QPushButton::clicked, this, &TForm_ManagerWindow::Refresh);
  connect(C1, &QAction::triggered, this, &TForm_ManagerWindow::Refresh);
  connect(sButton1, &QPushButton::clicked, this, &TForm_ManagerWindow::sButton1Click);
  connect(sButton2, &QPushButton::clicked, this, &TForm_ManagerWindow::sButton2Click);
  connect(sListBox3, &QListWidget::itemDoubleClicked, this, &TForm_ManagerWindow::sListBox3DblClick);
  connect(sListBox3, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(sListBox3->viewport()->mapToGlobal(at)); });
  connect(sEdit1, &QLineEdit::returnPressed, this, &TForm_ManagerWindow::CommitRename);
  // Escape on the edit is swallowed, and left presses on the list commit a pending rename.
  sEdit1->installEventFilter(this);
  sListBox3->viewport()->installEventFilter(this);

  // Called before the tab-change connection, so setCurrentIndex(0) inside it does not run a second
  // Refresh through sPageControl1Change.
  FormCreate();
  connect(sPageControl1, &QTabWidget::currentChanged, this, &TForm_ManagerWindow::sPageControl1Change);
}

void TForm_ManagerWindow::FormCreate() {
  // The path is fixed here, at construction.
  hiddenFile_ = config::HideAndShowPath(services_.configDir);
  Refresh();
  sPageControl1->setCurrentIndex(0);
  sizeForTab(0);
}

void TForm_ManagerWindow::showEvent(QShowEvent* event) {
  // Windows come and go between two openings.
  if (!event->spontaneous()) Refresh();
  QDialog::showEvent(event);
  if (!event->spontaneous()) CentreOnParent(this);
}

void TForm_ManagerWindow::sizeForTab(int index) {
  // Any index other than 1 uses the first tab's sizes; for example, -1 gives 0.
  const int i = index == 1 ? 1 : 0;
  // The page control is placed by hand, and the dialog is fixed 1 px wider than it.
  sPageControl1->setGeometry(0, 0, Scaled(kPageWidths[i]), Scaled(kClientHeight));
  setFixedSize(Scaled(kClientWidths[i]), Scaled(kClientHeight));
}

void TForm_ManagerWindow::sPageControl1Change(int index) {
  sizeForTab(index);
  Refresh();
}

void TForm_ManagerWindow::Refresh() {
  sListBox1->clear();
  sListBox2->clear();
  sListBox3->clear();
  // The manager's own window and the program's other shown windows are left
  // out: the main window, once hidden, could not open the manager again to
  // be shown.
  std::vector<std::string> own{windowTitle().toStdString()};
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    // Only visible top-level widgets with a title are added to the own titles.
    if (widget->isVisible() && !widget->windowTitle().isEmpty()) own.push_back(widget->windowTitle().toStdString());
  }
  for (const platform::WindowInfo& window : services_.desktop.topLevelWindows()) {
    if (!window.visible || window.title.empty()) continue;
    // A window is skipped when its title, cut to kTitleLimit, equals an own title. Every other
    // window goes to both the visible list and the rename list.
    if (std::ranges::find(own, utf8::Truncate(window.title, kTitleLimit)) != own.end()) continue;
    AddEntry(sListBox1, window.title);
    AddEntry(sListBox3, window.title);
  }
  // A failed read is told in a box and leaves the hidden list empty, while the visible lists stay
  // filled.
  try {
    for (const std::string& title : config::ReadHiddenTitles(hiddenFile_)) AddEntry(sListBox2, title);
  } catch (const std::exception& e) {
    reportFileError(e);
  }
}

void TForm_ManagerWindow::sButton1Click() {
  QListWidgetItem* item = Selected(sListBox1);
  if (!item) return;
  // The limit is checked against the hidden list's entries, not against the file.
  if (static_cast<std::size_t>(sListBox2->count()) >= config::kMaxHiddenTitles) {
    services_.prompts.inform(this, texts::kInfoCaption,
                             form_texts::kHiddenListFull.arg(static_cast<int>(config::kMaxHiddenTitles)));
    return;
  }
  const std::string title = TitleOf(item);
  std::vector<std::string> hidden = Titles(sListBox2);
  hidden.push_back(title);
  // The title is stored before the window goes: a window hidden without a
  // trace could never be shown again.
  try {
    config::AddHiddenTitle(hiddenFile_, hidden.size(), title, hidden);
  } catch (const std::exception& e) {
    reportFileError(e);
    // On a write error the window is not hidden and both lists stay as they were.
    return;
  }
  // When no window has that title now, the title still moves to the hidden list and stays stored.
  if (const platform::WindowId window = services_.desktop.findWindowByTitle(title)) {
    services_.desktop.hideWindow(window);
  }
  AddEntry(sListBox2, title);
  Remove(sListBox1, item);
}

void TForm_ManagerWindow::sButton2Click() {
  QListWidgetItem* item = Selected(sListBox2);
  if (!item) return;
  const std::string title = TitleOf(item);
  // The window is shown by its whole title before the lists change, and the entry moves back
  // whatever this call does.
  services_.library.AU3_WinSetState(title, "", 1);
  AddEntry(sListBox1, title);
  Remove(sListBox2, item);
  try {
    // The file is rewritten from the remaining hidden entries, which drops the title just shown.
    config::RewriteHiddenTitles(hiddenFile_, Titles(sListBox2));
  } catch (const std::exception& e) {
    reportFileError(e);
  }
  // Rebuilds every list from the desktop and the file, which replaces the entry added above.
  Refresh();
}

void TForm_ManagerWindow::sListBox3DblClick(QListWidgetItem* item) {
  if (!item) return;
  renaming_ = true;
  // The row and the old title are kept; the old title finds the window at commit, after the
  // entry's text has changed.
  renamedIndex_ = sListBox3->row(item);
  renamedTitle_ = TitleOf(item);
  const QRect entry = sListBox3->visualItemRect(item);
  // The edit is laid over the entry's rectangle, 2 px in and 4 px taller.
  sEdit1->setGeometry(entry.x() + 2, entry.y() + 2, entry.width() + 1, entry.height() + 4);
  sEdit1->setText(ToQString(renamedTitle_));
  sEdit1->show();
  sEdit1->raise();
  sEdit1->setFocus();
  sEdit1->selectAll();
}

void TForm_ManagerWindow::CommitRename() {
  // Enter and a list click can both arrive, and only the first does the work.
  if (!renaming_) return;
  renaming_ = false;
  const std::string title = sEdit1->text().toStdString();
  // The entry at the saved row takes the new title, shown cut to the limit.
  if (QListWidgetItem* item = sListBox3->item(renamedIndex_)) SetEntry(item, title);
  sEdit1->hide();
  // The window is looked up by its old whole title; when none is found, only the entry changes.
  if (const platform::WindowId window = services_.desktop.findWindowByTitle(renamedTitle_)) {
    services_.desktop.setTitle(window, title);
  }
}

bool TForm_ManagerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sEdit1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    return true;  // the edit stays open until Enter or a click on the list
  }
  // The press is not consumed, so after the commit the list still handles the click.
  if (watched == sListBox3->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    CommitRename();
  }
  return QDialog::eventFilter(watched, event);
}

void TForm_ManagerWindow::reportFileError(const std::exception& e) {
  // File errors are shown under the program's title with the exception's text.
  services_.prompts.inform(this, texts::kProgramTitle, QString::fromUtf8(e.what()));
}

}  // namespace quenvale::ui
