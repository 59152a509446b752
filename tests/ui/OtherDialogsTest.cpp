/*
 * Tests the dialogs that add or edit one script line: put clipboard, show message, open site, run
 * script and shut down. Each dialog is built over the rig's shared script, prompts and fake
 * desktop, shown, and driven by object name through the click, type and text helpers. Results are
 * read from the script lines, the modified flag, the informs raised and the desktop transcript.
 * setDialogEdit picks the line a dialog opens on for editing; after freshScript alone a dialog
 * adds a new line instead.
 */
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DialogRig.h"
#include "model/Catalogue.h"
#include "model/Error.h"
#include "ui/dialogs/Form_AddText2Clip.h"
#include "ui/dialogs/Form_OpenSites.h"
#include "ui/dialogs/Form_RunScripts.h"
#include "ui/dialogs/Form_ShowMsgBox.h"
#include "ui/dialogs/Form_ShutD.h"

namespace quenvale::ui::testing {
namespace {

using Cols = model::Columns;
using Texts = std::vector<QString>;

// Names DialogRig for these tests without adding anything to it.
class OtherDialogs : public DialogRig {};

// A desktop opener that cannot start anything.
class NoOpener final : public platform::Shell {
 public:
  // Every open throws, so a dialog's try action always meets a failure, and the test can check
  // that the thrown text reaches the user.
  void open(const SystemText& target, platform::OpenAs) override {
    throw Error("xdg-open cannot be started for " + target.str());
  }
};

// Xong (Button2) starts disabled, so it is forced on. Pressing it with the required field empty
// must show the case's message under "Thông Báo", keep the dialog open and add no line, yet still
// mark the script modified.
TEST_F(OtherDialogs, EmptyRequiredFieldsAreReportedAndStillMarkTheTab) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    QString message;
  };
  const Case cases[] = {
      {"clipboard", [&] { return std::make_unique<TForm_AddText2ClipBoard>(script, prompts); },
       QStringLiteral("Bạn chưa nhập dữ liệu vào Text Box !!!")},
      {"message", [&] { return std::make_unique<TForm_ShowMsg>(script, prompts, desk); },
       QStringLiteral("Bạn chưa nhập dữ liệu vào Text Box !!!")},
      {"site", [&] { return std::make_unique<TForm_OpenSite>(script, prompts, desk); },
       QStringLiteral("Bạn chưa nhập địa chỉ trang web !!!")},
      {"run script", [&] { return std::make_unique<TForm_RunScript>(script, prompts); },
       QStringLiteral("Bạn chưa nhập đường dẫn !!!")},
  };
  for (const Case& c : cases) {
    // Reset for each case so that the informs, lines and modified flag come from this dialog
    // alone.
    freshScript();
    prompts.shown.clear();
    auto dialog = c.make();
    dialog->show();
    find<QPushButton>(dialog.get(), "Button2")->setEnabled(true);  // as on a later opening
    click(dialog.get(), "Button2");
    EXPECT_EQ(informs(), Texts{c.message}) << c.what;
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Thông Báo")) << c.what;
    EXPECT_TRUE(dialog->isVisible()) << c.what;
    EXPECT_TRUE(script.lines().empty()) << c.what;
    EXPECT_TRUE(script.modified()) << c.what;
  }
}

