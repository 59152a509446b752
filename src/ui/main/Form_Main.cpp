#include "ui/main/Form_Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "config/ConfigFolder.h"
#include "config/RecentFiles.h"
#include "config/Settings.h"
#include "model/Catalogue.h"
#include "model/Error.h"
#include "model/ScriptFile.h"
#include "run/ActionExecutor.h"
#include "ui/GuiMessageService.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/QtUiBridge.h"
#include "ui/Texts.h"
#include "ui/UpdateCheck.h"
#include "ui/main/MainTexts.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptView.h"
#include "ui/main/TabRuns.h"
#include "ui/tools/Form_Repeats.h"

namespace quenvale::ui {

namespace T = main_texts;

namespace {

constexpr int kClientWidth = 903;
constexpr int kClientHeight = 539;
constexpr int kMinWidth = 760;
constexpr int kMinHeight = 400;
constexpr int kToolBarHeight = 61;
constexpr int kToolButtonWidth = 73;
constexpr int kPanelWidth = 262;
constexpr int kPanelButtonWidth = 245;
constexpr int kPanelButtonHeight = 30;
constexpr int kClickSendHeight = 257;

std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Tab and menu texts take "&" as a mnemonic mark; a caption shows it as typed.
QString EscapeMnemonic(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
QString UnescapeMnemonic(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }

// Identifies one state of config.ini: the recent menu is rebuilt only when it changed.
std::string FileStamp(const std::string& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  return std::to_string(time.time_since_epoch().count()) + ":" + std::to_string(size);
}

QString FailureText(const run::RunFailure& failure) {
  if (failure.inInterval) return T::kIntervalFailed.arg(ToQString(failure.reason));
  return T::kRunFailed.arg(ToQString(failure.describe()));
}

// A red dot: the recorder's picture.
QIcon RecordIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xd0, 0x20, 0x20));
  painter.setPen(QPen(QColor(0x70, 0x10, 0x10), 2));
  painter.drawEllipse(QRectF(5, 5, 22, 22));
  return QIcon(pixmap);
}

// A grey gear: the settings' picture, drawn at the size of the other pictures.
QIcon GearIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(16, 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x55, 0x60, 0x6e));
  for (int i = 0; i < 8; ++i) {
    painter.drawRoundedRect(QRectF(-3, -14, 6, 8), 1, 1);
    painter.rotate(45);
  }
  painter.drawEllipse(QPointF(0, 0), 10, 10);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(0, 0), 4, 4);
  return QIcon(pixmap);
}

// The five sections of the action panel and their buttons (object name, caption).
struct PanelButton {
  const char* name;
  const char* caption;
};
struct PanelSection {
  const char* name;
  const QString* caption;
  std::vector<PanelButton> buttons;
};

const std::vector<PanelSection>& PanelSections() {
  static const std::vector<PanelSection> sections = {
      {"CategoryPanel2",
       &T::kSectionWindow,
       {{"btnCloseWindow", "Đóng cửa sổ"},
        {"btnWaitWindow", "Đợi chương trình mở"},
        {"btnMoveWindow", "Di chuyển/Thay đổi kích thước"},
        {"btnActivateWindow", "Hiện cửa sổ lên trên"},
        {"btnIfWindowExist", "[DK] Nếu cửa sổ tồn tại"}}},
      {"CategoryPanel3",
       &T::kSectionFile,
       {{"btnOpenFile", "Mở một tập tin"},
        {"btnCopyFile", "Sao chép tập tin"},
        {"btnDelFile", "Xóa tập tin"},
        {"btnIfFileExist", "[DK] Nếu tập tin tồn tại"}}},
      {"CategoryPanel4",
       &T::kSectionClipboard,
       {{"btnClearClipboard", "Xóa bộ nhớ ClipBoard"},
        {"btnPasteClipboard", "Dán từ ClipBoard"},
        {"btnAddText2Clip", "Thêm văn bản vào ClipBoard"}}},
      {"CategoryPanel5",
       &T::kSectionOther,
       {{"btnRunScript", "Chạy thêm kịch bản"},
        {"btnColor", "Mã màu"},
        {"btnShowMsg", "Hiện một thông báo"},
        {"btnOpenSite", "Mở một trang web"},
        {"btnShutDown", "Tắt máy tính"}}},
  };
  return sections;
}

// One collapsible section: a header that folds its body.
QWidget* MakeSection(const QString& name, const QString& caption, QWidget* body, bool expanded, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(name);
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QToolButton(section);
  header->setObjectName(name + QStringLiteral("Header"));
  header->setText(caption);
  header->setCheckable(true);
  header->setChecked(expanded);
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header->setFont(TahomaFont(12, true));
  header->setAutoRaise(true);
  layout->addWidget(header);
  layout->addWidget(body);
  body->setVisible(expanded);
  QObject::connect(header, &QToolButton::toggled, section, [header, body](bool on) {
    header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    body->setVisible(on);
  });
  return section;
}

}  // namespace

