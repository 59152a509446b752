#include <QComboBox>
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

class OtherDialogs : public DialogRig {};

// A desktop opener that cannot start anything.
class NoOpener final : public platform::Shell {
 public:
  void open(const SystemText& target) override { throw Error("xdg-open cannot be started for " + target.str()); }
};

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

TEST_F(OtherDialogs, TheTextBoxEnablesItsButtonsAndXoaDisablesThemAgain) {
  TForm_ShowMsg msg(script, prompts, desk);
  msg.show();
  EXPECT_FALSE(msg.Button1->isEnabled());
  EXPECT_FALSE(msg.Button2->isEnabled());
  EXPECT_FALSE(msg.Button4->isEnabled());
  type(&msg, "Memo1", QStringLiteral("xin chào"));
  EXPECT_TRUE(msg.Button1->isEnabled() && msg.Button2->isEnabled() && msg.Button4->isEnabled());
  click(&msg, "Button1");
  EXPECT_EQ(msg.Memo1->toPlainText(), QString());
  EXPECT_TRUE(msg.Button1->isEnabled());
  EXPECT_FALSE(msg.Button2->isEnabled());
  EXPECT_FALSE(msg.Button4->isEnabled());
  type(&msg, "Memo1", QStringLiteral("a"));
  EXPECT_TRUE(msg.Button2->isEnabled() && msg.Button4->isEnabled());

  TForm_AddText2ClipBoard clip(script, prompts);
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
  click(&msg, "Button4");
  EXPECT_EQ(desk.transcript(), std::vector<std::string>{"ShowMessage \"<b>hai</b>\\ndòng\""});
  EXPECT_TRUE(msg.isVisible());
  EXPECT_TRUE(script.lines().empty());
}

TEST_F(OtherDialogs, TryingASiteHandsItToTheOpenerAndSaysWhenNothingStarts) {
  TForm_OpenSite site(script, prompts, desk);
  site.show();
  EXPECT_TRUE(site.Button1->isEnabled());
  EXPECT_FALSE(site.Button2->isEnabled());
  EXPECT_EQ(site.edtSite->placeholderText().left(7), QStringLiteral("Ví dụ: "));
  type(&site, "edtSite", QStringLiteral("www.example.com; rm -rf ~"));
  EXPECT_TRUE(site.Button2->isEnabled());
  click(&site, "Button1");
  EXPECT_EQ(desk.transcript(), std::vector<std::string>{"ShellOpen \"www.example.com; rm -rf ~\""});
  EXPECT_TRUE(informs().empty());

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
  auto full = [](std::string x) {
    return [x](Cols& c) {
      c[model::lvX] = x;
      c[model::lvY] = "4";
      c[model::lvDelay] = "9";
      c[model::lvNote] = "ghi chú";
    };
  };
  auto expect = [](std::string_view keyword, const std::function<void(Cols&)>& set) {
    return Line(std::string(keyword), set).tenColumns();
  };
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
  prompts.openAnswers = {std::nullopt};
  click(&run, "Button1");
  EXPECT_FALSE(run.Button2->isEnabled());
  EXPECT_EQ(prompts.shown.back().text, QStringLiteral("INI File (*.ini)"));
  type(&run, "edtPath", QStringLiteral("a.ini"));
  EXPECT_TRUE(run.Button2->isEnabled());
  click(&run, "Button3");
  EXPECT_FALSE(run.isVisible());
  EXPECT_TRUE(script.lines().empty());
  EXPECT_FALSE(script.modified());
}

}  // namespace
}  // namespace quenvale::ui::testing