// The line takes the text given, character for character: no-break spaces,
// U+2028, tabs and every kind of line break stay as they came, from the line
// being edited or from a paste (as from a web page). A line opened and left
// unchanged is neither rewritten nor marks its tab.
TEST_F(OtherDialogs, TheTextBoxKeepsTheTextCharacterForCharacter) {
  // Mixes no-break spaces, U+2028, a tab, CR LF, lone LF, lone CR and U+2029, so any normalising
  // by the text box would show up as a changed X column.
  const QString text = QString::fromUtf8("Giá:\u00A0100\u00A0đ\u2028dòng mới\tcột\r\nCR LF\nLF\rCR\u2029cuối");
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TTextDialog>()> make;
    const char* keyword;
  };
  const Case cases[] = {
      {"clipboard", [&] { return std::make_unique<TForm_AddText2ClipBoard>(script, prompts); }, "PUT CLIPBOARD"},
      {"message", [&] { return std::make_unique<TForm_ShowMsg>(script, prompts, desk); }, "SHOW MESSAGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Delay and note are filled as well as X, so a rewrite of any column would be caught.
    const model::ScriptLine line = Line(c.keyword, [&](Cols& col) {
      col[model::lvX] = text.toStdString();
      col[model::lvDelay] = "1";
      col[model::lvNote] = "ghi chú";
    });
    freshScript({line});
    script.setDialogEdit(0);
    auto dialog = c.make();
    dialog->show();
    click(dialog.get(), "Button2");
    EXPECT_FALSE(dialog->isVisible());
    // Closing with Xong on an unchanged line must leave the line equal and the modified flag
    // clear.
    EXPECT_EQ(script.lines()[0], line) << "rewritten (caption " << script.lines()[0].caption() << ")";
    EXPECT_FALSE(script.modified());

    // A change keeps the rest; Enter breaks lines as the text does (CR LF).
    dialog->show();
    // Return at the end, then "x", must store text + "\r\nx", so Enter breaks lines with CR LF.
    dialog->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(dialog->Memo1, Qt::Key_Return);
    QTest::keyClicks(dialog->Memo1, "x");
    click(dialog.get(), "Button2");
    EXPECT_EQ(script.lines()[0].column(model::lvX), (text + QStringLiteral("\r\nx")).toStdString());
    EXPECT_TRUE(script.modified());

    // Pasted in add mode.
    freshScript();
    dialog->show();
    // Button1 empties the box first, so after the paste it holds exactly the clipboard text.
    click(dialog.get(), "Button1");
    QGuiApplication::clipboard()->setText(text);
    dialog->Memo1->paste();
    click(dialog.get(), "Button2");
    ASSERT_EQ(script.lines().size(), 1u);
    EXPECT_EQ(script.lines()[0].column(model::lvX), text.toStdString());
  }
}

TEST_F(OtherDialogs, TheTextBoxEnablesItsButtonsAndXoaDisablesThemAgain) {
  TForm_ShowMsg msg(script, prompts, desk);
  msg.show();
  // On an empty add all three buttons start disabled; typing anything turns them on.
  EXPECT_FALSE(msg.Button1->isEnabled());
  EXPECT_FALSE(msg.Button2->isEnabled());
  EXPECT_FALSE(msg.Button4->isEnabled());
  type(&msg, "Memo1", QStringLiteral("xin chào"));
  EXPECT_TRUE(msg.Button1->isEnabled() && msg.Button2->isEnabled() && msg.Button4->isEnabled());
  // Button1 empties the box and stays enabled, while Button2 and Button4 go off until text is
  // typed again.
  click(&msg, "Button1");
  EXPECT_EQ(msg.Memo1->toPlainText(), QString());
  EXPECT_TRUE(msg.Button1->isEnabled());
  EXPECT_FALSE(msg.Button2->isEnabled());
  EXPECT_FALSE(msg.Button4->isEnabled());
  type(&msg, "Memo1", QStringLiteral("a"));
  EXPECT_TRUE(msg.Button2->isEnabled() && msg.Button4->isEnabled());

  TForm_AddText2ClipBoard clip(script, prompts);
  // The line is set before show, and the edit-mode prefill counts as a change, so Button1 and
  // Button2 are both enabled.
  script.setLines({Line("PUT CLIPBOARD", [](Cols& c) { c[model::lvX] = "old"; })});
  script.setDialogEdit(0);
  clip.show();
  EXPECT_EQ(clip.Memo1->toPlainText(), QStringLiteral("old"));
  EXPECT_TRUE(clip.Button1->isEnabled() && clip.Button2->isEnabled()) << "the prefill is a change";
}