TMain_Form::TMain_Form(AppServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      bridge_(std::make_unique<QtUiBridge>()),
      messages_(std::make_unique<GuiMessageService>(*bridge_, services.prompts, this)) {
  setObjectName(QStringLiteral("Main_Form"));
  setWindowTitle(T::kCaption);
  setFont(TahomaFont(11, false));
  executor_ = std::make_unique<run::ActionExecutor>(run::Services{services_.library, services_.desktop,
                                                                   services_.clock, services_.files,
                                                                   services_.shell, *messages_});
  runs_ = new TabRuns(*executor_, *bridge_, this);
  runs_->setCallbacks([this](const QString& text) { setStatusText(0, text); },
                      [this](run::RunEnd end, const run::RunFailure* failure) {
                        runEnded(static_cast<int>(end), failure ? FailureText(*failure) : QString());
                      });
  Form_Repeat = new TForm_Repeat(services_.prompts, this);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setDocumentMode(false);
  PageControl1->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);

  buildActionPanel();
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Central"));
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(CategoryPanelGroup1);
  row->addWidget(PageControl1, 1);
  setCentralWidget(central);

  buildMenus();
  buildToolBar();
  buildStatusBar();
  buildListMenu();

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setFont(TahomaFont(13, false));
  Edit1->hide();
  Edit1->installEventFilter(this);

  connect(PageControl1->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // "Đóng" acts on the tab the menu was opened on.
    menuTab_ = PageControl1->tabBar()->tabAt(pos);
    pmTab->popup(PageControl1->tabBar()->mapToGlobal(pos));
  });
  // The editor belongs to the line it was opened on: it ends before another tab shows.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { finishCellEdit(); });

  resize(kClientWidth, kClientHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }

  // Start-up, in order.
  checkForUpdate();
  btnInsert->setChecked(true);
  CategoryPanelGroup1->setVisible(true);
  NewScriptTab(T::kTabPrefix);
  setAcceptDrops(true);
}

TMain_Form::~TMain_Form() {
  // Runs end before the executor, the bridge and the message box they use.
  delete runs_;
  runs_ = nullptr;
}

// Asynchronous: the window never waits for the answer.
void TMain_Form::checkForUpdate() {
  StartUpdateCheck(this, config::ReadAddresses(services_.configDir), services_.prompts, services_.shell);
}

// ---------------------------------------------------------------- building

void TMain_Form::buildMenus() {
  auto action = [this](QMenu* menu, const char* name, const QString& text, QKeySequence keys,
                       std::function<void()> handler) {
    auto* act = menu->addAction(text);
    act->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
      act->setShortcut(keys);
      act->setShortcutContext(Qt::WindowShortcut);
    }
    connect(act, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return act;
  };

  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* program = bar->addMenu(T::kMenuProgram);
  program->setObjectName(QStringLiteral("mniProgram"));
  mniNew = action(program, "mniNew", T::kNewScript, QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewClick(); });
  program->addSeparator();
  mniOpen = action(program, "mniOpen", T::kOpenScript, QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenClick(); });
  mniSave = action(program, "mniSave", T::kSaveScript, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveClick(); });
  mniSaveAs = action(program, "mniSaveAs", T::kSaveScriptAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                     [this] { SaveClick(); });
  mniRecent = program->addMenu(T::kRecent);
  mniRecent->setObjectName(QStringLiteral("mniRecent"));
  mniRecent->addAction(T::kNoRecent)->setObjectName(QStringLiteral("mniNoRecent"));
  program->addSeparator();
  mniExit = action(program, "mniExit", T::kExit, {}, [this] { close(); });

  QMenu* tools = bar->addMenu(T::kMenuTools);
  tools->setObjectName(QStringLiteral("mniTools"));
  mniRecorder = action(tools, "mniRecorder", T::kRecorder, QKeySequence(Qt::CTRL | Qt::Key_R),
                       [this] { runTool(ToolCommand::Recorder); });
  mniManager = action(tools, "mniManager", T::kManager, QKeySequence(Qt::CTRL | Qt::Key_M),
                      [this] { runTool(ToolCommand::ProgramManager); });
  tools->addSeparator();
  mniSetting = action(tools, "mniSetting", T::kSettings, {}, [this] { runTool(ToolCommand::Settings); });

  QMenu* script = bar->addMenu(T::kMenuScript);
  script->setObjectName(QStringLiteral("mniScript"));
  // The play and stop keys are global hot keys: the menu only shows them.
  mniPlay = action(script, "mniPlay", T::kPlayScript, {}, [this] { btnPlayClick(); });
  mniStop = action(script, "mniStop", T::kStopScript, {}, [this] { btnStopClick(); });
  script->addSeparator();
  mniRepeat = action(script, "mniRepeat", T::kRepeat, QKeySequence(Qt::CTRL | Qt::Key_L),
                     [this] { showRepeatDialog(); });
  script->addSeparator();
  mniInsert = action(script, "mniInsert", T::kInsertMore, {}, [this] { btnInsert->click(); });

  QMenu* help = bar->addMenu(T::kMenuHelp);
  help->setObjectName(QStringLiteral("mniHelp"));
  mniManual = action(help, "mniManual", T::kManual, {}, [this] { runTool(ToolCommand::Manual); });
  mniAbout = action(help, "mniAbout", T::kAbout, {}, [this] { runTool(ToolCommand::About); });

  setShortcutTexts(T::kDefaultPlayKey, T::kDefaultStopKey);
}

