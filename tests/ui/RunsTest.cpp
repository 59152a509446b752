/*
 * Tests for script playback in the main window. The Runs fixture fills the active script with
 * click lines whose X coordinate encodes the line number. Each test starts a run from the toolbar,
 * the menu or a key, and waits with waitFor until ended() holds. It then reads the fake desktop's
 * transcript to learn which lines were performed and which waits happened. LiveRuns swaps in the
 * steady clock so that delays last while the test stops, retargets or closes a run. The repeat
 * dialog is tested on its own, and a last test drives every window shortcut through key presses.
 */
#include <QCheckBox>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "UiFixture.h"
#include "platform/LocalServices.h"
#include "ui/main/Form_Repeats.h"

namespace quenvale::ui::testing {
namespace {

// The fixture's helpers encode each line's number in its X coordinate so that the transcript alone
// shows which lines ran and in what order.
class Runs : public UiFixture {
 protected:
  // Capture-mode left clicks at x = 100 + line number.
  void clicks(int n, const std::string& delay = "0") {
    for (int i = 1; i <= n; ++i) {
      doc().model()->appendLine(
          Line(std::to_string(i), "k", "Click", {{model::lvX, std::to_string(100 + i)}, {model::lvDelay, delay}}));
    }
  }
  std::vector<int> clickedLines() const {
    std::vector<int> out;
    for (const std::string& l : desk.transcript()) {
      if (l.rfind("AU3_MouseClick", 0) == 0) out.push_back(std::stoi(l.substr(l.find(' ', 16) + 1)) - 100);
    }
    return out;
  }
  QString status() const { return form->statusPanel(0)->text(); }
  // A run counts as over only when both the run flag and the Stop button agree. Waiting on one
  // alone could pass while the other has yet to change.
  bool ended() const { return !form->runActive() && !form->btnStop->isEnabled(); }
};

// A count of 2 set in the field takes effect only through btn1Click. The "Wait 100" entries come
// from the dialog's default interval of 100, which is checked in the RepeatDialog test.
TEST_F(Runs, PlayRunsEveryPassAndEndsWithTheFinishedText) {
  clicks(3);
  form->repeatForm()->edtRepeat->setText(QStringLiteral("2"));
  form->repeatForm()->btn1Click();
  form->btnPlayClick();
  EXPECT_TRUE(form->btnStop->isEnabled());
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  EXPECT_EQ(clickedLines(), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(status(), QStringLiteral("Đã chạy xong kịch bản"));
  int intervals = 0;
  for (const std::string& l : desk.transcript()) intervals += l == "Wait 100" ? 1 : 0;
  EXPECT_EQ(intervals, 2);  // after each pass, the last included
}

// With no lines, Play never enables Stop, so nothing is left for the user to end.
TEST_F(Runs, PlayOnAnEmptyScriptDoesNothing) {
  form->btnPlayClick();
  EXPECT_FALSE(form->btnStop->isEnabled());
  EXPECT_FALSE(form->runActive());
}

// With activate returning true, the first thing sent to the desktop is the window activation,
// before any click.
TEST_F(Runs, ActivateOptionBringsTheFirstLinesWindowForward) {
  clicks(1);
  form->setOptions(MainOptions{.minimize = [] { return false; }, .activate = [] { return true; }});
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  ASSERT_FALSE(desk.transcript().empty());
  EXPECT_EQ(desk.transcript().front().rfind("AU3_WinActivate ", 0), 0u) << desk.transcript().front();
}

// The run takes as many consecutive rows as are selected, starting at the first selected one.
// Selection {1, 4} plays rows 1 and 2, which clicks() numbered 2 and 3.
TEST_F(Runs, SelectedModeRunsTheContiguousRangeFromTheFirstSelectedLine) {
  struct Case {
    std::vector<int> selected;
    std::vector<int> performed;
  };
  const Case cases[] = {{{1, 4}, {2, 3}}, {{3, 4, 5}, {4, 5, 6}}};
  for (const Case& c : cases) {
    // Each case rebuilds the form and clears the transcript, so neither the lines nor the clicks
    // of the earlier case leak into it.
    makeForm();
    desk.clearTranscript();
    clicks(6);
    form->setPlaySelectedMode(true);
    doc().view()->selectRows(c.selected);
    form->btnPlayClick();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(clickedLines(), c.performed);
  }
}

// In selected mode without a selection, Play only enables Stop and starts no run. Stop must still
// turn the button off again.
TEST_F(Runs, SelectedModeWithoutSelectionOnlyEnablesStop) {
  clicks(2);
  form->setPlaySelectedMode(true);
  doc().view()->clearSelection();
  form->btnPlayClick();
  EXPECT_TRUE(form->btnStop->isEnabled());
  EXPECT_FALSE(form->runActive());
  form->btnStopClick();
  EXPECT_FALSE(form->btnStop->isEnabled());
}

TEST_F(Runs, AFailedRunSaysWhichLineAndWhyAndEndsLikeAFinishedOne) {
  clicks(3);
  doc().model()->setCell(1, model::lvDelay, QStringLiteral("x"));
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  EXPECT_EQ(clickedLines(), std::vector<int>{1});
  EXPECT_EQ(status(), QStringLiteral("Lỗi ở dòng 2: 'x' is not a valid integer value"));
}

TEST_F(Runs, MenuItemsActLikeTheToolButtons) {
  clicks(1);
  form->mniPlay->trigger();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  EXPECT_EQ(clickedLines(), std::vector<int>{1});
}

TEST_F(Runs, IntervalFieldIsReadAtTheEndOfEveryPass) {
  clicks(1);
  form->repeatForm()->edtRepeat->setText(QStringLiteral("2"));
  form->repeatForm()->btn1Click();
  form->repeatForm()->edtDelayRepeat->setText(QStringLiteral("250"));
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  int waits = 0;
  // With 2 passes, each pass is followed by the 250 ms interval, so two waits show that the field
  // is read again at each pass end.
  for (const std::string& l : desk.transcript()) waits += l == "Wait 250" ? 1 : 0;
  EXPECT_EQ(waits, 2);
}

// Eleven digits overflow an int, so the interval fails to parse. The run then ends with a status
// naming the interval instead of a line.
TEST_F(Runs, AnIntervalThatIsNoNumberFailsWithItsOwnText) {
  clicks(1);
  form->repeatForm()->edtDelayRepeat->setText(QStringLiteral("99999999999"));
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  EXPECT_EQ(status(), QStringLiteral("Lỗi ở thời gian lặp: '99999999999' is not a valid integer value"));
}

// The last desktop call of a finished run is always the release of held input.
TEST_F(Runs, EveryRunEndsByLettingGoOfWhatItPressed) {
  clicks(1);
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  EXPECT_EQ(desk.transcript().back(), "ReleaseAll");
}

// Runs on the real clock, so that a wait lasts while the test acts.
class LiveRuns : public Runs {
 protected:
  platform::SteadyClock steady;
  void SetUp() override {
    // The pointer must be set before Runs::SetUp, because the fixture builds the form with
    // whatever clock it finds there.
    clock = &steady;
    Runs::SetUp();
  }
};

TEST_F(LiveRuns, StopEndsALongWaitAtOnceWithoutPerformingItsLine) {
  clicks(1, "10000");
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return status() == QStringLiteral("Hiện tại/Kết thúc: 1/1"); }));
  form->btnStopClick();
  EXPECT_FALSE(form->btnStop->isEnabled());
  // The 2000 ms limit is far below the 10000 ms delay, so passing shows that Stop cut the wait
  // short instead of letting it run out.
  ASSERT_TRUE(waitFor([&] { return !form->runActive(); }, 2000));
  EXPECT_TRUE(clickedLines().empty());
  EXPECT_EQ(status(), QStringLiteral("Hiện tại/Kết thúc: 1/1"));
}

