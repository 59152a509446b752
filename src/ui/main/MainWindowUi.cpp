/*
 * Builds the main window's widgets in code, in a fixed order: the menu bar, the tool bar, the
 * status bar, then the list and tab pop-ups. It ends by tying each tool button to its menu action.
 * Every widget and action gets an object name and is stored in a MainWindowUi field, so the window
 * can find it and connect its commands. Four small icons are painted at run time onto 32x32
 * transparent pixmaps: the recorder, play, stop and settings pictures. The other buttons use the
 * style's standard icons. Every size passes through Scaled before use.
 */
#include "ui/main/MainWindowUi.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "ui/Common.h"
#include "ui/main/MainTexts.h"

namespace quenvale::ui {

namespace T = main_texts;

namespace {

// The unscaled button height. The tool bar itself is four units taller than this.
constexpr int kToolBarHeight = 61;
// The unscaled width of each tool button. With nine buttons, the buttons alone take 9 × 73 = 657
// units before scaling.
constexpr int kToolButtonWidth = 73;

// A red dot: the recorder's picture.
QIcon RecordIcon() {
  // A transparent background lets the tool bar show around the dot. The circle sits at x 5..27
  // inside the 32-pixel square.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xd0, 0x20, 0x20));
  painter.setPen(QPen(QColor(0x70, 0x10, 0x10), 2));
  painter.drawEllipse(QRectF(5, 5, 22, 22));
  return QIcon(pixmap);
}

// Play and stop in colour with a dark outline: the style's own pictures are
// black and vanish on a dark tool bar.
QIcon PlayIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x2e, 0xa0, 0x43));
  painter.setPen(QPen(QColor(0x10, 0x50, 0x20), 2));
  // A right-pointing triangle from x 8 to 27, with its tip at the vertical centre y 16.
  painter.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(27, 16), QPointF(8, 27)}));
  return QIcon(pixmap);
}
// An 18×18 square with slightly rounded corners, centred by its 7-pixel inset.
QIcon StopIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xd0, 0x3a, 0x2f));
  painter.setPen(QPen(QColor(0x60, 0x14, 0x10), 2));
  painter.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
  return QIcon(pixmap);
}

// A grey gear: the settings' picture, drawn at the size of the other pictures.
QIcon GearIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moving the origin to the centre lets each rotate() below turn a tooth about the middle of the
  // pixmap.
  painter.translate(16, 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x55, 0x60, 0x6e));
  // Eight turns of 45° make one full circle, so the last rotate leaves the painter where it began.
  // Each tooth spans radius 6 to 14, so 4 units of it stick out past the body of radius 10.
  for (int i = 0; i < 8; ++i) {
    painter.drawRoundedRect(QRectF(-3, -14, 6, 8), 1, 1);
    painter.rotate(45);
  }
  // Drawn after the teeth, so the body covers their inner ends.
  painter.drawEllipse(QPointF(0, 0), 10, 10);
  painter.setBrush(Qt::white);
  // White hole in the middle, radius 4.
  painter.drawEllipse(QPointF(0, 0), 4, 4);
  return QIcon(pixmap);
}

}  // namespace

// joinButtonsToMenus must run last: it reads the button pointers from setupToolBar and the action
// pointers from setupMenus, and both must already be set.
void MainWindowUi::setupUi(QMainWindow* window) {
  setupMenus(window);
  setupToolBar(window);
  setupStatusBar(window);
  setupListMenus(window);
  joinButtonsToMenus();
}