void TMain_Form::buildToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar1->setIconSize(QSize(24, 24));
  ToolBar1->setFixedHeight(kToolBarHeight + 4);
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, ToolBar1);

  const QFont font = TahomaFont(13, true);
  auto button = [&](const char* name, const QString& caption, const QIcon& icon) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(font);
    b->setAutoRaise(true);
    b->setFixedSize(kToolButtonWidth, kToolBarHeight);
    ToolBar1->addWidget(b);
    return b;
  };
  QStyle* st = style();
  btnNew = button("btnNew", T::kBtnNew, st->standardIcon(QStyle::SP_FileIcon));
  btnOpen = button("btnOpen", T::kBtnOpen, st->standardIcon(QStyle::SP_DialogOpenButton));
  btnSave = button("btnSave", T::kBtnSave, st->standardIcon(QStyle::SP_DialogSaveButton));
  ToolBar1->addSeparator();
  btnPlay = button("btnPlay", T::kBtnPlay, st->standardIcon(QStyle::SP_MediaPlay));
  btnStop = button("btnStop", T::kBtnStop, st->standardIcon(QStyle::SP_MediaStop));
  btnRepeat = button("btnRepeat", T::kBtnRepeat, st->standardIcon(QStyle::SP_BrowserReload));
  ToolBar1->addSeparator();
  btnInsert = button("btnInsert", T::kBtnInsert, st->standardIcon(QStyle::SP_FileDialogListView));
  btnRecord = button("btnRecord", T::kBtnRecord, RecordIcon());
  btnSetting = button("btnSetting", T::kBtnSetting, GearIcon());

  PopupMenu_Save = new QMenu(btnSave);
  PopupMenu_Save->setObjectName(QStringLiteral("PopupMenu_Save"));
  auto* saveModes = new QActionGroup(PopupMenu_Save);
  mniSaveMode = PopupMenu_Save->addAction(T::kSaveModeSave);
  mniSaveMode->setObjectName(QStringLiteral("mniSaveMode"));
  mniSaveAsMode = PopupMenu_Save->addAction(T::kSaveModeSaveAs);
  mniSaveAsMode->setObjectName(QStringLiteral("mniSaveAsMode"));
  for (QAction* a : {mniSaveMode, mniSaveAsMode}) {
    a->setCheckable(true);
    saveModes->addAction(a);
  }
  mniSaveMode->setChecked(true);
  btnSave->setMenu(PopupMenu_Save);
  btnSave->setPopupMode(QToolButton::MenuButtonPopup);

  PopupMenu_Play = new QMenu(btnPlay);
  PopupMenu_Play->setObjectName(QStringLiteral("PopupMenu_Play"));
  auto* playModes = new QActionGroup(PopupMenu_Play);
  mniPlayAll = PopupMenu_Play->addAction(T::kPlayAll);
  mniPlayAll->setObjectName(QStringLiteral("mniPlayAll"));
  mniPlaySelected = PopupMenu_Play->addAction(T::kPlaySelected);
  mniPlaySelected->setObjectName(QStringLiteral("mniPlaySelected"));
  for (QAction* a : {mniPlayAll, mniPlaySelected}) {
    a->setCheckable(true);
    playModes->addAction(a);
  }
  mniPlayAll->setChecked(true);
  btnPlay->setMenu(PopupMenu_Play);
  btnPlay->setPopupMode(QToolButton::MenuButtonPopup);

  btnStop->setEnabled(false);
  btnInsert->setCheckable(true);

  connect(btnNew, &QToolButton::clicked, this, [this] { NewClick(); });
  connect(btnOpen, &QToolButton::clicked, this, [this] { OpenClick(); });
  connect(btnSave, &QToolButton::clicked, this, [this] { SaveClick(); });
  connect(btnPlay, &QToolButton::clicked, this, [this] { btnPlayClick(); });
  connect(btnStop, &QToolButton::clicked, this, [this] { btnStopClick(); });
  connect(btnRepeat, &QToolButton::clicked, this, [this] { showRepeatDialog(); });
  connect(btnInsert, &QToolButton::toggled, this, [this](bool on) { CategoryPanelGroup1->setVisible(on); });
  connect(btnRecord, &QToolButton::clicked, this, [this] { runTool(ToolCommand::Recorder); });
  connect(btnSetting, &QToolButton::clicked, this, [this] { runTool(ToolCommand::Settings); });
}

void TMain_Form::buildActionPanel() {
  CategoryPanelGroup1 = new QScrollArea(this);
  CategoryPanelGroup1->setObjectName(QStringLiteral("CategoryPanelGroup1"));
  CategoryPanelGroup1->setFixedWidth(kPanelWidth);
  CategoryPanelGroup1->setWidgetResizable(true);
  CategoryPanelGroup1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(CategoryPanelGroup1);
  content->setObjectName(QStringLiteral("CategoryPanelContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);

  auto* clickSendBody = new QWidget(content);
  clickSendBody->setObjectName(QStringLiteral("ClickSendBody"));
  clickSendBody->setFixedHeight(kClickSendHeight);
  clickSendLayout_ = new QVBoxLayout(clickSendBody);
  clickSendLayout_->setContentsMargins(0, 0, 0, 0);
  auto* placeholder = new QWidget(clickSendBody);
  placeholder->setObjectName(QStringLiteral("Panel1"));
  clickSendLayout_->addWidget(placeholder);
  clickSendPanel_ = placeholder;
  column->addWidget(
      MakeSection(QStringLiteral("CategoryPanel1"), T::kSectionClickSend, clickSendBody, true, content));

  const QFont buttonFont = TahomaFont(11, true);
  for (const PanelSection& section : PanelSections()) {
    auto* body = new QWidget(content);
    auto* buttons = new QVBoxLayout(body);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(4);
    for (const PanelButton& b : section.buttons) {
      auto* button = new QPushButton(QString::fromUtf8(b.caption), body);
      const QString name = QString::fromLatin1(b.name);
      button->setObjectName(name);
      button->setFont(buttonFont);
      // Narrower when the panel's scroll bar takes its share, never clipped.
      button->setFixedHeight(kPanelButtonHeight);
      button->setMinimumWidth(0);
      button->setMaximumWidth(kPanelButtonWidth);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      buttons->addWidget(button);
      connect(button, &QPushButton::clicked, this, [this, name] { panelButtonClicked(name); });
    }
    column->addWidget(MakeSection(QString::fromLatin1(section.name), *section.caption, body, false, content));
  }
  column->addStretch(1);
  CategoryPanelGroup1->setWidget(content);
}

void TMain_Form::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  const QString initial[] = {T::kStatus0, T::kStatus1, T::kStatus2, T::kStatus3};
  const int widths[] = {350, 150, 240, 150};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(initial[i], bar);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFixedWidth(widths[i]);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    bar->addWidget(label);
    statusPanels_.push_back(label);
  }
}

