/*
 * Checks how the form's action dialogs are wired to the script list. The fixture installs the
 * dialogs on the form. Each test then drives the form through editLineAt, a panel button click or
 * a direct rewrite. WhenModal handlers answer each modal dialog as it appears and record its
 * object name and the form's dialogEditMode at that moment. Assertions read back the active
 * document's lines, captions and modified mark. Tests that use cell positions show the form and
 * wait for it to be exposed first, because cellCentre is only meaningful once the view has laid
 * out its rows.
 */
#include <QSignalSpy>

#include "DialogRig.h"
#include "UiFixture.h"
#include "model/Catalogue.h"
#include "ui/assembly/Assembly.h"

namespace quenvale::ui::testing {
namespace {

// Fixture that starts every test with the action dialogs installed on the form; the ActionDialogs
// value is kept as a member for the whole test.
class DialogWiring : public UiFixture {
 protected:
  ActionDialogs dialogs;
  void SetUp() override {
    // The base SetUp runs first because it creates form and services, which InstallActionDialogs
    // dereferences.
    UiFixture::SetUp();
    dialogs = InstallActionDialogs(*form, *services);
  }

  // Builds a Window-filter line whose key column holds the keyword, with fixed x, delay and note
  // columns; the caption is passed through unchanged so tests can see whether the document
  // renumbers it.
  static model::ScriptLine WindowLine(const std::string& caption, std::string_view keyword) {
    model::Columns c{};
    c[model::lvKeyBoard] = std::string(keyword);
    c[model::lvX] = "x";
    c[model::lvDelay] = "1";
    c[model::lvFilter] = "Window";
    c[model::lvNote] = "note";
    return model::ScriptLine(caption, c);
  }

