/*
 * Drives the main window's tab behaviour on the fixture's fake desktop with scripted prompts. It
 * covers the starting layout, column and panel sizing, opening tabs by new, drop and recent list,
 * and closing by button, strip menu and window close. It also covers keeping unsaved copies. Tests
 * act on the form, then read state back through tab captions, file names, per-tab models and the
 * prompts' record of what was asked. Case tables call makeForm for each row, so each row starts
 * from a new window on the same temporary config folder, where written files persist unless
 * removed.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QScrollArea>
#include <QMimeData>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "UiFixture.h"
#include "ui/main/ActionPanel.h"

namespace quenvale::ui::testing {
namespace {

using Tabs = UiFixture;

// Gathers each tab's stored caption in tab order; these can differ from the tab bar's text, which
// doubles an ampersand.
QStringList Captions(const TMain_Form& form) {
  QStringList out;
  for (int i = 0; i < form.tabCount(); ++i) out << form.tabCaption(i);
  return out;
}

TEST_F(Tabs, StartsWithOneUnmodifiedTabAndTheLayout) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quenvale 2.6.0.2"));
  // A fresh window has one tab, numbered from zero, with no file and no unsaved changes.
  EXPECT_EQ(Captions(*form), QStringList{QStringLiteral("Kịch bản 0")});
  EXPECT_TRUE(form->FileNames(0).isEmpty());
  EXPECT_FALSE(doc(0).modified());
  EXPECT_FALSE(form->btnStop->isEnabled());
  EXPECT_TRUE(form->btnInsert->isChecked());
  EXPECT_EQ(form->minimumSize(), QSize(760, 400));
  const QStringList panels = {"Auto không hoạt động", "Handle", "ClassName", "Developed by Varnok"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form->statusPanel(i)->text(), panels[i]);
  // Without config.ini the menu shows the default play and stop keys.
  EXPECT_TRUE(form->mniPlay->text().endsWith(QStringLiteral("\tF5")));
  EXPECT_TRUE(form->mniStop->text().endsWith(QStringLiteral("\tF6")));
  // The list has 11 columns; only index 4 has its fixed width checked, and the first status panel
  // is expected 350 pixels wide.
  EXPECT_EQ(doc().view()->model()->columnCount(), 11);
  EXPECT_EQ(doc().view()->columnWidth(4), 120);
  EXPECT_EQ(form->statusPanel(0)->width(), 350);
}

// "Cửa sổ" and "Ghi chú" share what the other columns leave of the list.
TEST_F(Tabs, WindowAndNoteColumnsSizeThemselvesToTheList) {
  // Widths are read only after the window is exposed, so they reflect a laid-out viewport.
  form->resize(1200, 600);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ScriptView* view = doc().view();
  // Sums all 11 column widths to measure the gap left in the viewport; at most one pixel is
  // allowed, as an odd spare width split between two columns can leave one over.
  const auto fill = [&] {
    int total = 0;
    for (int c = 0; c < 11; ++c) total += view->columnWidth(c);
    return total;
  };
  // The two stretching columns, indexes 6 and 10, get equal shares, each above the 64-pixel floor
  // at 1200 pixels wide.
  EXPECT_EQ(view->columnWidth(6), view->columnWidth(10));
  EXPECT_GT(view->columnWidth(6), 64);
  EXPECT_LE(view->viewport()->width() - fill(), 1);
  const int wide = view->columnWidth(6);
  form->resize(1000, 600);
  // Resizing reaches the view through events, so the check polls until column 6 has shrunk below
  // its earlier width.
  ASSERT_TRUE(waitFor([&] { return view->columnWidth(6) < wide; }));
  EXPECT_LE(view->viewport()->width() - fill(), 1);
  // Never below their own widths.
  form->btnInsert->setChecked(true);
  // With column 1 at 2000 pixels no spare width is left, so both stretching columns sit at exactly
  // 64 rather than shrinking further.
  view->setColumnWidth(1, 2000);
  EXPECT_EQ(view->columnWidth(6), 64);
  EXPECT_EQ(view->columnWidth(10), 64);
}

TEST_F(Tabs, InsertButtonAndMenuItemShowAndHideTheActionPanel) {
  form->show();
  // Clicking the checked button unchecks it and hides the panel; the menu item then shows it and
  // re-checks the button, keeping the two in step.
  form->btnInsert->click();
  EXPECT_FALSE(form->CategoryPanelGroup1->isVisible());
  form->mniInsert->trigger();
  EXPECT_TRUE(form->CategoryPanelGroup1->isVisible());
  EXPECT_TRUE(form->btnInsert->isChecked());
}

// With every section open the panel scrolls; nothing in it is cut off.
TEST_F(Tabs, ThePanelsButtonsFitBesideItsScrollBar) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Checks every tool button whose object name ends in Header, opening all sections so the panel
  // outgrows its viewport.
  for (QToolButton* header : form->CategoryPanelGroup1->findChildren<QToolButton*>()) {
    if (header->objectName().endsWith(QLatin1String("Header"))) header->setChecked(true);
  }
  QScrollArea* panel = form->CategoryPanelGroup1;
  // The scroll bar appears only after layout runs; the further 50 ms lets the viewport narrow for
  // it before positions are read.
  ASSERT_TRUE(waitFor([&] { return panel->verticalScrollBar()->isVisible(); }));
  QWidget* viewport = panel->viewport();
  QTest::qWait(50);
  for (const char* name : {"btnCloseWindow", "btnOpenFile", "btnAddText2Clip", "btnShutDown"}) {
    auto* button = form->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // Each button is mapped into viewport coordinates, which exclude the scroll bar; its right
    // edge must stay inside, and its width above 200 shows it was not squeezed to fit.
    const QRect inViewport(button->mapTo(viewport, QPoint(0, 0)), button->size());
    EXPECT_LE(inViewport.right(), viewport->width()) << name;
    EXPECT_GT(button->width(), 200) << name;
  }
}

TEST_F(Tabs, ClosingFollowsTheSpecifiedNeighbourAndKeepsTabData) {
  struct Case {
    int close;
    QStringList left;
    int activeAfter;
  };
  // With tabs 0, 1 and 2: closing 1 leaves index 1 active, the former tab 2; closing 2 leaves
  // index 0 active; closing 0 leaves tabs 1 and 2 with index 0 active.
  const Case cases[] = {
      {1, {"Kịch bản 0", "Kịch bản 2"}, 1},  // a middle tab: its right neighbour
      {2, {"Kịch bản 0", "Kịch bản 1"}, 0},  // the rightmost: the leftmost
      {0, {"Kịch bản 1", "Kịch bản 2"}, 0},
  };
  for (const Case& c : cases) {
    // Each row rebuilds the window and makes three tabs; tab 2 gets three lines and a file name so
    // its data can be followed through the close.
    makeForm();
    form->NewClick();
    form->NewClick();
    fill(3, form->LV(2)->scriptModel());
    doc(2).setFileName(QStringLiteral("/x/two.ini"));
    form->setActiveTab(c.close);
    ASSERT_TRUE(form->closeActiveTab());
    EXPECT_EQ(Captions(*form), c.left) << c.close;
    EXPECT_EQ(form->activeTab(), c.activeAfter) << c.close;
    EXPECT_EQ(form->windowTitle(), form->tabCaption(form->activeTab()));
    // When tab 2 itself is closed its data is gone; otherwise it now sits at index 1 and must keep
    // its lines and file name.
    if (c.close != 2) {
      EXPECT_EQ(form->LV(1)->scriptModel()->lineCount(), 3);
      EXPECT_EQ(form->FileNames(1), QStringLiteral("/x/two.ini"));
    }
  }
  // Captions are never renumbered: the next tab takes its position's number.
  form->NewClick();
  // After the last row the tabs are captioned 1 and 2, so the new third tab repeats the caption
  // already shown at index 1.
  EXPECT_EQ(form->tabCaption(2), QStringLiteral("Kịch bản 2"));
}

TEST_F(Tabs, ClosingAModifiedTabAsksAboutThatTab) {
  struct Case {
    Answer answer;
    std::optional<QString> saveAs;
    bool closed;
    bool fileWritten;
  };
  // No closes without writing; Yes with no save answer keeps both tabs; Yes with the name kept
  // closes and writes kept.ini, so the save adds the .ini suffix.
  const Case cases[] = {
      {Answer::No, std::nullopt, true, false},
      {Answer::Yes, std::nullopt, false, false},  // save dialog cancelled: the tab stays
      {Answer::Yes, QStringLiteral("kept"), true, true},
  };
  for (const Case& c : cases) {
    makeForm();
    form->NewClick();  // tab 1, the one closed
    // fill loads two lines into the active tab, tab 1, without marking it, so MarkTabModified is
    // what makes it count as changed.
    fill(2);
    form->MarkTabModified();
    form->setActiveTab(1);
    // Prompts are reset per row; a save answer is queued only when the row names a file, so an
    // empty queue acts as a cancelled dialog.
    prompts.shown.clear();
    prompts.answers = {c.answer};
    if (c.saveAs) prompts.saveAnswers = {path(*c.saveAs)};
    EXPECT_EQ(form->closeActiveTab(), c.closed);
    ASSERT_GE(prompts.count("ask"), 1);
    EXPECT_EQ(prompts.shown.front().text, QStringLiteral("Bạn có muốn lưu kịch bản lại không ?"));
    EXPECT_EQ(prompts.shown.front().caption, QStringLiteral("Thông báo"));
    EXPECT_EQ(form->tabCount(), c.closed ? 1 : 2);
    // The unmodified neighbour is never asked about.
    EXPECT_EQ(prompts.count("ask"), 1);
    EXPECT_EQ(QFile::exists(path("kept.ini")), c.fileWritten);
    if (c.fileWritten) {
      // The written file must load back with the two lines fill put in.
      EXPECT_EQ(model::LoadScriptFile(QFile::encodeName(path("kept.ini")).toStdString()).size(), 2u);
    }
    // Removed so the next row, rebuilt on the same folder, starts without this file.
    QFile::remove(path("kept.ini"));
  }
}

TEST_F(Tabs, ClosingTheLastTabLeavesAFreshOne) {
  fill(2);
  doc(0).setFileName(QStringLiteral("/x/a.ini"));
  ASSERT_TRUE(form->closeActiveTab());
  ASSERT_EQ(form->tabCount(), 1);
  EXPECT_EQ(form->tabCaption(0), QStringLiteral("Kịch bản 0"));
  EXPECT_EQ(doc().model()->lineCount(), 0);
  EXPECT_TRUE(form->FileNames(0).isEmpty());
}

TEST_F(Tabs, CloseOnTheTabStripClosesTheTabItWasOpenedOn) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->NewClick();
  form->NewClick();  // the third tab is the active one
  QTabBar* bar = form->PageControl1->tabBar();
  // Opens the strip's context menu over the middle of tab `tab` and picks the close item with
  // Return, so the close applies to the tab under the pointer, not the active one.
  const auto closeFromStrip = [&](int tab) {
    emit bar->customContextMenuRequested(bar->tabRect(tab).center());
    ASSERT_TRUE(form->pmTab->isVisible());
    form->pmTab->setActiveAction(form->mniCloseTab);
    QTest::keyClick(form->pmTab, Qt::Key_Return);
  };
  closeFromStrip(0);
  EXPECT_EQ(Captions(*form), (QStringList{"Kịch bản 1", "Kịch bản 2"}));
  EXPECT_EQ(form->tabCaption(form->activeTab()), QStringLiteral("Kịch bản 2"));  // still the active one

  // A modified tab in the background is asked about, and the active one stays.
  form->LV(0)->scriptModel()->appendLine(Line("1"));
  prompts.answers = {Answer::No};
  closeFromStrip(0);
  EXPECT_EQ(prompts.count("ask"), 1);
  EXPECT_EQ(Captions(*form), QStringList{"Kịch bản 2"});
}

// A tab caption or a recent path with "&" shows it, not a keyboard mark.
TEST_F(Tabs, AnAmpersandInACaptionOrARecentPathShowsAsTyped) {
  // The stored caption keeps the file name's single ampersand, while the tab bar doubles it so Qt
  // draws it rather than treating it as a shortcut mark.
  const QString file = writeScript("a&b.ini", 1);
  form->dropFiles({file});
  EXPECT_EQ(form->tabCaption(1), QStringLiteral("a&b.ini"));
  EXPECT_EQ(form->PageControl1->tabBar()->tabText(1), QStringLiteral("a&&b.ini"));
  form->MarkTabModified();
  EXPECT_EQ(form->tabCaption(1), QStringLiteral("a&b.ini *"));
  ASSERT_EQ(form->recentMenu()->actions().size(), 1);
  QAction* item = form->recentMenu()->actions().at(0);
  // The recent item reads its index, an equals sign and the path with each ampersand doubled, so a
  // path ending a&b.ini shows a&&b.ini.
  EXPECT_EQ(item->text(), QStringLiteral("0=") + QString(file).replace(QLatin1Char('&'), QStringLiteral("&&")));
  // A new empty tab at index 2 becomes active; triggering the recent item loads the file's one
  // line there and records its path.
  form->NewClick();
  item->trigger();
  EXPECT_EQ(doc().model()->lineCount(), 1);
  EXPECT_EQ(form->FileNames(2), file);
}

// A file dropped anywhere on the window, the list included, goes through the
// window's drop handling.
TEST_F(Tabs, AFileDroppedOnTheListOpensInANewTab) {
  const QString a = writeScript("a.ini", 2);
  form->resize(1000, 600);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Events go to the list's viewport, a child widget, to show the drop still reaches the window's
  // handling.
  QWidget* target = doc().view()->viewport();
  const QPoint at = target->rect().center();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(a)});
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // The enter event must be accepted, or a real drag would never deliver the drop.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  ASSERT_EQ(form->tabCount(), 2);
  EXPECT_EQ(form->tabCaption(1), QStringLiteral("a.ini"));
  EXPECT_EQ(form->LV(1)->scriptModel()->lineCount(), 2);
  EXPECT_FALSE(doc(1).modified());
}

TEST_F(Tabs, TheHundredAndSecondTabIsRefused) {
  // The loop adds kMaxTabs - 1 tabs to the starting one, so expecting 101 tabs fixes kMaxTabs at
  // 101; no message appears below the limit.
  for (int i = 1; i < TMain_Form::kMaxTabs; ++i) ASSERT_NE(form->NewScriptTab(QStringLiteral("T")), nullptr);
  EXPECT_EQ(form->tabCount(), 101);
  EXPECT_EQ(prompts.count("inform"), 0);
  // One more is refused with a null result, the count unchanged and exactly one inform prompt.
  EXPECT_EQ(form->NewScriptTab(QStringLiteral("T")), nullptr);
  EXPECT_EQ(form->tabCount(), 101);
  EXPECT_EQ(prompts.count("inform"), 1);
}

TEST_F(Tabs, MarkIsAddedOnce) {
  form->MarkTabModified();
  form->MarkTabModified();
  EXPECT_EQ(form->tabCaption(0), QStringLiteral("Kịch bản 0 *"));
}

TEST_F(Tabs, DroppedFilesOpenInNewTabs) {
  const QString a = writeScript("a.ini", 2);
  const QString b = writeScript("b.ini", 3);
  form->dropFiles({a, b});
  ASSERT_EQ(form->tabCount(), 3);
  EXPECT_EQ(form->activeTab(), 2);
  EXPECT_EQ(form->tabCaption(1), QStringLiteral("a.ini"));
  EXPECT_EQ(form->tabCaption(2), QStringLiteral("b.ini"));
  EXPECT_EQ(form->LV(1)->scriptModel()->lineCount(), 2);
  EXPECT_EQ(form->LV(2)->scriptModel()->lineCount(), 3);
  EXPECT_EQ(form->FileNames(1), a);
  EXPECT_EQ(form->FileNames(2), b);
  EXPECT_FALSE(doc(1).modified());
  // Both went to the recent list.
  EXPECT_EQ(form->recentMenu()->actions().size(), 2);
}

TEST_F(Tabs, AnUnreadableDroppedFileStopsTheDropAndIsNotTheTabsFile) {
  const QString bad = path("bad.ini");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writes content the loader is expected to reject, so the drop fails on its first file.
    f.write("1</>\xff\xfe</>\r\n");
  }
  const QString good = writeScript("good.ini", 1);
  form->dropFiles({bad, good});
  // The bad file's tab was made and captioned, then the failure stopped the drop before good.ini;
  // the tab holds no lines, no file name, and one message was shown.
  ASSERT_EQ(form->tabCount(), 2);
  EXPECT_EQ(form->tabCaption(1), QStringLiteral("bad.ini"));
  EXPECT_EQ(doc().model()->lineCount(), 0);
  EXPECT_TRUE(form->FileNames(1).isEmpty());
  EXPECT_EQ(prompts.count("inform"), 1);
  // Saving that empty tab does not overwrite the file it could not read.
  EXPECT_EQ(form->SaveClick(), SaveResult::NothingToSave);
}

TEST_F(Tabs, ClosingTheWindowAsksForEveryModifiedTab) {
  fill(1);
  form->MarkTabModified();
  form->NewClick();
  form->NewClick();
  fill(1);
  form->MarkTabModified();
  // Tabs 0 and 2 are modified and tab 1 is not, so two questions come; the second is answered Yes
  // and the queued nullopt cancels that save, keeping the window open.
  prompts.answers = {Answer::No, Answer::Yes};
  prompts.saveAnswers = {std::nullopt};  // the second save is cancelled: the window stays
  EXPECT_FALSE(form->close());
  EXPECT_EQ(prompts.count("ask"), 2);

  prompts.shown.clear();
  // Answering No twice discards both changes and lets the window close, again without asking about
  // tab 1.
  prompts.answers = {Answer::No, Answer::No};
  EXPECT_TRUE(form->close());
  EXPECT_EQ(prompts.count("ask"), 2);
}

// What a signal keeps: each modified script as it stands (a short line
// padded, not lost), in a private folder made for it; an unmodified tab
// is left out, and a folder that cannot be made is said.
TEST_F(Tabs, UnsavedCopiesKeepEachModifiedScript) {
  // Tab 1 comes from a file and stays unmodified; tab 0 gets a full line, a one-column line, then
  // an appended full line.
  form->dropFiles({writeScript(QStringLiteral("a.ini"), 2)});
  ASSERT_EQ(form->tabCount(), 2);
  form->setActiveTab(0);
  doc().model()->loadLines({Line("1"), model::ScriptLine("2", std::vector<std::string>{"short"})}, false);
  form->activeScript().appendLine(Line("x", "new").tenColumns());
  ASSERT_TRUE(doc(0).modified());
  ASSERT_FALSE(doc(1).modified());

  // The folder does not exist yet and must be created; the report names only tab 0, with the
  // copy's path after a fixed prefix.
  const std::string folder = path(QStringLiteral("keep/unsaved")).toStdString();
  const QStringList report = form->keepUnsavedCopies(folder);
  ASSERT_EQ(report.size(), 1) << report.join(QLatin1Char('\n')).toStdString();
  const QString prefix = QStringLiteral("unsaved \"Kịch bản 0\" kept in ");
  ASSERT_TRUE(report[0].startsWith(prefix)) << report[0].toStdString();
  const std::vector<model::ScriptLine> kept = model::LoadScriptFile(report[0].mid(prefix.size()).toStdString());
  // All three lines are kept; the short line keeps its text and loads back complete, so it was
  // padded, not dropped.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].column(model::lvKeyBoard), "short");
  EXPECT_TRUE(kept[1].complete());
  EXPECT_EQ(kept[2].column(model::lvKeyBoard), "new");
  // The created folder grants every permission to its owner and none to anyone else.
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);

  // A plain file named file takes the parent folder's place, so the folder under it cannot be made
  // and the report says the copy was lost.
  QFile blocker(path(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  const QStringList failed = form->keepUnsavedCopies(path(QStringLiteral("file/unsaved")).toStdString());
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(failed[0].startsWith(QStringLiteral("unsaved \"Kịch bản 0\" lost: Cannot create file"))) << failed[0].toStdString();
}

}  // namespace
}  // namespace quenvale::ui::testing