void TMain_Form::buildListMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  auto item = [this](const char* name, const QString& text, QList<QKeySequence> keys, std::function<void()> handler) {
    auto* act = PopupMenu1->addAction(text);
    act->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
      act->setShortcuts(keys);
      // Acts only while a script list has the keyboard focus.
      act->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(act, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return act;
  };
  mniEdit = item("mniEdit", T::kEdit, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                 [this] { editFromMenu(); });
  PopupMenu1->setDefaultAction(mniEdit);
  mniSelectAll = item("mniSelectAll", T::kSelectAll, {QKeySequence(Qt::CTRL | Qt::Key_A)}, [this] { selectAllLines(); });
  mniCopy = item("mniCopy", T::kCopy, {QKeySequence(Qt::CTRL | Qt::Key_C)}, [this] { copyLines(); });
  mniCut = item("mniCut", T::kCut, {QKeySequence(Qt::CTRL | Qt::Key_X)}, [this] { cutLines(); });
  mniPaste = item("mniPaste", T::kPaste, {QKeySequence(Qt::CTRL | Qt::Key_V)}, [this] { pasteLines(); });
  mniDelete = item("mniDelete", T::kDelete, {QKeySequence(Qt::Key_Delete)}, [this] { deleteLines(); });
  PopupMenu1->addSeparator();
  O1 = item("O1", T::kRunSelected, {}, [this] { O1Click(); });
  PopupMenu1->addSeparator();
  mniMoveUp = item("mniMoveUp", T::kMoveUp, {}, [this] { moveLineUp(); });
  mniMoveDown = item("mniMoveDown", T::kMoveDown, {}, [this] { moveLineDown(); });
  PopupMenu1->addSeparator();

  pmTab = new QMenu(this);
  pmTab->setObjectName(QStringLiteral("pmTab"));
  mniCloseTab = pmTab->addAction(T::kCloseTab);
  mniCloseTab->setObjectName(QStringLiteral("mniCloseTab"));
  connect(mniCloseTab, &QAction::triggered, this, [this] {
    const int p = menuTab_ >= 0 && menuTab_ < tabCount() ? menuTab_ : activeTab();
    menuTab_ = -1;
    closeTab(p);
  });
  // An item is triggered after its menu hides: forget the place only afterwards.
  connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
    QTimer::singleShot(0, this, [this] { menuOpen_ = false; });
  });
  connect(pmTab, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { menuTab_ = -1; }); });
}

// ---------------------------------------------------------------- wiring points

void TMain_Form::installClickSendPanel(QWidget* panel) {
  if (!panel) return;
  if (clickSendPanel_) {
    clickSendLayout_->removeWidget(clickSendPanel_);
    clickSendPanel_->deleteLater();
  }
  if (panel->objectName().isEmpty()) panel->setObjectName(QStringLiteral("Panel1"));
  clickSendLayout_->addWidget(panel);
  clickSendPanel_ = panel;
}

void TMain_Form::setOptions(MainOptions options) { options_ = std::move(options); }

void TMain_Form::setToolCommand(ToolCommand command, std::function<void()> handler) {
  tools_[static_cast<int>(command)] = std::move(handler);
}

void TMain_Form::setPanelAction(const QString& buttonName, std::function<void()> handler, bool opensDialog) {
  panelActions_[buttonName] = std::move(handler);
  panelOpensDialog_[buttonName] = opensDialog;
}

void TMain_Form::setLineDialog(const QString& keyword, std::function<void()> opener) {
  lineDialogs_[keyword] = std::move(opener);
}

void TMain_Form::setShortcutTexts(const QString& play, const QString& stop) {
  playKeyText_ = play;
  stopKeyText_ = stop;
  refreshPlayStopTexts();
}

void TMain_Form::refreshPlayStopTexts() {
  auto withKey = [](const QString& text, const QString& key) {
    return key.isEmpty() ? text : text + QLatin1Char('\t') + key;
  };
  mniPlay->setText(withKey(T::kPlayScript, playKeyText_));
  mniStop->setText(withKey(T::kStopScript, stopKeyText_));
}

void TMain_Form::setActivationHook(std::function<void()> hook) { activationHook_ = std::move(hook); }

void TMain_Form::runTool(ToolCommand command) {
  const auto it = tools_.constFind(static_cast<int>(command));
  if (it != tools_.constEnd() && *it) (*it)();
}

void TMain_Form::panelButtonClicked(const QString& name) {
  if (panelOpensDialog_.value(name, true)) dialogEditMode_ = false;
  const auto it = panelActions_.constFind(name);
  if (it != panelActions_.constEnd() && *it) (*it)();
}

// ---------------------------------------------------------------- tabs

int TMain_Form::tabCount() const { return PageControl1->count(); }
int TMain_Form::activeTab() const { return PageControl1->currentIndex(); }
void TMain_Form::setActiveTab(int position) { PageControl1->setCurrentIndex(position); }

ScriptView* TMain_Form::LV(int position) const { return qobject_cast<ScriptView*>(PageControl1->widget(position)); }

QString TMain_Form::FileNames(int position) const {
  const ScriptView* view = LV(position);
  return view ? view->fileName() : QString();
}

QString TMain_Form::tabCaption(int position) const { return UnescapeMnemonic(PageControl1->tabText(position)); }