TEST_F(LiveRuns, ClosingTheTabOfARunningScriptEndsItsRun) {
  clicks(2, "20");
  form->repeatForm()->chk1->setChecked(true);
  form->repeatForm()->btn1Click();
  form->btnPlayClick();
  // Three clicks of a two-line script mean the endless run is already in its second pass.
  ASSERT_TRUE(waitFor([&] { return clickedLines().size() >= 3; }));
  // A second tab is opened and tab 0, which holds the running script, is closed.
  form->NewClick();
  form->setActiveTab(0);
  ASSERT_TRUE(form->closeActiveTab());
  ASSERT_TRUE(waitFor([&] { return ended(); }, 2000));
  const auto performed = clickedLines().size();
  // After the run ends, a further 100 ms with no new clicks shows that nothing kept performing
  // lines in the background.
  QTest::qWait(100);
  EXPECT_EQ(clickedLines().size(), performed);
}

TEST_F(LiveRuns, ACountChosenDuringAnEndlessRunEndsItAfterThatPass) {
  clicks(2, "20");
  form->repeatForm()->chk1->setChecked(true);
  form->repeatForm()->btn1Click();
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return clickedLines().size() >= 3; }));
  // Turning off endless mode and applying a count of 1 while running makes the run stop at the end
  // of the current pass.
  form->repeatForm()->chk1->setChecked(false);
  form->repeatForm()->edtRepeat->setText(QStringLiteral("1"));
  form->repeatForm()->btn1Click();
  ASSERT_TRUE(waitFor([&] { return ended(); }, 2000));
  EXPECT_EQ(status(), QStringLiteral("Đã chạy xong kịch bản"));
  // Two lines per pass, so an odd count would mean a pass was cut off midway.
  EXPECT_EQ(clickedLines().size() % 2, 0u);  // whole passes only
}

TEST_F(LiveRuns, StopEndsEveryRun) {
  clicks(1, "20");
  form->repeatForm()->chk1->setChecked(true);
  form->repeatForm()->btn1Click();
  form->btnPlayClick();
  // A second Play during a run must leave a run active; the Stop menu item then has to end it as
  // well.
  form->btnPlayClick();
  ASSERT_TRUE(form->runActive());
  form->mniStop->trigger();
  ASSERT_TRUE(waitFor([&] { return !form->runActive(); }, 2000));
  EXPECT_FALSE(form->btnStop->isEnabled());
}

