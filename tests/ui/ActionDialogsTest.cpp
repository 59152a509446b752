// Add mode of all fourteen action dialogs: what a user does in each and the
// ten columns of the line it appends.

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "DialogRig.h"
#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "ui/dialogs/Form_ActivateWindows.h"
#include "ui/dialogs/Form_AddText2Clip.h"
#include "ui/dialogs/Form_CloseWindows.h"
#include "ui/dialogs/Form_CopyFiles.h"
#include "ui/dialogs/Form_DelFiles.h"
#include "ui/dialogs/Form_IFFilesExist.h"
#include "ui/dialogs/Form_IFWindowsExist.h"
#include "ui/dialogs/Form_MoveWindows.h"
#include "ui/dialogs/Form_OpenFiles.h"
#include "ui/dialogs/Form_OpenSites.h"
#include "ui/dialogs/Form_RunScripts.h"
#include "ui/dialogs/Form_ShowMsgBox.h"
#include "ui/dialogs/Form_ShutD.h"
#include "ui/dialogs/Form_WaitWindows.h"

namespace quenvale::ui::testing {
namespace {

using Cols = model::Columns;

// Fixture on DialogRig, whose script, prompts and desk members are passed to each dialog; Expect
// builds the ten columns a dialog's line is checked against.
class ActionDialogs : public DialogRig {
 protected:
  // Columns of a window line: keyword, then index/value pairs.
  static Cols Expect(std::string_view keyword, std::initializer_list<std::pair<int, std::string>> values) {
    // Value-initialised, so each column not set below stays an empty string; Expect(kOpenFile,
    // {{lvX, "/f"}}) leaves every column but keyword, filter and X empty.
    Cols c{};
    c[model::lvKeyBoard] = std::string(keyword);
    // Each line built here carries "Window" in the filter column; the move-window case builds its
    // expected columns with MoveWindowLine instead.
    c[model::lvFilter] = "Window";
    // Pairs are applied last, so a pair naming the keyword or filter index would replace the value
    // set above.
    for (const auto& [index, value] : values) c[static_cast<std::size_t>(index)] = value;
    return c;
  }
};

// One case per dialog, with shut down twice. Each case opens a new dialog in add mode, performs
// the user's steps and presses the confirm button. It then checks the single line appended after
// two existing ones.
TEST_F(ActionDialogs, AddModeAppendsTheLineOfEachDialog) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<void(QDialog*)> act;  // what the user does before "Xong"
    const char* ok;
    Cols expected;
  };
  using namespace model;
  // Shared by the clipboard and message cases: two lines, an empty line and the characters "</>"
  // must reach the X column unchanged.
  const QString memo = QStringLiteral("dòng 1\ndòng 2\n\ndòng </> 4");
  // Cases that never type a wait expect "1" in the delay column, so that is the wait each dialog
  // starts with. Wait window puts its Edit1 value in Y, not in the delay. Shut down with index 2
  // gives "Restart", and with nothing chosen it still confirms, leaving X empty.
  const Case cases[] = {
      {"close window", [&] { return std::make_unique<TForm_CloseWinow>(script, prompts, desk); },
       [](QDialog* d) { type(d, "cbbListWin", QStringLiteral("Máy tính")); type(d, "edtSleep", QStringLiteral("250")); },
       "OK", Expect(kCloseWindow, {{lvX, "Máy tính"}, {lvDelay, "250"}})},
      {"wait window", [&] { return std::make_unique<TForm_WaitWindow>(script, prompts, desk); },
       [](QDialog* d) { type(d, "cbbListWin", QStringLiteral("Calc")); type(d, "Edit1", QStringLiteral("3000")); },
       "OK", Expect(kWaitWindow, {{lvX, "Calc"}, {lvY, "3000"}, {lvDelay, "1"}})},
      {"move window", [&] { return std::make_unique<TForm_MoveWindow>(script, prompts, desk); },
       [](QDialog* d) {
         // Window, position and size fields map to MoveWindowLine's window, x, y, width and
         // height; the wait stays at "1".
         type(d, "cbbListWin", QStringLiteral("Calc"));
         type(d, "edtx", QStringLiteral("10"));
         type(d, "edty", QStringLiteral("20"));
         type(d, "edtw", QStringLiteral("640"));
         type(d, "edth", QStringLiteral("480"));
       },
       "OK", MoveWindowLine{.window = "Calc", .x = "10", .y = "20", .width = "640", .height = "480", .wait = "1"}.columns()},
      {"activate window", [&] { return std::make_unique<TForm_ActivateWindow>(script, prompts, desk); },
       [](QDialog* d) { type(d, "cbbListWin", QStringLiteral("Calc")); },
       "OK", Expect(kActivateWindow, {{lvX, "Calc"}, {lvDelay, "1"}})},
      {"if window exists", [&] { return std::make_unique<TForm_IFWindowExist>(script, prompts, desk); },
       [this](QDialog* d) {
         // RadioButton2 then Edit1 gives the Y column by typing; RadioButton4 then Button4 gives
         // the button column from the queued open-file answer.
         type(d, "cbbListWin", QStringLiteral("Calc"));
         find<QRadioButton>(d, "RadioButton2")->setChecked(true);
         type(d, "Edit1", QStringLiteral("then.ini"));
         find<QRadioButton>(d, "RadioButton4")->setChecked(true);
         prompts.openAnswers = {QStringLiteral("/s/else.ini")};
         click(d, "Button4");
       },
       "OK", Expect(kIfExistWindow, {{lvX, "Calc"}, {lvY, "then.ini"}, {lvButton, "/s/else.ini"}, {lvDelay, "1"}})},
      {"open file", [&] { return std::make_unique<TForm_OpenFile>(script, prompts); },
       [](QDialog* d) { type(d, "edtPathName", QStringLiteral("/home/an/báo cáo.odt")); },
       "OK", Expect(kOpenFile, {{lvX, "/home/an/báo cáo.odt"}, {lvDelay, "1"}})},
      {"copy file", [&] { return std::make_unique<TForm_CopyFile>(script, prompts); },
       [this](QDialog* d) {
         // One open-file answer for btnOpen1 becomes X and one folder answer for btnOpen2 becomes
         // Y.
         prompts.openAnswers = {QStringLiteral("/a/b.txt")};
         prompts.folderAnswers = {QStringLiteral("/out")};
         click(d, "btnOpen1");
         click(d, "btnOpen2");
       },
       "OK", Expect(kCopyFile, {{lvX, "/a/b.txt"}, {lvY, "/out"}, {lvDelay, "1"}})},
      {"delete file", [&] { return std::make_unique<TForm_DelFile>(script, prompts); },
       [this](QDialog* d) {
         // The path comes from the queued answer through btnOpen rather than by typing; the typed
         // wait of 5 replaces the default.
         prompts.openAnswers = {QStringLiteral("/a/old.txt")};
         click(d, "btnOpen");
         type(d, "edtSleep", QStringLiteral("5"));
       },
       "OK", Expect(kDeleteFile, {{lvX, "/a/old.txt"}, {lvDelay, "5"}})},
      {"if file exists", [&] { return std::make_unique<TForm_IFFileExist>(script, prompts); },
       [this](QDialog* d) {
         // Both answers sit in one queue and are taken in order: the first, by Refresh, becomes X
         // and the second, by Open, becomes Y.
         prompts.openAnswers = {QStringLiteral("/a/flag"), QStringLiteral("/s/then.ini")};
         click(d, "Refresh");
         find<QRadioButton>(d, "RadioButton2")->setChecked(true);
         click(d, "Open");
       },
       "OK", Expect(kIfExistFile, {{lvX, "/a/flag"}, {lvY, "/s/then.ini"}, {lvDelay, "1"}})},
      {"put clipboard", [&] { return std::make_unique<TForm_AddText2ClipBoard>(script, prompts); },
       [&](QDialog* d) { type(d, "Memo1", memo); },
       "Button2", Expect(kPutClipboard, {{lvX, memo.toStdString()}, {lvDelay, "1"}})},
      {"show message", [&] { return std::make_unique<TForm_ShowMsg>(script, prompts, desk); },
       [&](QDialog* d) { type(d, "Memo1", memo); type(d, "edtSleep", QStringLiteral("0")); },
       "Button2", Expect(kShowMessage, {{lvX, memo.toStdString()}, {lvDelay, "0"}})},
      {"open site", [&] { return std::make_unique<TForm_OpenSite>(script, prompts, desk); },
       [](QDialog* d) { type(d, "edtSite", QStringLiteral("vi.wikipedia.org")); },
       "Button2", Expect(kOpenSite, {{lvX, "vi.wikipedia.org"}, {lvDelay, "1"}})},
      {"shut down", [&] { return std::make_unique<TForm_ShutDown>(script, prompts); },
       [this](QDialog* d) { find<QComboBox>(d, "ComboBox1")->setCurrentIndex(2); },
       "Button2", Expect(kShutDown, {{lvX, "Restart"}, {lvDelay, "1"}})},
      {"shut down, nothing chosen", [&] { return std::make_unique<TForm_ShutDown>(script, prompts); },
       [](QDialog*) {}, "Button2", Expect(kShutDown, {{lvDelay, "1"}})},
      {"run script", [&] { return std::make_unique<TForm_RunScript>(script, prompts); },
       [this](QDialog* d) {
         // Button1 takes the queued script path into X, Edit1 fills Y with 3, and the wait of 100
         // replaces the default.
         prompts.openAnswers = {QStringLiteral("/s/sub.ini")};
         click(d, "Button1");
         type(d, "Edit1", QStringLiteral("3"));
         type(d, "edtSleep", QStringLiteral("100"));
       },
       "Button2", Expect(kRunScript, {{lvX, "/s/sub.ini"}, {lvY, "3"}, {lvDelay, "100"}})},
  };
  for (const Case& c : cases) {
    freshScript();
    // Two lines already in the script, so the appended line must land at index 2 with caption "3".
    script.setLines({Line("CLOSE WINDOW"), Line("CLOSE WINDOW")});
    // Cleared so the empty-informs check below sees only what this case shows.
    prompts.shown.clear();
    auto dialog = c.make();
    dialog->show();
    c.act(dialog.get());
    // ASSERT ends the loop at the first case whose confirm button is still disabled after the
    // user's steps, since clicking it would prove nothing.
    ASSERT_TRUE(enabled(dialog.get(), c.ok)) << c.what;
    click(dialog.get(), c.ok);
    // A successful confirm hides the dialog and shows no message.
    EXPECT_FALSE(dialog->isVisible()) << c.what;
    EXPECT_EQ(informs(), std::vector<QString>{}) << c.what;
    ASSERT_EQ(script.lines().size(), 3u) << c.what;
    EXPECT_EQ(script.lines()[2].caption(), "3") << c.what;
    EXPECT_EQ(script.lines()[2].tenColumns(), c.expected) << c.what;
    // The caption is compared in full, trailing star included, after the append.
    EXPECT_EQ(caption(), QStringLiteral("Kịch bản 0 *")) << c.what;
  }
}