void TMain_Form::setTabCaption(int position, const QString& caption) {
  PageControl1->setTabText(position, EscapeMnemonic(caption));
}
ScriptView* TMain_Form::activeView() const { return LV(activeTab()); }

ScriptModel* TMain_Form::activeModel() const {
  const ScriptView* view = activeView();
  return view ? view->scriptModel() : nullptr;
}

ScriptView* TMain_Form::NewScriptTab(const QString& prefix) {
  if (tabCount() >= kMaxTabs) {
    services_.prompts.inform(this, texts::kInfoCaption, T::kTooManyTabs);
    return nullptr;
  }
  auto* view = new ScriptView(PageControl1);
  view->setObjectName(QStringLiteral("LV"));
  view->addActions({mniEdit, mniSelectAll, mniCopy, mniCut, mniPaste, mniDelete});
  connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
    // "Sửa" acts on the cell the menu was opened on, not on what lies under its item.
    menuView_ = view;
    menuCell_ = view->indexAt(pos);
    menuOpen_ = true;
    PopupMenu1->popup(view->viewport()->mapToGlobal(pos));
  });
  connect(view, &ScriptView::listPressed, this, [this] { finishCellEdit(); });
  connect(view, &ScriptView::listDoubleClicked, this,
          [this, view](const QPoint& pos) { editLineAt(view->viewport()->mapToGlobal(pos)); });
  // The editor sits over one cell: when the cells move under it, it ends.
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { finishCellEdit(); });
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { finishCellEdit(); });
  connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { finishCellEdit(); });
  connect(view->scriptModel(), &ScriptModel::edited, this, [this, view] { markTabOf(view); });
  const int position = tabCount();
  PageControl1->addTab(view, EscapeMnemonic(prefix + QString::number(position)));
  PageControl1->setCurrentIndex(position);
  return view;
}

bool TMain_Form::isTabModified(int position) const { return tabCaption(position).contains(QLatin1Char('*')); }

void TMain_Form::markTabOf(const ScriptView* view) {
  const int p = PageControl1->indexOf(const_cast<ScriptView*>(view));
  if (p < 0 || isTabModified(p)) return;
  setTabCaption(p, tabCaption(p) + T::kModifiedMark);
}

void TMain_Form::MarkTabModified() { markTabOf(activeView()); }

bool TMain_Form::closeActiveTab() { return closeTab(activeTab()); }

bool TMain_Form::closeTab(int p) {
  ScriptView* view = LV(p);
  if (!view) return false;
  finishCellEdit();
  QPointer<ScriptView> previous = activeView();
  const bool wasActive = previous == view;
  if (isTabModified(p)) {
    // The question and a save are about the tab being closed: show it.
    setActiveTab(p);
    if (services_.prompts.ask(this, texts::kQuestionCaption, T::kAskSave) == Answer::Yes) {
      const SaveResult saved = SaveClick();
      if (saved == SaveResult::Cancelled || saved == SaveResult::Failed) {
        if (previous) setActiveTab(PageControl1->indexOf(previous));
        return false;
      }
    }
  }
  runs_->stopRunsOf(view->scriptModel());
  const bool wasRightmost = p == tabCount() - 1;
  PageControl1->removeTab(p);
  delete view;
  if (tabCount() == 0) {
    NewScriptTab(T::kTabPrefix);
  } else if (wasActive || !previous) {
    PageControl1->setCurrentIndex(wasRightmost ? 0 : p);
  } else {
    PageControl1->setCurrentIndex(PageControl1->indexOf(previous));
  }
  setWindowTitle(tabCaption(activeTab()));
  if (!runs_->anyActive()) btnStop->setEnabled(false);
  return true;
}