TEST_F(OtherDialogs, TryingAMessageShowsTheLinesOwnBox) {
  TForm_ShowMsg msg(script, prompts, desk);
  msg.show();
  type(&msg, "Memo1", QStringLiteral("<b>hai</b>\ndòng"));
  // Button4 hands the typed text, markup unchanged, to the desktop's message box; the transcript
  // records the line break as \n. No line is added and the dialog stays open.
  click(&msg, "Button4");
  EXPECT_EQ(desk.transcript(), std::vector<std::string>{"ShowMessage \"<b>hai</b>\\ndòng\""});
  EXPECT_TRUE(msg.isVisible());
  EXPECT_TRUE(script.lines().empty());
}

// "Chạy thử" opens the address as the OPEN SITE line will: http:// for a text without a scheme.
TEST_F(OtherDialogs, TryingASiteHandsItToTheOpenerAndSaysWhenNothingStarts) {
  TForm_OpenSite site(script, prompts, desk);
  site.show();
  // Button1 (try) is enabled from the start; Button2 comes on only once an address is typed.
  EXPECT_TRUE(site.Button1->isEnabled());
  EXPECT_FALSE(site.Button2->isEnabled());
  EXPECT_EQ(site.edtSite->placeholderText().left(7), QStringLiteral("Ví dụ: "));
  // The whole address, punctuation and spaces included, reaches the opener unchanged as one
  // string.
  type(&site, "edtSite", QStringLiteral("www.example.com; rm -rf ~"));
  EXPECT_TRUE(site.Button2->isEnabled());
  click(&site, "Button1");
  EXPECT_EQ(desk.transcript(), std::vector<std::string>{"OpenSite \"www.example.com; rm -rf ~\""});
  EXPECT_TRUE(informs().empty());

  // With NoOpener the single inform names the address and carries the thrown reason. The dialog
  // stays open and no line is added.
  NoOpener none;
  TForm_OpenSite failing(script, prompts, none);
  failing.show();
  type(&failing, "edtSite", QStringLiteral("example.org"));
  click(&failing, "Button1");
  ASSERT_EQ(informs().size(), 1u);
  EXPECT_TRUE(informs()[0].contains(QStringLiteral("example.org")));
  EXPECT_TRUE(informs()[0].contains(QStringLiteral("cannot be started"))) << "the reason is shown";
  EXPECT_TRUE(failing.isVisible());
  EXPECT_TRUE(script.lines().empty());
}