// An emptied wait field ("Chờ:"), or one past the 32-bit range, would give a
// line that fails only when it is played: "Xong" refuses it in both modes and
// the dialog stays open.
TEST_F(ActionDialogs, AWaitThatIsNoNumberIsRefusedInBothModes) {
  // Only dialogs with an edtSleep field; fill sets the fields each one requires, so the wait is
  // the only thing left to refuse.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<void(QDialog*)> fill;  // the required fields
    const char* ok;
    std::string keyword;
  };
  using namespace model;
  // Power needs no field because its choice may stay empty, as the first test's last shut-down
  // case shows.
  const Case cases[] = {
      {"close window", [&] { return std::make_unique<TForm_CloseWinow>(script, prompts, desk); },
       [](QDialog* d) { type(d, "cbbListWin", QStringLiteral("Máy tính")); }, "OK", std::string(kCloseWindow)},
      {"open file", [&] { return std::make_unique<TForm_OpenFile>(script, prompts); },
       [](QDialog* d) { type(d, "edtPathName", QStringLiteral("/tmp/a.txt")); }, "OK", std::string(kOpenFile)},
      {"message", [&] { return std::make_unique<TForm_ShowMsg>(script, prompts, desk); },
       [](QDialog* d) { type(d, "Memo1", QStringLiteral("xin chào")); }, "Button2", std::string(kShowMessage)},
      {"site", [&] { return std::make_unique<TForm_OpenSite>(script, prompts, desk); },
       [](QDialog* d) { type(d, "edtSite", QStringLiteral("example.org")); }, "Button2", std::string(kOpenSite)},
      {"power", [&] { return std::make_unique<TForm_ShutDown>(script, prompts); }, [](QDialog*) {}, "Button2",
       std::string(kShutDown)},
      {"run script", [&] { return std::make_unique<TForm_RunScript>(script, prompts); },
       [](QDialog* d) { type(d, "edtPath", QStringLiteral("sub.ini")); }, "Button2", std::string(kRunScript)},
  };
  // Each wait with its exact refusal text: empty, and 2147483648, which is 2147483647 plus one,
  // the first value past the signed 32-bit range.
  const std::pair<QString, QString> waits[] = {
      {QString(), QStringLiteral("Bạn chưa nhập thời gian chờ !!!")},
      {QStringLiteral("2147483648"), QStringLiteral("Thời gian chờ phải từ 0 đến 2147483647 !!!")},
  };
  for (const Case& c : cases) {
    for (const auto& [wait, message] : waits) {
      // Names the dialog and the wait in any failure, since both loops share the same checks.
      SCOPED_TRACE(std::string(c.what) + ", wait '" + wait.toStdString() + "'");
      freshScript();
      prompts.shown.clear();
      auto dialog = c.make();
      dialog->show();
      c.fill(dialog.get());
      type(dialog.get(), "edtSleep", wait);
      find<QPushButton>(dialog.get(), c.ok)->setEnabled(true);  // as on a later opening
      // The button is enabled by hand so the click reaches the wait check even if the dialog keeps
      // it disabled.
      click(dialog.get(), c.ok);
      // Exactly one message, captioned "Thông Báo", while the dialog stays open and the script
      // gets no line.
      EXPECT_EQ(informs(), std::vector<QString>{message});
      EXPECT_EQ(prompts.shown.back().caption, QStringLiteral("Thông Báo"));
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(script.lines().empty());

      // Editing a line: it stays as it was.
      dialog->hide();
      // A stored line of the dialog's own keyword with a wait of 5, to compare against after the
      // refused edit.
      const model::ScriptLine line = Line(c.keyword, [](Cols& col) {
        col[lvX] = "a.ini";
        col[lvDelay] = "5";
      });
      freshScript({line});
      // Row 0 is the line the dialog edits when shown again.
      script.setDialogEdit(0);
      dialog->show();
      // Typed after show, so the bad wait replaces whatever the field holds on reopening.
      type(dialog.get(), "edtSleep", wait);
      find<QPushButton>(dialog.get(), c.ok)->setEnabled(true);
      click(dialog.get(), c.ok);
      // prompts.shown is not cleared between the two halves, so the add-mode refusal and this one
      // make two.
      EXPECT_EQ(informs().size(), 2u);
      EXPECT_TRUE(dialog->isVisible());
      // The refused edit leaves the line equal to the stored one and the script unmodified.
      EXPECT_EQ(script.lines()[0], line);
      EXPECT_FALSE(script.modified());
    }
  }
}

}  // namespace
}  // namespace quenvale::ui::testing