std::optional<std::vector<model::ScriptLine>> TMain_Form::readScript(const QString& path) {
  try {
    return model::LoadScriptFile(ToPath(path));
  } catch (const std::exception& e) {
    services_.prompts.inform(this, texts::kProgramTitle, QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

bool TMain_Form::LoadDroppedFile(const QString& path, int position) {
  ScriptView* view = LV(position);
  if (!view) return false;
  setTabCaption(position, QFileInfo(path).fileName());
  auto lines = readScript(path);
  if (!lines) return false;
  view->scriptModel()->loadLines(std::move(*lines), false);
  return true;
}

void TMain_Form::dropFiles(const QStringList& paths) {
  finishCellEdit();
  for (const QString& path : paths) {
    ScriptView* view = NewScriptTab(path);
    if (!view) return;
    const int position = PageControl1->indexOf(view);
    // The tab takes the file only once it has been read, so a later Save
    // never writes an empty list over a file that failed to load.
    if (!LoadDroppedFile(path, position)) return;
    view->setFileName(path);
    AddRecentFile(path);
    BuildRecentMenu();
  }
}

void TMain_Form::appendScriptLine(const model::Columns& columns) {
  ScriptModel* model = activeModel();
  if (!model) return;
  model->appendLine(model::ScriptLine(model::AppendedLineCaption(model->lines().size() + 1), columns));
}

void TMain_Form::rewriteScriptLine(int index, const model::Columns& columns) {
  ScriptModel* model = activeModel();
  if (!model || !model->lineAt(index)) return;
  // Numbered with its 1-based position, as if appended there.
  model->replaceLine(index, model::ScriptLine(model::AppendedLineCaption(static_cast<std::size_t>(index) + 1), columns));
}

int TMain_Form::lineCount() const {
  const ScriptModel* model = activeModel();
  return model ? model->lineCount() : 0;
}

const model::ScriptLine* TMain_Form::lineAt(int index) const {
  const ScriptModel* model = activeModel();
  return model ? model->lineAt(index) : nullptr;
}

platform::MessageService& TMain_Form::messageService() noexcept { return *messages_; }

// ---------------------------------------------------------------- file commands

void TMain_Form::NewClick() { NewScriptTab(T::kTabPrefix); }

void TMain_Form::OpenClick() {
  finishCellEdit();
  const auto chosen = services_.prompts.openFile(this, texts::kScriptFilter);
  if (!chosen) return;
  ScriptView* view = activeView();
  if (!view) return;
  auto lines = readScript(*chosen);
  if (!lines) return;
  view->scriptModel()->loadLines(std::move(*lines), options_.clear && options_.clear());
  view->setFileName(*chosen);
  AddRecentFile(*chosen);
  BuildRecentMenu();
}

void TMain_Form::setSaveAsMode(bool saveAs) { (saveAs ? mniSaveAsMode : mniSaveMode)->setChecked(true); }
bool TMain_Form::saveAsMode() const { return mniSaveAsMode->isChecked(); }

SaveResult TMain_Form::SaveClick() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return SaveResult::NothingToSave;
  if (view->scriptModel()->lineCount() == 0 && view->fileName().isEmpty()) return SaveResult::NothingToSave;
  QString path = saveAsMode() ? QString() : view->fileName();
  if (path.isEmpty()) {
    const auto chosen = services_.prompts.saveFile(this, texts::kScriptFilter, texts::kScriptSuffix);
    if (!chosen || chosen->isEmpty()) return SaveResult::Cancelled;
    path = *chosen;
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + texts::kScriptSuffix;
  }
  return writeActiveTab(path);
}

SaveResult TMain_Form::writeActiveTab(const QString& path) {
  try {
    model::WriteScriptFile(ToPath(path), activeModel()->lines());
  } catch (const std::exception& e) {
    services_.prompts.inform(this, texts::kProgramTitle, QString::fromUtf8(e.what()));
    return SaveResult::Failed;
  }
  const int p = activeTab();
  QString caption = tabCaption(p);
  caption.remove(T::kModifiedMark);
  setTabCaption(p, caption);
  return SaveResult::Saved;
}

void TMain_Form::AddRecentFile(const QString& path) {
  try {
    config::AddRecentFile(config::ConfigPath(services_.configDir), ToPath(path));
  } catch (const std::exception& e) {
    services_.prompts.inform(this, texts::kProgramTitle, QString::fromUtf8(e.what()));
  }
}

void TMain_Form::BuildRecentMenu() {
  // Runs at every activation of the window: a long list is rebuilt only
  // when config.ini, and then the list in it, has changed.
  const std::string configPath = config::ConfigPath(services_.configDir);
  const std::string stamp = FileStamp(configPath);
  if (!stamp.empty() && stamp == recentStamp_) return;
  std::optional<std::vector<std::string>> entries;
  try {
    entries = config::RecentEntries(configPath);
  } catch (const std::exception&) {
    return;  // An unreadable config.ini leaves the menu as it is.
  }
  if (!entries) return;
  recentStamp_ = stamp;
  if (*entries == recentShown_ && !recentShown_.empty()) return;
  mniRecent->clear();
  int index = 0;
  for (const std::string& entry : *entries) {
    const QString caption = FromPath(entry);
    QAction* item = mniRecent->addAction(EscapeMnemonic(caption));
    item->setObjectName(QStringLiteral("recentItem%1").arg(index++));
    connect(item, &QAction::triggered, this, [this, caption] { OpenRecentFile(caption); });
  }
  recentShown_ = std::move(*entries);
}

void TMain_Form::OpenRecentFile(const QString& itemCaption) {
  finishCellEdit();
  const QString path = FromPath(config::RecentEntryPath(ToPath(itemCaption)));
  ScriptView* view = activeView();
  if (!view) return;
  auto lines = readScript(path);
  if (!lines) return;
  view->scriptModel()->loadLines(std::move(*lines), false);
  view->setFileName(path);
}

// ---------------------------------------------------------------- editing

void TMain_Form::selectAllLines() {
  if (ScriptView* view = activeView()) view->selectAll();
}

void TMain_Form::copyLines() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return;
  const std::vector<int> rows = view->selectedRowList();
  if (rows.empty()) return;
  // The block of as many lines as are selected, from the first selected one.
  const auto& lines = view->scriptModel()->lines();
  const std::size_t first = static_cast<std::size_t>(rows.front());
  copiedLines_.assign(lines.begin() + static_cast<std::ptrdiff_t>(first),
                      lines.begin() + static_cast<std::ptrdiff_t>(first + rows.size()));
}

void TMain_Form::cutLines() { copyLines(); }

void TMain_Form::pasteLines() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return;
  const int first = view->firstSelectedRow();
  const int at = first < 0 ? view->scriptModel()->lineCount() : first + 1;
  view->scriptModel()->insertLines(at, copiedLines_);
}

void TMain_Form::deleteLines() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return;
  view->scriptModel()->removeLines(view->selectedRowList());
  // Also with nothing deleted, as the command always did.
  MarkTabModified();
}

void TMain_Form::moveLineUp() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return;
  const int i = view->firstSelectedRow();
  if (i <= 0) return;
  view->scriptModel()->swapLines(i, i - 1);
  view->selectRow(i, false);
  view->selectRow(i - 1, true);
}

void TMain_Form::moveLineDown() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return;
  const int i = view->firstSelectedRow();
  if (i < 0 || i >= view->scriptModel()->lineCount() - 1) return;
  view->scriptModel()->swapLines(i, i + 1);
  view->selectRow(i, false);
  view->selectRow(i + 1, true);
}

void TMain_Form::EditLineUnderPointer() { editLineAt(QCursor::pos()); }

