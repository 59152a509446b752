/*
 * Tests the four file-line dialogs (open, delete, the "[IF]EXIST FILE" branch and copy) on the
 * DialogRig fixture, which provides a script model, a prompts recorder that hands out scripted
 * answers, and the helpers click, type, informs and freshScript. The checks cover how empty paths
 * are reported, which actions enable OK, and which filter each browse offers. They also cover the
 * branch dialog's tabs and Cancel, how edit mode rewrites every column of a line, and whether a
 * real QFileDialog accepts a typed name of a file that does not exist yet. Browse answers are used
 * in order, one per browse.
 */
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "DialogRig.h"
#include "model/Catalogue.h"
#include "ui/dialogs/Form_CopyFiles.h"
#include "ui/dialogs/Form_DelFiles.h"
#include "ui/dialogs/Form_IFFilesExist.h"
#include "ui/dialogs/Form_OpenFiles.h"
#include "ui/Prompts.h"

namespace quenvale::ui::testing {
namespace {

using Cols = model::Columns;
using Texts = std::vector<QString>;

// The fixture adds nothing to DialogRig; it only names the suite.
class FileDialogs : public DialogRig {};

// Expected inform text when the first path field is empty.
const QString kNoFile = QStringLiteral("Bạn chưa nhập tên tập tin !!!");
// Expected inform text when only the copy dialog's destination field is empty.
const QString kNoDestination = QStringLiteral("Bạn chưa nhập đường dẫn đến !!!");

// Only the first empty field is reported: copy with "" and "/out" gives just kNoFile, and "/a"
// with "" gives just kNoDestination. The dialog stays open and no line is added, yet the script is
// expected to report modified().
TEST_F(FileDialogs, EmptyPathsAreReportedFirstFieldFirstAndTheTabIsMarked) {
  struct Case {
    const char* what;
    // A factory rather than an instance, so each case starts from a newly built dialog.
    std::function<std::unique_ptr<TFileDialog>()> make;
    QString source;
    QString destination;
    Texts messages;
  };
  const Case cases[] = {
      {"open, empty", [&] { return std::make_unique<TForm_OpenFile>(script, prompts); }, "", "", {kNoFile}},
      {"delete, empty", [&] { return std::make_unique<TForm_DelFile>(script, prompts); }, "", "", {kNoFile}},
      {"branch, empty", [&] { return std::make_unique<TForm_IFFileExist>(script, prompts); }, "", "", {kNoFile}},
      {"copy, both empty", [&] { return std::make_unique<TForm_CopyFile>(script, prompts); }, "", "", {kNoFile}},
      {"copy, no source", [&] { return std::make_unique<TForm_CopyFile>(script, prompts); }, "", "/out", {kNoFile}},
      {"copy, no destination", [&] { return std::make_unique<TForm_CopyFile>(script, prompts); }, "/a", "",
       {kNoDestination}},
  };
  for (const Case& c : cases) {
    // The script and the prompt record are reset so that prompts.shown[0] is this case's first
    // prompt.
    freshScript();
    prompts.shown.clear();
    auto dialog = c.make();
    dialog->show();
    // Without this, the click would land on a disabled button and no check would run.
    dialog->OK->setEnabled(true);  // as after a browse on an earlier opening
    dialog->edtPathName->setText(c.source);
    // Only the copy dialog has a second path field; dynamic_cast yields null for the other three.
    if (auto* copy = dynamic_cast<TForm_CopyFile*>(dialog.get())) copy->edtPathName2->setText(c.destination);
    click(dialog.get(), "OK");
    EXPECT_EQ(informs(), c.messages) << c.what;
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Thông Báo")) << c.what;
    EXPECT_TRUE(dialog->isVisible()) << c.what;
    EXPECT_TRUE(script.lines().empty()) << c.what;
    EXPECT_TRUE(script.modified()) << c.what;
  }
}

// The enabling rule differs per dialog. Open enables on any path change. Delete and branch enable
// only after a completed browse. Copy enables only when a browse leaves both paths filled.
TEST_F(FileDialogs, WhatEnablesXong) {
  script.setLines({Line("OPEN FILE", [](Cols& c) { c[model::lvX] = "/a"; c[model::lvY] = "/b"; })});
  // Open file: any change of the path, the edit-mode prefill included.
  {
    TForm_OpenFile open(script, prompts);
    open.show();
    EXPECT_FALSE(open.OK->isEnabled());
    type(&open, "edtPathName", QStringLiteral("x"));
    EXPECT_TRUE(open.OK->isEnabled());
    TForm_OpenFile edited(script, prompts);
    // setDialogEdit must come before show, because the prefill happens when the dialog is shown.
    script.setDialogEdit(0);
    edited.show();
    EXPECT_TRUE(edited.OK->isEnabled());
    // Back to add mode, so the next dialogs open empty.
    script.clearDialogEdit();
  }
  // Delete and branch: typing does not, the edit-mode prefill does not, a browse does.
  TForm_DelFile del(script, prompts);
  TForm_IFFileExist branch(script, prompts);
  // The casts give the initializer list one element type, so both dialogs run the same checks.
  for (TFileDialog* d : {static_cast<TFileDialog*>(&del), static_cast<TFileDialog*>(&branch)}) {
    d->show();
    type(d, "edtPathName", QStringLiteral("typed"));
    EXPECT_FALSE(d->OK->isEnabled()) << d->objectName().toStdString();
    d->hide();
    script.setDialogEdit(0);
    d->show();
    EXPECT_EQ(d->edtPathName->text(), QStringLiteral("/a"));
    EXPECT_FALSE(d->OK->isEnabled()) << d->objectName().toStdString();
    script.clearDialogEdit();
    // The first browse is cancelled (nullopt) and the second picks "/picked".
    prompts.openAnswers = {std::nullopt, QStringLiteral("/picked")};
    // The delete dialog browses with btnOpen and the branch dialog with Refresh.
    click(d, d == &del ? "btnOpen" : "Refresh");
    EXPECT_FALSE(d->OK->isEnabled()) << "a cancelled browse changes nothing";
    EXPECT_EQ(d->edtPathName->text(), QStringLiteral("/a"));
    click(d, d == &del ? "btnOpen" : "Refresh");
    EXPECT_TRUE(d->OK->isEnabled()) << d->objectName().toStdString();
    EXPECT_EQ(d->edtPathName->text(), QStringLiteral("/picked"));
  }
  // Copy: only a browse that leaves both paths filled.
  TForm_CopyFile copy(script, prompts);
  copy.show();
  type(&copy, "edtPathName", QStringLiteral("/typed"));
  type(&copy, "edtPathName2", QStringLiteral("/typed"));
  EXPECT_FALSE(copy.OK->isEnabled());
  // With the destination emptied, the source browse leaves only one path filled, so OK stays
  // disabled.
  copy.edtPathName2->clear();
  prompts.openAnswers = {QStringLiteral("/src.txt")};
  click(&copy, "btnOpen1");
  EXPECT_FALSE(copy.OK->isEnabled());
  // The destination browse asks for a folder, so its answer comes from folderAnswers and not
  // openAnswers.
  prompts.folderAnswers = {QStringLiteral("/dest")};
  click(&copy, "btnOpen2");
  EXPECT_TRUE(copy.OK->isEnabled());
}

// No answers are set; the test only records each browse's kind and filter. The expected order is:
// open's browse (all files), copy's source (all files), copy's destination (folder, no filter),
// branch Open with RadioButton2 checked (INI), Refresh (all files), and Button4 with RadioButton4
// checked (INI).
TEST_F(FileDialogs, BrowsesOfferTheirFiltersAndTheCopyDestinationIsAFolder) {
  TForm_OpenFile open(script, prompts);
  TForm_CopyFile copy(script, prompts);
  TForm_IFFileExist branch(script, prompts);
  open.show();
  click(&open, "btnOpen");
  copy.show();
  click(&copy, "btnOpen1");
  click(&copy, "btnOpen2");
  branch.show();
  branch.PageControl1->RadioButton2->setChecked(true);
  branch.PageControl1->RadioButton4->setChecked(true);
  click(&branch, "Open");
  click(&branch, "Refresh");  // after a script browse, still every file
  // Button4 is clicked with the second tab current.
  branch.PageControl1->setCurrentWidget(branch.PageControl1->TabSheet2);
  click(&branch, "Button4");
  std::vector<std::pair<QString, QString>> shown;
  for (const auto& s : prompts.shown) shown.emplace_back(s.kind, s.text);
  const QString all = QStringLiteral("All File (*)");
  const QString ini = QStringLiteral("INI File (*.ini)");
  const QString open1 = QStringLiteral("open");
  EXPECT_EQ(shown, (std::vector<std::pair<QString, QString>>{{open1, all},
                                                              {open1, all},
                                                              {QStringLiteral("folder"), QString()},
                                                              {open1, ini},
                                                              {open1, all},
                                                              {open1, ini}}));
}

TEST_F(FileDialogs, TheBranchDialogOpensOnItsFirstTabAndCancelChangesNothing) {
  TForm_IFFileExist branch(script, prompts);
  BranchPages* pages = branch.PageControl1;
  branch.show();
  // On its first showing, the dialog is on TabSheet1.
  EXPECT_EQ(pages->currentWidget(), pages->TabSheet1);
  EXPECT_EQ(pages->tabText(0), QStringLiteral("Nếu tập tin tồn tại"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("Ngược lại"));
  // The one answer is taken by Button4's browse.
  prompts.openAnswers = {QStringLiteral("/s/b.ini")};
  pages->setCurrentWidget(pages->TabSheet2);
  // A real mouse click rather than setChecked, so the radio button is toggled through input as a
  // user would.
  QTest::mouseClick(pages->RadioButton4, Qt::LeftButton);
  click(&branch, "Button4");
  // The browsed path lands in the second tab's Edit2.
  EXPECT_EQ(pages->Edit2->text(), QStringLiteral("/s/b.ini"));
  click(&branch, "Cancel");
  EXPECT_FALSE(branch.isVisible());
  EXPECT_TRUE(script.lines().empty());
  // Unlike a refused OK, Cancel leaves modified() false.
  EXPECT_FALSE(script.modified());
  branch.show();
  // A second showing keeps the last tab, so only the first showing is sure to open on TabSheet1.
  EXPECT_EQ(pages->currentWidget(), pages->TabSheet2) << "the tab last shown";
}

// The edited line has X, Y, Button, Delay and Note filled, and OK rewrites all ten columns. Only
// the columns the dialog uses survive: open and delete keep X and Delay, copy also keeps Y, the
// branch also keeps Y and Button, and the note is cleared each time.
TEST_F(FileDialogs, EditModeRewritesEveryColumnAndClearsTheNote) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TFileDialog>()> make;
    model::ScriptLine line;
    Cols expected;
  };
  auto with = [](Cols& c) {
    c[model::lvX] = "/a/x.txt";
    c[model::lvY] = "/b";
    c[model::lvButton] = "/c.ini";
    c[model::lvDelay] = "7";
    c[model::lvNote] = "note";
  };
  const Case cases[] = {
      {"open", [&] { return std::make_unique<TForm_OpenFile>(script, prompts); }, Line("OPEN FILE", with),
       Line("OPEN FILE", [](Cols& c) { c[model::lvX] = "/a/x.txt"; c[model::lvDelay] = "7"; }).tenColumns()},
      {"copy", [&] { return std::make_unique<TForm_CopyFile>(script, prompts); }, Line("COPY FILE", with),
       Line("COPY FILE", [](Cols& c) { c[model::lvX] = "/a/x.txt"; c[model::lvY] = "/b"; c[model::lvDelay] = "7"; })
           .tenColumns()},
      {"delete", [&] { return std::make_unique<TForm_DelFile>(script, prompts); }, Line("DELETE FILE", with),
       Line("DELETE FILE", [](Cols& c) { c[model::lvX] = "/a/x.txt"; c[model::lvDelay] = "7"; }).tenColumns()},
      {"branch", [&] { return std::make_unique<TForm_IFFileExist>(script, prompts); }, Line("[IF]EXIST FILE", with),
       Line("[IF]EXIST FILE", [](Cols& c) {
         c[model::lvX] = "/a/x.txt"; c[model::lvY] = "/b"; c[model::lvButton] = "/c.ini"; c[model::lvDelay] = "7";
       }).tenColumns()},
  };
  for (const Case& c : cases) {
    freshScript();
    script.setLines({Line("X"), c.line});
    script.setDialogEdit(1);
    auto dialog = c.make();
    // Set before show; edit mode is expected to close the dialog on OK either way.
    dialog->OK->setEnabled(true);  // as after a browse on an earlier opening
    dialog->show();
    click(dialog.get(), "OK");
    EXPECT_FALSE(dialog->isVisible()) << c.what;
    EXPECT_EQ(script.lines()[1].caption(), "2") << c.what;
    EXPECT_EQ(script.lines()[1].tenColumns(), c.expected) << c.what;
    EXPECT_TRUE(script.modified()) << c.what;
  }
  // In edit mode nothing is checked: an emptied path is written.
  script.setLines({Line("DELETE FILE", with)});
  script.setDialogEdit(0);
  TForm_DelFile del(script, prompts);
  del.OK->setEnabled(true);
  del.show();
  del.edtPathName->clear();
  click(&del, "OK");
  EXPECT_TRUE(informs().empty());
  EXPECT_EQ(script.lines()[0].column(model::lvX), "");
}

// The browses take a typed name of a file that does not exist yet, the usual
// target of "[IF]EXIST FILE": the real file dialog, a name typed and Enter.
TEST_F(FileDialogs, TheBrowseTakesATypedNewName) {
  // A new empty directory, so the typed name cannot already exist there.
  QTemporaryDir dir;
  // These prompts show actual Qt dialogs, so the browse really opens a QFileDialog.
  WidgetPrompts real;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TFileDialog>()> make;
    const char* browse;
  };
  const Case cases[] = {
      {"delete", [&] { return std::make_unique<TForm_DelFile>(script, real); }, "btnOpen"},
      {"branch", [&] { return std::make_unique<TForm_IFFileExist>(script, real); }, "Refresh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dialog = c.make();
    dialog->show();
    ASSERT_FALSE(dialog->OK->isEnabled());
    bool typed = false;
    // The callback runs once the browse's modal dialog is up. It points the chooser at the
    // temporary directory, types the name into the widget named "fileNameEdit" and presses Return.
    // An ASSERT failing in here returns only from the lambda.
    WhenModal([&](QWidget* modal) {
      auto* chooser = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(chooser, nullptr) << modal->metaObject()->className();
      chooser->setDirectory(dir.path());
      auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QStringLiteral("chưa có.txt"));
      typed = true;
      QTest::keyClick(name, Qt::Key_Return);
      if (chooser->isVisible()) chooser->reject();  // refused: the test fails below, without hanging
    });
    click(dialog.get(), c.browse);
    // If typed is still false, no modal dialog was seen during the browse.
    EXPECT_TRUE(typed);
    EXPECT_EQ(dialog->edtPathName->text(), dir.filePath(QStringLiteral("chưa có.txt")));
    EXPECT_TRUE(dialog->OK->isEnabled());
    // Accepting the name must not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chưa có.txt"))));
  }
}

}  // namespace
}  // namespace quenvale::ui::testing
