#pragma once

#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace quenvale::ui {

// The face of the main window, as a form designer would give it: the menus,
// the tool bar, the status bar and the pop-up menus of the lists and of the
// tab strip, each named as its component, with the texts of MainTexts. The
// window joins them to its commands.
struct MainWindowUi {
  QToolBar* ToolBar1;
  QToolButton *btnNew, *btnOpen, *btnSave, *btnPlay, *btnStop, *btnRepeat, *btnInsert, *btnRecord, *btnSetting;
  QMenu *PopupMenu_Save, *PopupMenu_Play, *PopupMenu1, *pmTab, *mniRecent;
  QAction *mniSaveMode, *mniSaveAsMode, *mniPlayAll, *mniPlaySelected;
  QAction *mniNew, *mniOpen, *mniSave, *mniSaveAs, *mniExit, *mniRecorder, *mniManager, *mniSetting, *mniPlay,
      *mniStop, *mniRepeat, *mniInsert, *mniManual, *mniAbout;
  QAction *mniEdit, *mniSelectAll, *mniCopy, *mniCut, *mniPaste, *mniDelete, *O1, *mniMoveUp, *mniMoveDown,
      *mniCloseTab;
  // StatusPanel0..3: messages, handles, class, credit.
  std::vector<QLabel*> statusPanels;

  // Makes the components; each tool bar button acts as its menu item.
  void setupUi(QMainWindow* window);

 private:
  void setupMenus(QMainWindow* window);
  void setupToolBar(QMainWindow* window);
  void setupStatusBar(QMainWindow* window);
  void setupListMenus(QMainWindow* window);
  void joinButtonsToMenus();
};

}  // namespace quenvale::ui