void TMain_Form::editLineAt(const QPoint& globalPos) {
  ScriptView* view = activeView();
  if (!view) return;
  const QPoint local = view->viewport()->mapFromGlobal(globalPos);
  if (view->viewport()->rect().contains(local)) {
    const QModelIndex hit = view->indexAt(local);
    if (hit.isValid()) editCell(view, hit.row(), hit.column(), true);
    return;
  }
  // Pointer elsewhere (menu item, Enter key): the selected line.
  const int row = view->firstSelectedRow();
  if (row >= 0) editCell(view, row, -1, false);
}

void TMain_Form::editCurrentLine() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return;
  const QModelIndex current = view->currentIndex();
  if (current.isValid() && view->selectionModel()->isRowSelected(current.row(), {})) {
    editCell(view, current.row(), current.column(), false);
    return;
  }
  const int row = view->firstSelectedRow();
  if (row >= 0) editCell(view, row, -1, false);
}

void TMain_Form::editFromMenu() {
  if (!menuOpen_) {
    editCurrentLine();  // the Enter key
    return;
  }
  menuOpen_ = false;
  if (menuView_ && menuView_ == activeView() && menuCell_.isValid()) {
    editCell(menuView_, menuCell_.row(), menuCell_.column(), true);
  }
}

void TMain_Form::editCell(ScriptView* view, int row, int column, bool pointed) {
  const model::ScriptLine* line = view->scriptModel()->lineAt(row);
  if (!line) return;
  const std::string_view filter = line->columnOrEmpty(model::lvFilter);
  const bool click = filter == model::kCategoryClick;
  const bool send = filter == model::kCategorySend;
  const auto inPlace = [&](int c) {
    if (c <= 0 || c == 1 + model::lvFilter || c >= ScriptModel::kListColumns) return false;
    if (click) return c != 1 + model::lvKeyBoard;
    if (send) return c != 1 + model::lvX && c != 1 + model::lvY;
    return false;
  };
  if (!pointed) {
    // No cell was pointed at: the given one when it can be edited, else the
    // line's main cell (a Click line's X, a Send line's keys).
    if (click && !inPlace(column)) column = 1 + model::lvX;
    if (send && !inPlace(column)) column = 1 + model::lvKeyBoard;
    if (!click && !send) column = 1 + model::lvKeyBoard;
  }
  if (column == 0 || column == 1 + model::lvFilter) return;
  if (click || send) {
    if (inPlace(column)) startCellEdit(view, row, column);
  } else if (filter == model::kCategoryWindow) {
    dialogEditMode_ = true;
    editedLineIndex_ = row;
    const auto it = lineDialogs_.constFind(ToQString(line->columnOrEmpty(model::lvKeyBoard)));
    if (it != lineDialogs_.constEnd() && *it) (*it)();
  }
}

void TMain_Form::startCellEdit(ScriptView* view, int row, int column) {
  finishCellEdit();
  const QModelIndex index = view->scriptModel()->index(row, column);
  view->scrollTo(index);
  editedCell_ = index;
  const QRect cell = view->visualRect(index);
  const QPoint topLeft = view->viewport()->mapTo(this, cell.topLeft());
  Edit1->setGeometry(topLeft.x(), topLeft.y(), view->columnWidth(column), std::max(21, cell.height()));
  Edit1->setText(view->scriptModel()->data(index, Qt::DisplayRole).toString());
  edit1SawEnter_ = false;
  Edit1->show();
  Edit1->raise();
  Edit1->setFocus();
  Edit1->selectAll();
}

void TMain_Form::CommitCellEdit() {
  // Into the line the editor was opened on, whichever tab shows now; a line
  // deleted meanwhile takes nothing.
  const QPersistentModelIndex cell = editedCell_;
  editedCell_ = QPersistentModelIndex();
  const bool hadFocus = Edit1->hasFocus();
  Edit1->hide();
  if (cell.isValid()) {
    if (auto* model = qobject_cast<ScriptModel*>(const_cast<QAbstractItemModel*>(cell.model()))) {
      model->setCell(cell.row(), cell.column() - 1, Edit1->text());
    }
  }
  if (hadFocus) {
    if (ScriptView* view = activeView()) view->setFocus();
  }
}

void TMain_Form::finishCellEdit() {
  // isHidden, not isVisible: the window being hidden hides its children too.
  if (!Edit1->isHidden()) {
    CommitCellEdit();
  } else {
    editedCell_ = QPersistentModelIndex();
  }
}