TEST_F(OtherDialogs, EditModeKeepsTheNoteExceptForRunScript) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    model::ScriptLine line;
    std::vector<std::pair<const char*, QString>> shown;
    Cols expected;
  };
  // Fills X, Y, delay and note, so each dialog shows which columns it keeps, drops or resets.
  auto full = [](std::string x) {
    return [x](Cols& c) {
      c[model::lvX] = x;
      c[model::lvY] = "4";
      c[model::lvDelay] = "9";
      c[model::lvNote] = "ghi chú";
    };
  };
  // The expected columns are built from the keyword constants and compared through tenColumns.
  auto expect = [](std::string_view keyword, const std::function<void(Cols&)>& set) {
    return Line(std::string(keyword), set).tenColumns();
  };
  // Clipboard resets the delay to "1". Shut down with "sleep", which is not a combo entry, shows
  // an empty combo and stores no X. Only run script keeps Y (from Edit1) and drops the note.
  const Case cases[] = {
      {"clipboard", [&] { return std::make_unique<TForm_AddText2ClipBoard>(script, prompts); },
       Line("PUT CLIPBOARD", full("a\nb")), {{"Memo1", "a\nb"}},
       expect(model::kPutClipboard, [](Cols& c) { c[model::lvX] = "a\nb"; c[model::lvDelay] = "1"; c[model::lvNote] = "ghi chú"; })},
      {"message", [&] { return std::make_unique<TForm_ShowMsg>(script, prompts, desk); },
       Line("SHOW MESSAGE", full("hi")), {{"Memo1", "hi"}, {"edtSleep", "9"}},
       expect(model::kShowMessage, [](Cols& c) { c[model::lvX] = "hi"; c[model::lvDelay] = "9"; c[model::lvNote] = "ghi chú"; })},
      {"site", [&] { return std::make_unique<TForm_OpenSite>(script, prompts, desk); },
       Line("OPEN SITE", full("example.org")), {{"edtSite", "example.org"}, {"edtSleep", "9"}},
       expect(model::kOpenSite, [](Cols& c) { c[model::lvX] = "example.org"; c[model::lvDelay] = "9"; c[model::lvNote] = "ghi chú"; })},
      {"power", [&] { return std::make_unique<TForm_ShutDown>(script, prompts); },
       Line("SHUT DOWN", full("Sleep")), {{"ComboBox1", "Sleep"}, {"edtSleep", "9"}},
       expect(model::kShutDown, [](Cols& c) { c[model::lvX] = "Sleep"; c[model::lvDelay] = "9"; c[model::lvNote] = "ghi chú"; })},
      {"power, unknown entry", [&] { return std::make_unique<TForm_ShutDown>(script, prompts); },
       Line("SHUT DOWN", full("sleep")), {{"ComboBox1", ""}},
       expect(model::kShutDown, [](Cols& c) { c[model::lvDelay] = "9"; c[model::lvNote] = "ghi chú"; })},
      {"run script", [&] { return std::make_unique<TForm_RunScript>(script, prompts); },
       Line("RUN SCRIPT", full("sub.ini")), {{"edtPath", "sub.ini"}, {"Edit1", "4"}, {"edtSleep", "9"}},
       expect(model::kRunScript, [](Cols& c) { c[model::lvX] = "sub.ini"; c[model::lvY] = "4"; c[model::lvDelay] = "9"; })},
  };
  for (const Case& c : cases) {
    freshScript();
    // Three lines come before the edited one, so it sits at index 3 and must come out with caption
    // "4".
    script.setLines({Line("X"), Line("X"), Line("X"), c.line});
    script.setDialogEdit(3);
    auto dialog = c.make();
    dialog->show();
    for (const auto& [field, value] : c.shown) EXPECT_EQ(text(dialog.get(), field), value) << c.what << " " << field;
    click(dialog.get(), "Button2");
    EXPECT_FALSE(dialog->isVisible()) << c.what;
    EXPECT_EQ(script.lines()[3].caption(), "4") << c.what;
    EXPECT_EQ(script.lines()[3].tenColumns(), c.expected) << c.what;
    EXPECT_TRUE(script.modified()) << c.what;
  }
}

TEST_F(OtherDialogs, RunScriptBrowsesScriptsAndAnyPathChangeEnablesXong) {
  TForm_RunScript run(script, prompts);
  run.show();
  EXPECT_FALSE(run.Button2->isEnabled());
  // A cancelled file dialog leaves Xong disabled; the filter passed to it is "INI File (*.ini)".
  prompts.openAnswers = {std::nullopt};
  click(&run, "Button1");
  EXPECT_FALSE(run.Button2->isEnabled());
  EXPECT_EQ(prompts.shown.back().text, QStringLiteral("INI File (*.ini)"));
  type(&run, "edtPath", QStringLiteral("a.ini"));
  EXPECT_TRUE(run.Button2->isEnabled());
  // Button3 closes the dialog without adding a line or marking the script modified.
  click(&run, "Button3");
  EXPECT_FALSE(run.isVisible());
  EXPECT_TRUE(script.lines().empty());
  EXPECT_FALSE(script.modified());
}

}  // namespace
}  // namespace quenvale::ui::testing
