/*
 * Exercises the window action dialogs (close, wait, move, activate and the if-exists branch)
 * against DialogRig's script, prompts and fake desktop. Each test arranges windows on desk or
 * lines in script, makes a dialog with make<D>(), shows it, types and clicks by object name, then
 * inspects the script's lines, the tab caption and the recorded prompts. setDialogEdit(n) puts a
 * dialog in edit mode for line n, so showing it prefills the fields and OK rewrites that line
 * instead of adding one. The tests also fix how FillWindowList orders and cuts titles, when "Xong"
 * becomes enabled, and how the move dialog reads a window's rectangle.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "DialogRig.h"
#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "ui/dialogs/Form_ActivateWindows.h"
#include "ui/dialogs/Form_CloseWindows.h"
#include "ui/dialogs/Form_IFWindowsExist.h"
#include "ui/dialogs/Form_MoveWindows.h"
#include "ui/dialogs/Form_WaitWindows.h"

namespace quenvale::ui::testing {
namespace {

using Cols = model::Columns;

class WindowDialogs : public DialogRig {
 protected:
  template <class D>
  std::unique_ptr<D> make() {
    // Every dialog here is built from the same three fixture members, so one helper serves all
    // five types.
    return std::make_unique<D>(script, prompts, desk);
  }
};

TEST_F(WindowDialogs, TheComboListsVisibleTitledWindowsTopmostFirst) {
  // 100 ASCII letters and then 200 three-byte characters: 300 characters in 700 bytes of UTF-8.
  const std::string longTitle = std::string(100, 'a') + [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "ệ";  // three bytes each
    return s;
  }();
  // Of the five windows, the hidden one and the untitled one are left out, while both "Twin"
  // windows are kept.
  desk.addWindow({.title = "Hidden", .visible = false});
  desk.addWindow({.title = ""});
  desk.addWindow({.title = "Twin"});
  desk.addWindow({.title = longTitle});
  desk.addWindow({.title = "Twin"});
  const QStringList titles = FillWindowList(desk);
  ASSERT_EQ(titles.size(), 3);
  // The last window added comes first, so the list is in the reverse order of addWindow.
  EXPECT_EQ(titles[0], QStringLiteral("Twin"));
  // The long title is cut by characters, not bytes: 100 letters plus 154 three-byte characters
  // make 254 code points.
  EXPECT_EQ(titles[1].toUcs4().size(), 254);
  EXPECT_TRUE(titles[1].startsWith(QString(100, QLatin1Char('a')) + QStringLiteral("ệ")));
  EXPECT_EQ(titles[2], QStringLiteral("Twin"));

  // A typed title survives "Làm mới"; the list follows the desktop.
  auto dialog = make<TForm_CloseWinow>();
  dialog->show();
  EXPECT_EQ(dialog->cbbListWin->count(), 3);
  // The typed text sits only in the combo's edit field, not among its items.
  type(dialog.get(), "cbbListWin", QStringLiteral("Typed"));
  desk.addWindow({.title = "Newest"});
  click(dialog.get(), "Refresh");
  // "Refresh" reloads the list from the desk (four windows now, the newest at the top) while the
  // edit text stays "Typed".
  EXPECT_EQ(dialog->cbbListWin->count(), 4);
  EXPECT_EQ(dialog->cbbListWin->itemText(0), QStringLiteral("Newest"));
  EXPECT_EQ(dialog->cbbListWin->currentText(), QStringLiteral("Typed"));
}

TEST_F(WindowDialogs, XongIsEnabledByAChangeOfTheUserAndStaysEnabled) {
  script.setLines({Line("CLOSE WINDOW", [](Cols& c) { c[model::lvX] = "Calc"; })});
  auto dialog = make<TForm_CloseWinow>();
  // A new dialog starts with OK disabled.
  EXPECT_FALSE(dialog->OK->isEnabled());
  script.setDialogEdit(0);
  dialog->show();
  EXPECT_EQ(dialog->cbbListWin->currentText(), QStringLiteral("Calc"));
  // Filling the combo from the edited line counts as no change, so OK stays disabled.
  EXPECT_FALSE(dialog->OK->isEnabled()) << "the prefill is no change by the user";
  dialog->hide();
  desk.addWindow({.title = "Editor"});
  dialog->show();
  // Emitting textActivated directly stands for a pick from the drop-down list, the user change
  // that enables OK.
  dialog->cbbListWin->textActivated(QStringLiteral("Editor"));  // picked from the list
  EXPECT_TRUE(dialog->OK->isEnabled());
  dialog->OK->setFocus();
  dialog->hide();
  // Back in add mode, the reopened dialog keeps OK enabled and puts focus on the combo, although
  // OK had it when hidden.
  script.clearDialogEdit();
  dialog->show();
  EXPECT_TRUE(dialog->OK->isEnabled());
  EXPECT_EQ(dialog->focusWidget(), dialog->cbbListWin) << "each opening starts on the first field";
}

TEST_F(WindowDialogs, AnEmptyTitleInAddModeIsReportedAndStillMarksTheTab) {
  auto dialog = make<TForm_WaitWindow>();
  dialog->show();
  // Typing and then clearing the title is a user change, so OK is enabled with an empty title.
  type(dialog.get(), "cbbListWin", QStringLiteral("x"));
  type(dialog.get(), "cbbListWin", QString());
  click(dialog.get(), "OK");
  ASSERT_EQ(prompts.shown.size(), 1u);
  // This caption spells "Báo" with a capital B.
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Thông Báo"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Bạn chưa nhập tên cửa sổ !!!"));
  // No line is added and the dialog stays open, yet the tab caption already carries the " *" mark.
  EXPECT_TRUE(script.lines().empty());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(caption(), QStringLiteral("Kịch bản 0 *"));
  click(dialog.get(), "OK");
  // A second refused OK still leaves a single star.
  EXPECT_EQ(caption(), QStringLiteral("Kịch bản 0 *")) << "marked once";
}

TEST_F(WindowDialogs, EditModeFillsTheFieldsAndRewritesEveryColumn) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TActionDialog>()> make;
    model::ScriptLine line;
    std::vector<std::pair<const char*, QString>> shown;  // field, text after the prefill
    std::vector<std::pair<const char*, QString>> typed;  // then typed
    Cols expected;
  };
  // Each source line carries a note and no expected line has one, so the dialogs must write every
  // column and leave the note column empty.
  auto note = [](Cols& c) { c[model::lvNote] = "my note"; };
  const Case cases[] = {
      {"close",
       [this] { return make<TForm_CloseWinow>(); },
       Line("CLOSE WINDOW", [&](Cols& c) { c[model::lvX] = "Calc"; c[model::lvDelay] = "20"; note(c); }),
       {{"cbbListWin", "Calc"}, {"edtSleep", "20"}},
       {{"cbbListWin", ""}},
       Line("CLOSE WINDOW", [](Cols& c) { c[model::lvDelay] = "20"; }).tenColumns()},
      {"wait",
       [this] { return make<TForm_WaitWindow>(); },
       Line("WAIT WINDOW", [&](Cols& c) { c[model::lvX] = "Calc"; c[model::lvY] = "5000"; c[model::lvDelay] = "3"; note(c); }),
       {{"cbbListWin", "Calc"}, {"Edit1", "5000"}, {"edtSleep", "3"}},
       {{"Edit1", "7000"}},
       Line("WAIT WINDOW", [](Cols& c) { c[model::lvX] = "Calc"; c[model::lvY] = "7000"; c[model::lvDelay] = "3"; }).tenColumns()},
      {"move",
       [this] { return make<TForm_MoveWindow>(); },
       Line(std::string(model::kMoveWindow), [&](Cols& c) {
         // MoveWindowLine lays the window, position, size and wait out in a move line's columns;
         // the note is added afterwards.
         c = model::MoveWindowLine{.window = "Calc", .x = "10", .y = "20", .width = "300", .height = "200", .wait = "1"}
                 .columns();
         note(c);
       }),
       {{"edtx", "10"}, {"edty", "20"}, {"edtw", "300"}, {"edth", "200"}},
       {{"edtw", "640"}},
       model::MoveWindowLine{.window = "Calc", .x = "10", .y = "20", .width = "640", .height = "200", .wait = "1"}
           .columns()},
      {"activate",
       [this] { return make<TForm_ActivateWindow>(); },
       Line("ACTIVATE WINDOW", [&](Cols& c) { c[model::lvX] = "Calc"; c[model::lvDelay] = "1"; note(c); }),
       {{"cbbListWin", "Calc"}},
       {{"edtSleep", "50"}},
       Line("ACTIVATE WINDOW", [](Cols& c) { c[model::lvX] = "Calc"; c[model::lvDelay] = "50"; }).tenColumns()},
      {"if exists",
       [this] { return make<TForm_IFWindowExist>(); },
       Line("[IF]EXIST WINDOW", [&](Cols& c) { c[model::lvX] = "Calc"; c[model::lvY] = "a.ini"; c[model::lvDelay] = "1"; note(c); }),
       {{"cbbListWin", "Calc"}, {"Edit1", "a.ini"}},
       {},
       Line("[IF]EXIST WINDOW", [](Cols& c) { c[model::lvX] = "Calc"; c[model::lvY] = "a.ini"; c[model::lvDelay] = "1"; }).tenColumns()},
  };
  for (const Case& c : cases) {
    // A fresh script for each case, so modified() and the line count reflect only that case.
    freshScript();
    // The edited line is the third of three, so the rewrite must land at index 2 and keep its
    // caption "3".
    script.setLines({Line("CLOSE WINDOW"), Line("CLOSE WINDOW"), c.line});
    script.setDialogEdit(2);
    auto dialog = c.make();
    dialog->show();
    // First the prefill: each listed field must show the edited line's value.
    for (const auto& [field, value] : c.shown) EXPECT_EQ(text(dialog.get(), field), value) << c.what << " " << field;
    for (const auto& [field, value] : c.typed) type(dialog.get(), field, value);
    // "Xong" is enabled by a change of the combo (the branch dialog: by the prefill).
    if (!dialog->findChild<QPushButton*>(QStringLiteral("OK"))->isEnabled()) {
      // Retyping the combo's own text counts as a user change and enables OK; the branch dialog is
      // already enabled by its prefill.
      type(dialog.get(), "cbbListWin", text(dialog.get(), "cbbListWin"));
    }
    click(dialog.get(), "OK");
    EXPECT_FALSE(dialog->isVisible()) << c.what;
    // In edit mode even the close case, whose title was cleared, saves with no prompt.
    EXPECT_TRUE(prompts.shown.empty()) << c.what;
    ASSERT_EQ(script.lines().size(), 3u) << c.what;
    EXPECT_EQ(script.lines()[2].caption(), "3") << c.what;
    // Comparing the rewritten row with the note-free expectation shows that the dialog rewrote the
    // whole row rather than only its own fields.
    EXPECT_EQ(script.lines()[2].tenColumns(), c.expected) << c.what;
    EXPECT_TRUE(script.modified()) << c.what;
  }
}

TEST_F(WindowDialogs, MovePositionButtonReadsTheOuterRectangleOfTheExactTitle) {
  // Two titles where one begins with the other: the lookup must match the typed title exactly.
  // Each rectangle is left, top, right, bottom.
  desk.addWindow({.title = "Calculator", .outer = {-8, -30, 1290, 1000}});
  desk.addWindow({.title = "Calc", .outer = {100, 50, 400, 350}});
  auto dialog = make<TForm_MoveWindow>();
  dialog->show();
  // The position button stays disabled, with a placeholder caption, until a title is typed.
  EXPECT_FALSE(dialog->btnGetPos->isEnabled());
  EXPECT_EQ(dialog->btnGetPos->text(), QStringLiteral("Tọa độ hiện tại của ...  :"));
  type(dialog.get(), "cbbListWin", QStringLiteral("Calculator"));
  EXPECT_TRUE(dialog->btnGetPos->isEnabled());
  EXPECT_EQ(dialog->btnGetPos->text(), QStringLiteral("Tọa độ hiện tại của: Calculator"));
  click(dialog.get(), "btnGetPos");
  EXPECT_EQ(dialog->edtx->text(), QStringLiteral("-8"));
  EXPECT_EQ(dialog->edty->text(), QStringLiteral("-30"));
  // Width and height come from the corners: 1290 − (−8) = 1298 and 1000 − (−30) = 1030.
  EXPECT_EQ(dialog->edtw->text(), QStringLiteral("1298"));
  EXPECT_EQ(dialog->edth->text(), QStringLiteral("1030"));

  // No window of exactly that title: nothing changes.
  type(dialog.get(), "cbbListWin", QStringLiteral("Máy tính"));
  click(dialog.get(), "btnGetPos");
  EXPECT_EQ(dialog->edtx->text(), QStringLiteral("-8"));

  // Typing keeps to four digits.
  type(dialog.get(), "edtx", QString());
  // The minus sign is not taken and the field holds at most four digits, so "-12345" leaves
  // "1234".
  type(dialog.get(), "edtx", QStringLiteral("-12345"));
  EXPECT_EQ(dialog->edtx->text(), QStringLiteral("1234"));

  // Cancel closes without a line or a mark.
  click(dialog.get(), "Cancel");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(script.lines().empty());
  EXPECT_FALSE(script.modified());
}

TEST_F(WindowDialogs, MovePositionCaptionCutsTitlesOfFortyCharacters) {
  // 39 characters are under the limit and are shown whole.
  const QString v39 = QString(39, QChar(0x1EC7));  // "ệ"
  const QString v40 = v39 + QStringLiteral("x");
  // 40 characters, the first an emoji that takes two UTF-16 units; the cut counts characters, so
  // the emoji is kept whole.
  const QString emoji = QString(40, QLatin1Char('e')).replace(0, 1, QStringLiteral("😀"));
  EXPECT_EQ(TForm_MoveWindow::GetPosCaption(v39), QStringLiteral("Tọa độ hiện tại của: ") + v39);
  // A longer title keeps its first 40 characters and gains "...", so 42 characters become 40 plus
  // the dots.
  EXPECT_EQ(TForm_MoveWindow::GetPosCaption(v40 + QStringLiteral("yz")),
            QStringLiteral("Tọa độ hiện tại của: ") + v40 + QStringLiteral("..."));
  EXPECT_EQ(TForm_MoveWindow::GetPosCaption(emoji + QStringLiteral("!")),
            QStringLiteral("Tọa độ hiện tại của: ") + emoji + QStringLiteral("..."));
}

TEST_F(WindowDialogs, TheBranchDialogOpensOnOtherwiseAndBrowsesIntoTheTabShown) {
  auto dialog = make<TForm_IFWindowExist>();
  BranchPages* pages = dialog->PageControl1;
  dialog->show();
  // A new branch dialog opens on TabSheet2 with both path groups disabled.
  EXPECT_EQ(pages->currentWidget(), pages->TabSheet2);
  EXPECT_FALSE(pages->GroupBox1->isEnabled());
  EXPECT_FALSE(pages->GroupBox2->isEnabled());

  // RadioButton4 enables the second tab's group and its browse button.
  QTest::mouseClick(pages->RadioButton4, Qt::LeftButton);
  EXPECT_TRUE(pages->GroupBox2->isEnabled());
  // Open answers are used in order: the first browse gets "/s/else.ini", the second "/s/then.ini".
  prompts.openAnswers = {QStringLiteral("/s/else.ini"), QStringLiteral("/s/then.ini")};
  click(dialog.get(), "Button4");
  EXPECT_EQ(pages->Edit2->text(), QStringLiteral("/s/else.ini"));
  pages->setCurrentWidget(pages->TabSheet1);
  pages->RadioButton2->setChecked(true);
  // "Open" browses for the tab now shown, so its answer lands in Edit1.
  click(dialog.get(), "Open");
  EXPECT_EQ(pages->Edit1->text(), QStringLiteral("/s/then.ini"));
  // The open prompt is recorded with its file filter as the text.
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("All File (*)"));

  // Back to nothing on the first tab: its path is kept but not written.
  QTest::mouseClick(pages->RadioButton1, Qt::LeftButton);
  // RadioButton1 disables the first group while Edit1 keeps its path.
  EXPECT_FALSE(pages->GroupBox1->isEnabled());
  type(dialog.get(), "cbbListWin", QStringLiteral("Calc"));
  click(dialog.get(), "OK");
  ASSERT_EQ(script.lines().size(), 1u);
  // The disabled then-path is not written, so lvY is empty; the else-path goes to lvButton.
  EXPECT_EQ(script.lines()[0].column(model::lvY), "");
  EXPECT_EQ(script.lines()[0].column(model::lvButton), "/s/else.ini");

  // The tab shown last is shown again; "Chạy kịch bản " with no path writes nothing.
  dialog->show();
  // The dialog reopens on the tab it showed when it last closed.
  EXPECT_EQ(pages->currentWidget(), pages->TabSheet1);
  pages->RadioButton2->setChecked(true);
  pages->Edit1->clear();
  click(dialog.get(), "OK");
  // RadioButton2 with an empty path also leaves lvY empty on the second line.
  EXPECT_EQ(script.lines()[1].column(model::lvY), "");
}

TEST_F(WindowDialogs, EditingABranchLineSetsTheRadiosAndEnablesXong) {
  // A branch line with no then-path in lvY and the else-path "b.ini" in lvButton.
  script.setLines({Line("[IF]EXIST WINDOW", [](Cols& c) { c[model::lvX] = "W"; c[model::lvButton] = "b.ini"; })});
  auto dialog = make<TForm_IFWindowExist>();
  BranchPages* pages = dialog->PageControl1;
  // The first tab is set to the other radio, with a path, before edit mode begins.
  pages->RadioButton2->setChecked(true);
  pages->Edit1->setText(QStringLiteral("kept.ini"));
  script.setDialogEdit(0);
  dialog->show();
  // Unlike the other dialogs, this one is enabled by the prefill alone.
  EXPECT_TRUE(dialog->OK->isEnabled());
  // An empty lvY checks RadioButton1 and disables its group, but the path set earlier stays in
  // Edit1.
  EXPECT_TRUE(pages->RadioButton1->isChecked());
  EXPECT_FALSE(pages->GroupBox1->isEnabled());
  EXPECT_EQ(pages->Edit1->text(), QStringLiteral("kept.ini"));
  // A non-empty lvButton checks RadioButton4 and fills Edit2.
  EXPECT_TRUE(pages->RadioButton4->isChecked());
  EXPECT_TRUE(pages->GroupBox2->isEnabled());
  EXPECT_EQ(pages->Edit2->text(), QStringLiteral("b.ini"));
}

}  // namespace
}  // namespace quenvale::ui::testing