bool TMain_Form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::FocusOut) {
    // Focus gone elsewhere in the window: the edit is done. A pop-up (the
    // editor's own menu) or another window taking the focus is not that.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      QTimer::singleShot(0, this, [this] {
        if (!Edit1->isHidden() && !Edit1->hasFocus() && isActiveWindow()) finishCellEdit();
      });
    }
  }
  if (watched == Edit1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Commit on the release of an Enter pressed in the editor, not on the
      // release of the Enter that opened it.
      if (event->type() == QEvent::KeyPress) {
        edit1SawEnter_ = true;
      } else if (edit1SawEnter_ && !key->isAutoRepeat()) {
        edit1SawEnter_ = false;
        CommitCellEdit();
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- runs

void TMain_Form::setPlaySelectedMode(bool selected) { (selected ? mniPlaySelected : mniPlayAll)->setChecked(true); }
bool TMain_Form::playSelectedMode() const { return mniPlaySelected->isChecked(); }
bool TMain_Form::runActive() const { return runs_->anyActive(); }

void TMain_Form::btnPlayClick() {
  finishCellEdit();
  ScriptModel* model = activeModel();
  if (!model || model->lineCount() == 0) return;
  if (options_.activate && options_.activate()) {
    const std::string_view title = model->lines().front().columnOrEmpty(model::lvTitle);
    services_.library.AU3_WinActivate(title, "");
  }
  if (options_.minimize && options_.minimize()) showMinimized();
  if (!playSelectedMode()) {
    startRun(0, model->lineCount() - 1);
  } else {
    O1Click();
  }
  btnStop->setEnabled(true);
}

void TMain_Form::O1Click() {
  finishCellEdit();
  ScriptView* view = activeView();
  if (!view) return;
  const std::vector<int> rows = view->selectedRowList();
  if (rows.empty()) return;
  const int first = rows.front();
  startRun(first, first + static_cast<int>(rows.size()) - 1);
  btnStop->setEnabled(true);
}

void TMain_Form::startRun(int first, int last) {
  run::RunSettings settings;
  settings.firstLine = first;
  settings.lastLine = last;
  settings.repeatCount = Form_Repeat->repeatCount();
  QPointer<TForm_Repeat> repeat = Form_Repeat;
  // A count chosen during the run takes effect from the next pass on.
  settings.currentRepeatCount = [repeat, first = settings.repeatCount] { return repeat ? repeat->repeatCount() : first; };
  settings.intervalText = [repeat] { return repeat ? repeat->intervalText() : std::string(); };
  runs_->start(activeModel(), std::move(settings));
}

void TMain_Form::btnStopClick() {
  if (!btnStop->isEnabled()) return;
  runs_->stopAll();
  btnStop->setEnabled(false);
  restoreAfterRun();
}

void TMain_Form::requestStopAll() noexcept { runs_->stopAll(); }

void TMain_Form::restoreAfterRun() {
  if (options_.minimize && options_.minimize() && isMinimized()) showNormal();
}

void TMain_Form::runEnded(int end, const QString& failure) {
  switch (static_cast<run::RunEnd>(end)) {
    case run::RunEnd::Stopped:
      return;  // Stop has done the rest.
    case run::RunEnd::Failed:
      setStatusText(0, failure);
      break;
    case run::RunEnd::Finished:
      setStatusText(0, T::kRunFinished);
      break;
    case run::RunEnd::ScriptClosed:
      break;
  }
  if (!runs_->anyActive()) btnStop->setEnabled(false);
  restoreAfterRun();
}

void TMain_Form::showRepeatDialog() { Form_Repeat->exec(); }

// ---------------------------------------------------------------- status bar

QLabel* TMain_Form::statusPanel(int index) const {
  if (index < 0 || index >= static_cast<int>(statusPanels_.size())) return nullptr;
  return statusPanels_[static_cast<std::size_t>(index)];
}

void TMain_Form::setStatusText(int index, const QString& text) {
  if (QLabel* panel = statusPanel(index)) panel->setText(text);
}

// ---------------------------------------------------------------- window events

bool TMain_Form::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    BuildRecentMenu();
    setShortcutTexts(QString::fromStdString(config::StoredHotKeyText(services_.configDir, config::kPlayHotKey)),
                     QString::fromStdString(config::StoredHotKeyText(services_.configDir, config::kStopHotKey)));
    if (activationHook_) activationHook_();
  }
  return QMainWindow::event(event);
}

void TMain_Form::closeEvent(QCloseEvent* event) {
  finishCellEdit();
  // Every modified script is asked about, so none is lost without a word.
  for (int p = 0; p < tabCount(); ++p) {
    if (!isTabModified(p)) continue;
    setActiveTab(p);
    if (services_.prompts.ask(this, texts::kQuestionCaption, T::kAskSave) != Answer::Yes) continue;
    const SaveResult saved = SaveClick();
    if (saved == SaveResult::Cancelled || saved == SaveResult::Failed) {
      event->ignore();
      return;
    }
  }
  runs_->stopAll();
  event->accept();
}

QStringList TMain_Form::keepUnsavedCopies(const std::string& folder) {
  finishCellEdit();
  QStringList report;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int p = 0; p < tabCount(); ++p) {
    const ScriptModel* script = isTabModified(p) ? LV(p)->scriptModel() : nullptr;
    if (script == nullptr) continue;
    QString name = tabCaption(p);
    if (name.endsWith(T::kModifiedMark)) name.chop(T::kModifiedMark.size());
    // The position keeps two tabs of one name apart.
    QString fileName = QStringLiteral("%1-%2-%3.ini").arg(name, stamp).arg(p + 1);
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    const std::string path = folder + "/" + ToPath(fileName);
    // A line read short is kept with empty columns rather than lost.
    std::vector<model::ScriptLine> lines = script->lines();
    for (model::ScriptLine& line : lines) {
      if (!line.complete()) line.setColumn(model::kColumnCount - 1, line.columnOrEmpty(model::kColumnCount - 1));
    }
    try {
      config::MakePrivateFolders(folder, path);
      model::WriteScriptFile(path, lines);
      report << QStringLiteral("unsaved \"%1\" kept in %2").arg(name, QFile::decodeName(path.c_str()));
    } catch (const std::exception& e) {
      report << QStringLiteral("unsaved \"%1\" lost: %2").arg(name, QString::fromUtf8(e.what()));
    }
  }
  return report;
}

void TMain_Form::resizeEvent(QResizeEvent* event) {
  finishCellEdit();
  QMainWindow::resizeEvent(event);
}

void TMain_Form::hideEvent(QHideEvent* event) {
  finishCellEdit();
  QMainWindow::hideEvent(event);
}

void TMain_Form::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) finishCellEdit();
  QMainWindow::changeEvent(event);
}

void TMain_Form::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TMain_Form::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  dropFiles(paths);
}

}  // namespace quenvale::ui