void MainWindowUi::setupMenus(QMainWindow* window) {
  // A shortcut is set only when keys are given. Items added with none, such as mniPlay and
  // mniStop, answer no key through the menu.
  auto action = [](QMenu* menu, const char* name, const QString& text, QKeySequence keys = {}) {
    auto* act = menu->addAction(text);
    act->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
      act->setShortcut(keys);
      // The shortcut works anywhere in the main window, not only while the menu is open.
      act->setShortcutContext(Qt::WindowShortcut);
    }
    return act;
  };

  // Qt creates the menu bar on first call of menuBar(). The name MainMenu1 lets the bar be found
  // by object name.
  QMenuBar* bar = window->menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* program = bar->addMenu(T::kMenuProgram);
  program->setObjectName(QStringLiteral("mniProgram"));
  mniNew = action(program, "mniNew", T::kNewScript, QKeySequence(Qt::CTRL | Qt::Key_N));
  program->addSeparator();
  mniOpen = action(program, "mniOpen", T::kOpenScript, QKeySequence(Qt::CTRL | Qt::Key_O));
  mniSave = action(program, "mniSave", T::kSaveScript, QKeySequence(Qt::CTRL | Qt::Key_S));
  mniSaveAs = action(program, "mniSaveAs", T::kSaveScriptAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  mniRecent = program->addMenu(T::kRecent);
  mniRecent->setObjectName(QStringLiteral("mniRecent"));
  // Placeholder item. RecentMenu::rebuild clears the submenu, which also removes this item.
  mniRecent->addAction(T::kNoRecent)->setObjectName(QStringLiteral("mniNoRecent"));
  program->addSeparator();
  mniExit = action(program, "mniExit", T::kExit);

  QMenu* tools = bar->addMenu(T::kMenuTools);
  tools->setObjectName(QStringLiteral("mniTools"));
  mniRecorder = action(tools, "mniRecorder", T::kRecorder, QKeySequence(Qt::CTRL | Qt::Key_R));
  mniManager = action(tools, "mniManager", T::kManager, QKeySequence(Qt::CTRL | Qt::Key_M));
  tools->addSeparator();
  mniSetting = action(tools, "mniSetting", T::kSettings);

  QMenu* script = bar->addMenu(T::kMenuScript);
  script->setObjectName(QStringLiteral("mniScript"));
  // The play and stop keys are global hot keys: the menu only shows them.
  mniPlay = action(script, "mniPlay", T::kPlayScript);
  // No shortcut, for the reason given above mniPlay.
  mniStop = action(script, "mniStop", T::kStopScript);
  script->addSeparator();
  // Ctrl+L opens the repeat settings; it is the only shortcut in the script menu.
  mniRepeat = action(script, "mniRepeat", T::kRepeat, QKeySequence(Qt::CTRL | Qt::Key_L));
  script->addSeparator();
  mniInsert = action(script, "mniInsert", T::kInsertMore);

  QMenu* help = bar->addMenu(T::kMenuHelp);
  help->setObjectName(QStringLiteral("mniHelp"));
  mniManual = action(help, "mniManual", T::kManual);
  mniAbout = action(help, "mniAbout", T::kAbout);
}

void MainWindowUi::setupToolBar(QMainWindow* window) {
  ToolBar1 = new QToolBar(window);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // Fixed in place at the top: it can be neither moved nor torn off.
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar1->setIconSize(QSize(24, 24));
  // Four units taller than the buttons, so the 61-unit buttons fit with room to spare.
  ToolBar1->setFixedHeight(Scaled(kToolBarHeight + 4));
  // Right-clicking the bar opens no menu, so the bar cannot be hidden from the window's default
  // menu.
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  window->addToolBar(Qt::TopToolBarArea, ToolBar1);

  // One shared font for every button caption, made once before the lambda captures it by
  // reference.
  const QFont font = TahomaFont(13, true);
  auto button = [&](const char* name, const QString& caption, const QIcon& icon) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(font);
    b->setAutoRaise(true);
    // Each button is a fixed 73×61 box before scaling, so the captions of different lengths all
    // line up.
    b->setFixedSize(Scaled(kToolButtonWidth), Scaled(kToolBarHeight));
    ToolBar1->addWidget(b);
    return b;
  };
  // The style supplies the file, open, save, reload and list icons. The painted icons replace the
  // style's for play, stop, record and settings.
  QStyle* st = window->style();
  btnNew = button("btnNew", T::kBtnNew, st->standardIcon(QStyle::SP_FileIcon));
  btnOpen = button("btnOpen", T::kBtnOpen, st->standardIcon(QStyle::SP_DialogOpenButton));
  btnSave = button("btnSave", T::kBtnSave, st->standardIcon(QStyle::SP_DialogSaveButton));
  ToolBar1->addSeparator();
  btnPlay = button("btnPlay", T::kBtnPlay, PlayIcon());
  btnStop = button("btnStop", T::kBtnStop, StopIcon());
  btnRepeat = button("btnRepeat", T::kBtnRepeat, st->standardIcon(QStyle::SP_BrowserReload));
  ToolBar1->addSeparator();
  btnInsert = button("btnInsert", T::kBtnInsert, st->standardIcon(QStyle::SP_FileDialogListView));
  btnRecord = button("btnRecord", T::kBtnRecord, RecordIcon());
  btnSetting = button("btnSetting", T::kBtnSetting, GearIcon());

  PopupMenu_Save = new QMenu(btnSave);
  PopupMenu_Save->setObjectName(QStringLiteral("PopupMenu_Save"));
  // A QActionGroup is exclusive by default, so checking one save mode unchecks the other.
  auto* saveModes = new QActionGroup(PopupMenu_Save);
  mniSaveMode = PopupMenu_Save->addAction(T::kSaveModeSave);
  mniSaveMode->setObjectName(QStringLiteral("mniSaveMode"));
  mniSaveAsMode = PopupMenu_Save->addAction(T::kSaveModeSaveAs);
  mniSaveAsMode->setObjectName(QStringLiteral("mniSaveAsMode"));
  for (QAction* a : {mniSaveMode, mniSaveAsMode}) {
    a->setCheckable(true);
    saveModes->addAction(a);
  }
  // Plain save is the starting mode.
  mniSaveMode->setChecked(true);
  btnSave->setMenu(PopupMenu_Save);
  // With MenuButtonPopup, clicking the main part of the button emits clicked; the arrow part opens
  // the mode menu.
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
  // Playing the whole script is the starting mode.
  mniPlayAll->setChecked(true);
  btnPlay->setMenu(PopupMenu_Play);
  btnPlay->setPopupMode(QToolButton::MenuButtonPopup);

  // Stop starts disabled, since no script runs when the window opens.
  btnStop->setEnabled(false);
  // Insert toggles instead of firing once; it is not joined to mniInsert below.
  btnInsert->setCheckable(true);
}