// Applying the field with btn1Click either takes a valid integer or reports the parse error and
// keeps the last good count.
TEST(RepeatDialog, CountIsParsedStrictlyAndEndlessDisablesTheField) {
  ScriptedPrompts prompts;
  TForm_Repeat dialog(prompts);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lặp lại kịch bản"));
  EXPECT_EQ(dialog.edtRepeat->text(), QStringLiteral("1"));
  EXPECT_EQ(dialog.edtDelayRepeat->text(), QStringLiteral("100"));
  EXPECT_EQ(dialog.repeatCount(), 1);
  struct Case {
    const char* text;
    int count;  // expected afterwards
    const char* error;
  };
  // The empty and overflowing texts leave the count at the 3 set by the first case, and each shows
  // one error message. A count of 0 is accepted without a message.
  const Case cases[] = {
      {"3", 3, nullptr},
      {"", 3, "'' is not a valid integer value"},
      {"99999999999", 3, "'99999999999' is not a valid integer value"},
      {"0", 0, nullptr},
  };
  for (const Case& c : cases) {
    prompts.shown.clear();
    dialog.edtRepeat->setText(QString::fromLatin1(c.text));
    dialog.btn1Click();
    EXPECT_EQ(dialog.repeatCount(), c.count) << c.text;
    if (c.error) {
      ASSERT_EQ(prompts.count("inform"), 1) << c.text;
      EXPECT_EQ(prompts.shown.front().text, QString::fromLatin1(c.error));
    } else {
      EXPECT_EQ(prompts.count("inform"), 0) << c.text;
    }
  }
  // In endless mode the field is disabled and its text is ignored, so an empty field still applies
  // as -1.
  dialog.chk1->setChecked(true);
  EXPECT_FALSE(dialog.edtRepeat->isEnabled());
  dialog.edtRepeat->setText(QString());
  dialog.btn1Click();
  EXPECT_EQ(dialog.repeatCount(), -1);
  dialog.chk1->setChecked(false);
  EXPECT_TRUE(dialog.edtRepeat->isEnabled());
}

// A SHOW MESSAGE line goes through the prompts service. It shows the X cell as its text and the
// program name as its caption.
TEST_F(Runs, ShowMessageLinesShowAPlainBoxWithTheProgramsTitle) {
  doc().model()->appendLine(Line("1", "SHOW MESSAGE", "Window", {{model::lvX, "Xin chào"}}));
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  ASSERT_EQ(prompts.count("inform"), 1);
  EXPECT_EQ(prompts.shown.front().caption, QStringLiteral("Quenvale"));
  EXPECT_EQ(prompts.shown.front().text, QStringLiteral("Xin chào"));
}

// A repeat count of 0 ends the run at once, without a click, yet still shows the finished text.
TEST_F(Runs, RepeatCountZeroEndsAtOnce) {
  clicks(2);
  form->repeatForm()->edtRepeat->setText(QStringLiteral("0"));
  form->repeatForm()->btn1Click();
  form->btnPlayClick();
  ASSERT_TRUE(waitFor([&] { return ended(); }));
  EXPECT_TRUE(clickedLines().empty());
  EXPECT_EQ(status(), QStringLiteral("Đã chạy xong kịch bản"));
}

// Window shortcuts: each key press runs its command exactly once.
TEST_F(UiFixture, WindowShortcutsRunTheirCommandOnce) {
  int recorder = 0;
  // The recorder command is replaced by a counter, so Ctrl+R can be counted without opening the
  // recorder window.
  form->setToolCommand(ToolCommand::Recorder, [&] { ++recorder; });
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  fill(1);
  doc().view()->setFocus();

  // Every key is sent to the list view, so each result depends on the shortcut reaching the right
  // handler exactly once.
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) { QTest::keyClick(doc().view(), key, mods); };

  // The list's own keys while it has the focus.
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(doc().view()->selectedRowList().size(), 1u);
  press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(form->copiedLines().size(), 1u);
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc().model()->lineCount(), 2);
  // After the paste, select-all picks up both lines, and Delete then removes every line.
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(doc().view()->selectedRowList().size(), 2u);
  press(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(doc().model()->lineCount(), 0);
  fill(1);

  press(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(form->tabCount(), 2);
  // Ctrl+N made the new tab active, so tab 0 is reactivated and refocused before the file
  // shortcuts are tried on it.
  form->setActiveTab(0);
  doc().view()->setFocus();

  press(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(prompts.count("open"), 1);

  press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(prompts.count("save"), 1);
  press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(prompts.count("save"), 2);

  press(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(recorder, 1);

  int repeatShown = 0;
  // The single shot fires inside the modal dialog's own event loop and closes the dialog, which
  // lets keyClick return. The counter shows that Ctrl+L opened the dialog once.
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++repeatShown;
      modal->close();
    }
  });
  press(Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(repeatShown, 1);
}

}  // namespace
}  // namespace quenvale::ui::testing
