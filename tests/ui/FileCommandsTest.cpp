/*
 * Checks saving, opening and the recent-files menu of the main form, plus the recent list kept in
 * config.ini. The fixture's prompts object scripts every question: saveAnswers and openAnswers
 * answer the file dialogs in order, answers answers yes/no questions, and shown and count record
 * what was displayed. Files are made in the fixture's temporary directory through path() and
 * writeScript and are read back with LoadScriptFile. Because the recent list is stored on disk, a
 * second makeForm reads what the first one wrote.
 */
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include "UiFixture.h"
#include "config/RecentFiles.h"
#include "config/Settings.h"

namespace quenvale::ui::testing {
namespace {

using FileCommands = UiFixture;

// Counts the lines in a script file, passing the path in the file system's encoding.
std::size_t LinesIn(const QString& p) { return model::LoadScriptFile(QFile::encodeName(p).toStdString()).size(); }

// Texts of the recent menu's items, in menu order.
QStringList RecentCaptions(const TMain_Form& form) {
  QStringList out;
  for (QAction* a : form.recentMenu()->actions()) out << a->text();
  return out;
}

TEST_F(FileCommands, SaveFollowsItsModeAndTheTabsFile) {
  // Whether Save As is on, whether the tab already has a file, how many lines it holds, the save
  // dialog's answer (none means cancelled), how often that dialog must show, the result, and which
  // file must hold the lines.
  struct Case {
    const char* what;
    bool saveAs;
    bool tabHasFile;
    int lines;
    std::optional<QString> dialogAnswer;
    int dialogs;
    SaveResult result;
    const char* written;  // file that holds the lines afterwards, or ""
  };
  const Case cases[] = {
      {"new empty tab: nothing", false, false, 0, std::nullopt, 0, SaveResult::NothingToSave, ""},
      {"empty tab with a file: empty file", false, true, 0, std::nullopt, 0, SaveResult::Saved, "own.ini"},
      {"no file: asks", false, false, 2, QStringLiteral("chosen.ini"), 1, SaveResult::Saved, "chosen.ini"},
      {"no file, cancelled", false, false, 2, std::nullopt, 1, SaveResult::Cancelled, ""},
      {"with a file: no dialog", false, true, 2, std::nullopt, 0, SaveResult::Saved, "own.ini"},
      {"save as, with a file: asks", true, true, 2, QStringLiteral("other.ini"), 1, SaveResult::Saved,
       "other.ini"},
      {"typed without extension gets .ini", false, false, 1, QStringLiteral("noext"), 1, SaveResult::Saved,
       "noext.ini"},
  };
  for (const Case& c : cases) {
    makeForm();
    // Files from earlier cases are removed so the existence checks see only this case's writes.
    for (const char* f : {"own.ini", "chosen.ini", "other.ini", "noext.ini"}) QFile::remove(path(f));
    prompts.shown.clear();
    fill(c.lines);
    // Marking first lets every case check that only a successful save clears the mark.
    form->MarkTabModified();
    if (c.tabHasFile) doc().setFileName(path("own.ini"));
    form->setSaveAsMode(c.saveAs);
    prompts.saveAnswers = {c.dialogAnswer ? std::optional<QString>(path(*c.dialogAnswer)) : std::nullopt};
    EXPECT_EQ(form->SaveClick(), c.result) << c.what;
    EXPECT_EQ(prompts.count("save"), c.dialogs) << c.what;
    const bool saved = c.result == SaveResult::Saved;
    EXPECT_EQ(doc(0).modified(), !saved) << c.what;
    if (*c.written) {
      ASSERT_TRUE(QFile::exists(path(c.written))) << c.what;
      EXPECT_EQ(LinesIn(path(c.written)), static_cast<std::size_t>(c.lines)) << c.what;
    }
    // The chosen path is used for that write only.
    EXPECT_EQ(form->FileNames(0), c.tabHasFile ? path("own.ini") : QString()) << c.what;
    if (c.saveAs) {
      // Save As writes only the chosen file, so the tab's own file is never created.
      EXPECT_FALSE(QFile::exists(path("own.ini"))) << c.what;
    }
  }
}

// A file in a folder that does not exist fails to write; the result is Failed, the mark stays, and
// one message explains why.
TEST_F(FileCommands, AFailedWriteKeepsTheMarkAndSaysWhy) {
  fill(1);
  form->MarkTabModified();
  doc().setFileName(path("missing-folder/x.ini"));
  EXPECT_EQ(form->SaveClick(), SaveResult::Failed);
  EXPECT_TRUE(doc(0).modified());
  ASSERT_EQ(prompts.count("inform"), 1);
  EXPECT_TRUE(prompts.shown.back().text.contains(QStringLiteral("Cannot create file")));
}

// A script saved, closed and reopened has equal lines, including a non-ASCII note, takes the file
// as its own and is unmarked.
TEST_F(FileCommands, ScriptMadeSavedClosedAndReopenedHasTheSameLines) {
  fill(4);
  doc().model()->setCell(2, model::lvNote, QStringLiteral("ghi chú ở đây"));
  const auto before = doc().model()->lines();
  prompts.saveAnswers = {path("round.ini")};
  ASSERT_EQ(form->SaveClick(), SaveResult::Saved);
  ASSERT_TRUE(form->closeActiveTab());
  prompts.openAnswers = {path("round.ini")};
  form->OpenClick();
  EXPECT_EQ(doc().model()->lines(), before);
  EXPECT_EQ(form->FileNames(0), path("round.ini"));
  EXPECT_FALSE(doc(0).modified());
}

TEST_F(FileCommands, OpenAppendsOrClearsAndTakesTheFileOnlyAfterReading) {
  // The third argument sets the first caption, so b.ini's lines are captioned 10 to 12, and
  // opening keeps those captions.
  const QString a = writeScript("a.ini", 2, 1);
  const QString b = writeScript("b.ini", 3, 10);
  prompts.openAnswers = {a, b};
  form->OpenClick();
  form->OpenClick();
  EXPECT_EQ(captions(), (std::vector<std::string>{"1", "2", "10", "11", "12"}));
  EXPECT_EQ(form->FileNames(0), b);

  // A file that cannot be read changes nothing, not even the tab's file.
  prompts.openAnswers = {path("gone.ini")};
  form->OpenClick();
  EXPECT_EQ(doc().model()->lineCount(), 5);
  EXPECT_EQ(form->FileNames(0), b);
  ASSERT_EQ(prompts.count("inform"), 1);
  EXPECT_TRUE(prompts.shown.back().text.contains(QStringLiteral("gone.ini")));

  // With the option "Clear" the tab is emptied first.
  form->setOptions(MainOptions{.clear = [] { return true; }});
  prompts.openAnswers = {a};
  form->OpenClick();
  EXPECT_EQ(captions(), (std::vector<std::string>{"1", "2"}));
}

// The list starts with the single "0. No files" item; opening a, b and a again stores each path
// once as "index=path".
TEST_F(FileCommands, RecentListSurvivesRestartsWithoutDuplicates) {
  EXPECT_EQ(RecentCaptions(*form), QStringList{QStringLiteral("0. No files")});
  const QString a = writeScript("a.ini", 1);
  const QString b = writeScript("b.ini", 2);
  prompts.openAnswers = {a, b, a};
  form->OpenClick();
  form->OpenClick();
  form->OpenClick();
  const QStringList expected = {QStringLiteral("0=") + a, QStringLiteral("1=") + b};
  EXPECT_EQ(RecentCaptions(*form), expected);

  makeForm();  // a new program start on the same config.ini
  form->BuildRecentMenu();
  form->BuildRecentMenu();  // rebuilding never multiplies the items
  EXPECT_EQ(RecentCaptions(*form), expected);

  // A recent file appends to the active tab, even with "Clear" on, and becomes its file.
  form->setOptions(MainOptions{.clear = [] { return true; }});
  fill(1);
  // Item 1 is b.ini with 2 lines, appended to the 1 filled line despite Clear.
  form->recentMenu()->actions().at(1)->trigger();
  EXPECT_EQ(doc().model()->lineCount(), 3);
  EXPECT_EQ(form->FileNames(0), b);

  // A recent file that is gone leaves the tab as it was.
  QFile::remove(a);
  form->recentMenu()->actions().at(0)->trigger();
  EXPECT_EQ(doc().model()->lineCount(), 3);
  EXPECT_EQ(form->FileNames(0), b);
}

// The menu is rebuilt at every activation of the window only when the list changed.
TEST_F(FileCommands, RecentMenuIsRebuiltOnlyWhenTheListChanged) {
  const QString a = writeScript("a.ini", 1);
  prompts.openAnswers = {a};
  form->OpenClick();
  // QPointer lets the test compare the same QAction object after the activations without touching
  // a deleted one.
  const QPointer<QAction> first = form->recentMenu()->actions().at(0);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(form.get(), &activate);
  QApplication::sendEvent(form.get(), &activate);
  EXPECT_EQ(form->recentMenu()->actions().at(0), first.data());
  // Another start of the program added a file meanwhile.
  config::AddRecentFile(config::ConfigPath(dir.path().toStdString()), "/x/b.ini");
  QApplication::sendEvent(form.get(), &activate);
  EXPECT_EQ(RecentCaptions(*form), (QStringList{QStringLiteral("0=") + a, QStringLiteral("1=/x/b.ini")}));
}

// RecentEntries has no value before anything is stored; a path that is part of a stored entry, or
// equal to one, is not added again. RecentEntryPath splits at the first "=": "0=/a=b.ini" gives
// "/a=b.ini", an entry without "=" is returned whole, and "3=" gives an empty path.
TEST(RecentFiles, AddRecentFileKeysAndSubstrings) {
  QTemporaryDir dir;
  const std::string ini = config::ConfigPath(dir.path().toStdString());
  EXPECT_FALSE(config::RecentEntries(ini).has_value());
  config::AddRecentFile(ini, "/s/long-name.ini");
  config::AddRecentFile(ini, "/s/long-name");  // a part of a stored entry counts as present
  config::AddRecentFile(ini, "/s/b.ini");
  config::AddRecentFile(ini, "/s/b.ini");
  EXPECT_EQ(config::RecentEntries(ini), (std::vector<std::string>{"0=/s/long-name.ini", "1=/s/b.ini"}));

  struct Case {
    const char* entry;
    const char* path;
  };
  for (const Case& c : {Case{"0=/a=b.ini", "/a=b.ini"}, Case{"no-equals", "no-equals"}, Case{"3=", ""}}) {
    EXPECT_EQ(config::RecentEntryPath(c.entry), c.path);
  }
}

}  // namespace
}  // namespace quenvale::ui::testing