void MainWindowUi::joinButtonsToMenus() {
  // Eight pairs. btnInsert and the menu-only actions, such as mniSaveAs and mniExit, are not
  // joined here.
  const std::pair<QToolButton*, QAction*> same[] = {
      {btnNew, mniNew},       {btnOpen, mniOpen},       {btnSave, mniSave},         {btnPlay, mniPlay},
      {btnStop, mniStop},     {btnRepeat, mniRepeat},   {btnRecord, mniRecorder}, {btnSetting, mniSetting},
  };
  // A click triggers the paired action, so the button runs whatever is connected to that action's
  // triggered signal and needs no handler of its own.
  for (const auto& [button, action] : same) QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
}

void MainWindowUi::setupStatusBar(QMainWindow* window) {
  QStatusBar* bar = window->statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  // Mixes translated Tr texts with the two plain QStrings; every Tr converts to QString here.
  const QString initial[] = {T::kStatus0, T::kStatus1, T::kStatus2, T::kStatus3};
  // Unscaled panel widths, in order: 350 for messages, 150 and 240 for the next two, and 150 for
  // the credit.
  const int widths[] = {350, 150, 240, 150};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(initial[i], bar);
    // The names StatusPanel0 to StatusPanel3 follow the loop index.
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFixedWidth(Scaled(widths[i]));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    bar->addWidget(label);
    // statusPanels keeps the labels in the same order as their names, so statusPanels[i] is
    // StatusPanel<i>.
    statusPanels.push_back(label);
  }
}

void MainWindowUi::setupListMenus(QMainWindow* window) {
  PopupMenu1 = new QMenu(window);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // setShortcuts takes a list, so an item can answer several keys at once; mniEdit uses this.
  auto item = [this](const char* name, const QString& text, QList<QKeySequence> keys = {}) {
    auto* act = PopupMenu1->addAction(text);
    act->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
      act->setShortcuts(keys);
      // Acts only while a script list has the keyboard focus.
      act->setShortcutContext(Qt::WidgetShortcut);
    }
    return act;
  };
  // Return on the main keyboard and Enter on the keypad both open the edit.
  mniEdit = item("mniEdit", T::kEdit, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  // Qt draws the default action in bold; the window can also use it as the double-click command.
  PopupMenu1->setDefaultAction(mniEdit);
  mniSelectAll = item("mniSelectAll", T::kSelectAll, {QKeySequence(Qt::CTRL | Qt::Key_A)});
  mniCopy = item("mniCopy", T::kCopy, {QKeySequence(Qt::CTRL | Qt::Key_C)});
  mniCut = item("mniCut", T::kCut, {QKeySequence(Qt::CTRL | Qt::Key_X)});
  mniPaste = item("mniPaste", T::kPaste, {QKeySequence(Qt::CTRL | Qt::Key_V)});
  mniDelete = item("mniDelete", T::kDelete, {QKeySequence(Qt::Key_Delete)});
  PopupMenu1->addSeparator();
  // O1 gets no keys and only runs from the menu.
  O1 = item("O1", T::kRunSelected);
  PopupMenu1->addSeparator();
  mniMoveUp = item("mniMoveUp", T::kMoveUp);
  mniMoveDown = item("mniMoveDown", T::kMoveDown);
  PopupMenu1->addSeparator();

  // The tab strip's menu is separate from PopupMenu1, so closing a tab is never offered on a
  // script line.
  pmTab = new QMenu(window);
  pmTab->setObjectName(QStringLiteral("pmTab"));
  mniCloseTab = pmTab->addAction(T::kCloseTab);
  mniCloseTab->setObjectName(QStringLiteral("mniCloseTab"));
}

}  // namespace quenvale::ui