  // Gives the screen position of a cell's centre, mapping the view's visual rectangle out through
  // the viewport, because editLineAt takes a global point.
  QPoint cellCentre(int row, int column) {
    ScriptView* v = doc().view();
    return v->viewport()->mapToGlobal(v->visualRect(doc().model()->index(row, column)).center());
  }
};

// Four lines all captioned "7" are loaded, then row 2 is rewritten; exactly one dataChanged must
// follow, only that row takes its one-based position "3" as caption, and its columns must equal
// the given ones, including the cleared note.
TEST_F(DialogWiring, ARewrittenLineIsNumberedWithItsPositionInOneUpdate) {
  auto* model = doc().model();
  model->loadLines(std::vector<model::ScriptLine>(4, WindowLine("7", model::kCloseWindow)), true);
  // The spy is attached after loading so that only signals from the rewrite are counted.
  QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
  model::Columns c = WindowLine("", model::kActivateWindow).tenColumns();
  c[model::lvNote].clear();
  form->activeScript().rewriteLine(2, c);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(captions(), (std::vector<std::string>{"7", "7", "3", "7"}));
  EXPECT_EQ(model->lines()[2].tenColumns(), c);
  EXPECT_TRUE(doc(0).modified()) << "a rewrite marks its tab";
}

// Every dialog item of the panel opens its dialog in add mode, also right
// after an edit; the edit command opens the dialog of the line's keyword in
// edit mode, filled from that line.
TEST_F(DialogWiring, PanelItemsAndTheEditCommandOpenTheMatchingDialog) {
  // Pairs a panel button's object name with the keyword of the line it edits and the dialog object
  // name that both the edit path and the add path must open.
  struct Case {
    const char* button;
    std::string_view keyword;
    const char* dialog;
  };
  const Case cases[] = {
      {"btnCloseWindow", model::kCloseWindow, "Form_CloseWinow"},
      {"btnWaitWindow", model::kWaitWindow, "Form_WaitWindow"},
      {"btnMoveWindow", model::kMoveWindow, "Form_MoveWindow"},
      {"btnActivateWindow", model::kActivateWindow, "Form_ActivateWindow"},
      {"btnIfWindowExist", model::kIfExistWindow, "Form_IFWindowExist"},
      {"btnOpenFile", model::kOpenFile, "Form_OpenFile"},
      {"btnCopyFile", model::kCopyFile, "Form_CopyFile"},
      {"btnDelFile", model::kDeleteFile, "Form_DelFile"},
      {"btnIfFileExist", model::kIfExistFile, "Form_IFFileExist"},
      {"btnAddText2Clip", model::kPutClipboard, "Form_AddText2ClipBoard"},
      {"btnShowMsg", model::kShowMessage, "Form_ShowMsg"},
      {"btnOpenSite", model::kOpenSite, "Form_OpenSite"},
      {"btnShutDown", model::kShutDown, "Form_ShutDown"},
      {"btnRunScript", model::kRunScript, "Form_RunScript"},
  };
  form->resize(1200, 600);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto* model = doc().model();
  std::vector<model::ScriptLine> lines;
  // One line per case in case order, so the row index equals the case index in the loop below.
  for (const Case& c : cases) lines.push_back(WindowLine("1", c.keyword));
  model->loadLines(std::move(lines), true);

  int row = 0;
  for (const Case& c : cases) {
    QString opened;
    bool editing = false;
    // The handler records what is visible while the dialog is up, then rejects it so no line is
    // written.
    WhenModal([&](QWidget* dialog) {
      opened = dialog->objectName();
      editing = form->dialogEditMode();
      static_cast<QDialog*>(dialog)->reject();
    });
    form->editLineAt(cellCentre(row, 2));
    EXPECT_EQ(opened, QLatin1String(c.dialog)) << c.keyword;
    EXPECT_TRUE(editing) << c.keyword;
    EXPECT_EQ(form->editedLineIndex(), row);

    opened.clear();
    WhenModal([&](QWidget* dialog) {
      opened = dialog->objectName();
      editing = form->dialogEditMode();
      static_cast<QDialog*>(dialog)->reject();
    });
    // Clicking right after the edit checks that the add path opens the same dialog with edit mode
    // off, even though the previous step left it on.
    QMetaObject::invokeMethod(form->findChild<QObject*>(QLatin1String(c.button)), "click");
    EXPECT_EQ(opened, QLatin1String(c.dialog)) << c.button;
    EXPECT_FALSE(editing) << c.button;
    ++row;
  }
  // 14 is the number of cases; rejected dialogs neither add nor change lines.
  EXPECT_EQ(model->lineCount(), 14);
  EXPECT_FALSE(doc(0).modified()) << "cancelled dialogs change nothing";
}

// The dialog for row 1 gets text typed into cbbListWin and OK; the rewritten line keeps its
// keyword, takes the typed text as x, loses its note, and gets caption "2" from its position
// instead of "4", while the tab caption gains " *".
TEST_F(DialogWiring, EditingALineThroughTheWindowRewritesItAndMarksTheTab) {
  form->resize(1200, 600);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto* model = doc().model();
  model->loadLines({WindowLine("4", model::kWaitWindow), WindowLine("4", model::kCloseWindow)}, true);
  ASSERT_FALSE(doc(0).modified());
  WhenModal([](QWidget* dialog) {
    DialogRig::type(dialog, "cbbListWin", QStringLiteral("Máy tính"));
    DialogRig::click(dialog, "OK");
  });
  form->editLineAt(cellCentre(1, 5));
  const model::ScriptLine& line = model->lines()[1];
  EXPECT_EQ(line.caption(), "2");
  EXPECT_EQ(line.column(model::lvKeyBoard), "CLOSE WINDOW");
  EXPECT_EQ(line.column(model::lvX), "Máy tính");
  EXPECT_EQ(line.column(model::lvNote), "");
  EXPECT_EQ(form->tabCaption(0), QStringLiteral("Kịch bản 0 *"));
}

TEST_F(DialogWiring, TheDirectClipboardItemsAppendAtOnceAndMarkTheTab) {
  fill(4);
  form->editLineAt(QPoint(-1000, -1000));  // nothing under the pointer, nothing selected
  for (const char* button : {"btnClearClipboard", "btnPasteClipboard"}) {
    QMetaObject::invokeMethod(form->findChild<QObject*>(QLatin1String(button)), "click");
  }
  // The two clipboard buttons append without opening a dialog, so the new lines are numbered 5 and
  // 6 after the four filled ones.
  EXPECT_EQ(captions(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  // Expected columns for a direct clipboard line: key, delay "1" and filter "Window", every other
  // column empty.
  auto expected = [](std::string_view keyword) {
    model::Columns c{};
    c[model::lvKeyBoard] = std::string(keyword);
    c[model::lvDelay] = "1";
    c[model::lvFilter] = "Window";
    return c;
  };
  EXPECT_EQ(doc().model()->lines()[4].tenColumns(), expected(model::kClearClipboard));
  EXPECT_EQ(doc().model()->lines()[5].tenColumns(), expected(model::kPasteFromClipboard));
  EXPECT_TRUE(doc(0).modified());
  // Answering No to the close question still closes the tab, and the question is asked exactly
  // once.
  prompts.answers = {Answer::No};
  EXPECT_TRUE(form->closeActiveTab());
  EXPECT_EQ(prompts.count(QStringLiteral("ask")), 1) << "closing asks before the lines are lost";
}

// The cancelled edit leaves dialogEditMode on; the btnDelFile dialog then takes the scripted open
// answer through btnOpen and OK, and the result must be a new row 1 captioned "2" while the
// copy-file line stays as it was.
TEST_F(DialogWiring, AnEditThenAnAddFromThePanelAppendsAndLeavesTheEditedLine) {
  form->resize(1200, 600);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto* model = doc().model();
  model->loadLines({WindowLine("1", model::kCopyFile)}, true);
  WhenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  form->editLineAt(cellCentre(0, 3));
  ASSERT_TRUE(form->dialogEditMode());
  prompts.openAnswers = {QStringLiteral("/tmp/gone.txt")};
  WhenModal([](QWidget* dialog) {
    DialogRig::click(dialog, "btnOpen");
    DialogRig::click(dialog, "OK");
  });
  QMetaObject::invokeMethod(form->findChild<QObject*>(QStringLiteral("btnDelFile")), "click");
  ASSERT_EQ(model->lineCount(), 2);
  EXPECT_EQ(model->lines()[0].column(model::lvKeyBoard), "COPY FILE");
  EXPECT_EQ(model->lines()[1].caption(), "2");
  EXPECT_EQ(model->lines()[1].column(model::lvKeyBoard), "DELETE FILE");
  EXPECT_EQ(model->lines()[1].column(model::lvX), "/tmp/gone.txt");
}

}  // namespace
}  // namespace quenvale::ui::testing
