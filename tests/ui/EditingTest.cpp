/*
 * Checks the editing commands of the main form: copy, cut, paste, delete, moves, drags, and the
 * edit command that chooses between the in-place editor Edit1, an action dialog, or nothing. Most
 * cases rebuild the form with makeForm, fill it with lines keyed k1 to kN, act, and then compare
 * keys(), captions() and the first tab's modified mark. The EditCommand fixture shows the form and
 * registers a CountingDialog for copy-file lines, so dialog openings are counted without a real
 * window. It also loads four lines of different filters. Points are converted between viewport,
 * window and screen coordinates because editLineAt takes a global point while Edit1 is placed in
 * window coordinates.
 */
#include <QCursor>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include "UiFixture.h"
#include "model/Catalogue.h"

namespace quenvale::ui::testing {
namespace {

using Editing = UiFixture;
using Keys = std::vector<std::string>;

TEST_F(Editing, CopyAndPasteTakeTheBlockFromTheFirstSelectedLine) {
  // Rows copied, rows selected when pasting (empty pastes at the end), and the keys that must
  // result.
  struct Case {
    const char* what;
    std::vector<int> copyRows;
    std::vector<int> pasteSelection;  // empty: paste at the end
    Keys after;
  };
  // Copy takes as many lines as were selected, starting at the first selected one: rows 1 and 3
  // copy k2 and k3, not k2 and k4; a paste goes after the first selected line, so selecting rows 0
  // and 2 inserts after k1.
  const Case cases[] = {
      {"block 1-5 after line 5", {0, 1, 2, 3, 4}, {4}, {"k1", "k2", "k3", "k4", "k5", "k1", "k2", "k3", "k4", "k5", "k6"}},
      {"lines 2 and 4 copy lines 2 and 3", {1, 3}, {}, {"k1", "k2", "k3", "k4", "k5", "k6", "k2", "k3"}},
      {"after the first selected line", {5}, {0, 2}, {"k1", "k6", "k2", "k3", "k4", "k5", "k6"}},
  };
  for (const Case& c : cases) {
    makeForm();
    fill(6);
    ScriptView* view = doc().view();
    view->selectRows(c.copyRows);
    form->copyLines();
    view->selectRows(c.pasteSelection);
    // An empty case also clears the selection, so the paste goes to the end of the list.
    if (c.pasteSelection.empty()) view->clearSelection();
    form->pasteLines();
    EXPECT_EQ(keys(), c.after) << c.what;
    EXPECT_TRUE(doc(0).modified()) << c.what;
  }
}

TEST_F(Editing, CopiesAreContentAndTheLastCopyWins) {
  fill(4);
  ScriptView* view = doc().view();
  view->selectRows({0, 1, 2});
  form->copyLines();
  // The cut of row 3 replaces the three-line copy, so the pastes below bring one line.
  view->selectRows({3});
  form->cutLines();  // cut keeps the line in the list
  EXPECT_EQ(doc().model()->lineCount(), 4);
  // Changing or deleting the original does not change the copy.
  doc().model()->setCell(3, model::lvKeyBoard, QStringLiteral("changed"));
  view->selectRows({3});
  form->deleteLines();
  view->clearSelection();
  // Row 3 was deleted, leaving k1 to k3, and the paste appends the copy taken at cut time with its
  // key "k4", not "changed".
  form->pasteLines();
  EXPECT_EQ(keys(), (Keys{"k1", "k2", "k3", "k4"}));
  // Pasted into another tab, and again.
  form->NewClick();
  // The copy outlives the tab switch and can be pasted more than once.
  form->pasteLines();
  form->pasteLines();
  EXPECT_EQ(keys(), (Keys{"k4", "k4"}));
}

// The mark comes from the script's lines themselves, whatever changes them.
TEST_F(Editing, EveryChangeOfTheLinesMarksTheirTab) {
  // Each case acts on a fresh three-line form and says whether the first tab must end up marked.
  struct Case {
    const char* what;
    std::function<void(TMain_Form&, ScriptView&)> act;
    bool marked;
  };
  // Columns shared by the append and rewrite cases.
  const model::Columns columns = Line("9", "x").tenColumns();
  // Unmarked cases change no line: a copy alone, moving the first line up, and writing "k2" into
  // row 1, whose key is already k2.
  const Case cases[] = {
      {"copy", [](TMain_Form& f, ScriptView& v) { v.selectRows({0}); f.copyLines(); }, false},
      {"paste", [](TMain_Form& f, ScriptView& v) { v.selectRows({0}); f.copyLines(); f.pasteLines(); }, true},
      {"move down", [](TMain_Form& f, ScriptView& v) { v.selectRows({0}); f.moveLineDown(); }, true},
      {"move up on the first line", [](TMain_Form& f, ScriptView& v) { v.selectRows({0}); f.moveLineUp(); }, false},
      {"drag", [](TMain_Form&, ScriptView& v) { v.selectRows({0}); v.moveSelectedBefore(-1); }, true},
      {"a cell", [](TMain_Form&, ScriptView& v) { v.scriptModel()->setCell(1, model::lvNote, "n"); }, true},
      {"a cell left as it was", [](TMain_Form&, ScriptView& v) { v.scriptModel()->setCell(1, model::lvKeyBoard, "k2"); },
       false},
      {"a line appended by a dialog", [&](TMain_Form& f, ScriptView&) { f.activeScript().appendLine(columns); }, true},
      {"a line rewritten by a dialog", [&](TMain_Form& f, ScriptView&) { f.activeScript().rewriteLine(2, columns); }, true},
  };
  for (const Case& c : cases) {
    // A new form per case keeps marks from one case out of the next.
    makeForm();
    fill(3);
    c.act(*form, *doc().view());
    EXPECT_EQ(doc(0).modified(), c.marked) << c.what;
  }

  // The tab whose lines change is marked, whichever tab shows.
  makeForm();
  fill(3);
  // The new tab becomes the one shown, yet a change made through tab 0's model marks tab 0 only.
  form->NewClick();
  form->LV(0)->scriptModel()->setCell(0, model::lvNote, QStringLiteral("n"));
  EXPECT_TRUE(doc(0).modified());
  EXPECT_FALSE(doc(1).modified());
}

TEST_F(Editing, LoadingAFileMarksOnlyWhenItJoinsLinesAlreadyThere) {
  // A two-line script file that each case opens.
  const QString file = writeScript("s.ini", 2);
  struct Case {
    const char* what;
    int linesBefore;
    bool clear;
    bool marked;
  };
  // Only appending to lines already there marks the tab; loading into an empty tab or replacing
  // with Clear does not.
  const Case cases[] = {
      {"into an empty tab", 0, false, false},
      {"in place of the lines (Clear)", 3, true, false},
      {"after the lines there", 3, false, true},
  };
  for (const Case& c : cases) {
    makeForm();
    fill(c.linesBefore);
    // The flag is copied so the option lambda captures the case's value by copy.
    const bool clear = c.clear;
    form->setOptions(MainOptions{.clear = [clear] { return clear; }});
    prompts.openAnswers = {file};
    form->OpenClick();
    // Clear replaces the lines, giving 2; otherwise the 2 loaded lines follow the existing ones.
    EXPECT_EQ(doc().model()->lineCount(), c.clear ? 2 : c.linesBefore + 2) << c.what;
    EXPECT_EQ(doc(0).modified(), c.marked) << c.what;
  }
}

TEST_F(Editing, DeleteMarksEvenWithoutSelection) {
  fill(3);
  // With nothing selected, no line is removed but the tab is still marked.
  form->deleteLines();
  EXPECT_EQ(doc().model()->lineCount(), 3);
  EXPECT_TRUE(doc(0).modified());
  doc().view()->selectRows({0, 2});
  // Rows 0 and 2 are removed together, leaving only k2.
  form->deleteLines();
  EXPECT_EQ(keys(), (Keys{"k2"}));
}

TEST_F(Editing, MoveUpAndDownSwapWithTheNeighbour) {
  struct Case {
    const char* what;
    bool up;
    int selected;
    Keys after;
    int selectedAfter;
  };
  // At either edge the move does nothing and leaves the tab unmarked; otherwise the line swaps
  // with its neighbour and the selection follows it.
  const Case cases[] = {
      {"up on the first line", true, 0, {"k1", "k2", "k3"}, 0},
      {"down on the last line", false, 2, {"k1", "k2", "k3"}, 2},
      {"down", false, 0, {"k2", "k1", "k3"}, 1},
      {"up", true, 2, {"k1", "k3", "k2"}, 1},
  };
  for (const Case& c : cases) {
    makeForm();
    fill(3);
    doc().view()->selectRows({c.selected});
    c.up ? form->moveLineUp() : form->moveLineDown();
    EXPECT_EQ(keys(), c.after) << c.what;
    EXPECT_EQ(doc().view()->selectedRowList(), std::vector<int>{c.selectedAfter}) << c.what;
    EXPECT_EQ(doc(0).modified(), c.after != (Keys{"k1", "k2", "k3"})) << c.what;
  }
  // The line number travels with the line.
  EXPECT_EQ(captions(), (Keys{"1", "3", "2"}));
}

TEST_F(Editing, DraggedLinesLandBeforeTheTarget) {
  struct Case {
    const char* what;
    std::vector<int> rows;
    int target;
    Keys after;
  };
  // moveSelectedBefore places the selected lines in their order before the target row, with -1
  // meaning after the last line: k1 and k3 before k5 gives k2, k4, k1, k3, k5. A target inside the
  // selection, or the row right after it, leaves the list and the mark untouched.
  const Case cases[] = {
      {"down before line 5", {0, 2}, 4, {"k2", "k4", "k1", "k3", "k5"}},
      {"up before line 1", {3, 4}, 0, {"k4", "k5", "k1", "k2", "k3"}},
      {"below the last line", {1}, -1, {"k1", "k3", "k4", "k5", "k2"}},
      {"onto a dragged line: ignored", {1, 2}, 2, {"k1", "k2", "k3", "k4", "k5"}},
      {"right before the next line: no change", {1, 2}, 3, {"k1", "k2", "k3", "k4", "k5"}},
  };
  for (const Case& c : cases) {
    makeForm();
    fill(5);
    doc().view()->selectRows(c.rows);
    doc().view()->moveSelectedBefore(c.target);
    EXPECT_EQ(keys(), c.after) << c.what;
    EXPECT_EQ(doc(0).modified(), c.after != (Keys{"k1", "k2", "k3", "k4", "k5"})) << c.what;
  }
}

// A dialog that counts its openings and closes at once.
class CountingDialog final : public QDialog {
 public:
  int opened = 0;
  // Never shows a window; every opening is counted and reported as rejected, so the form behaves
  // as if the dialog was cancelled.
  int exec() override {
    ++opened;
    return Rejected;
  }
};

class EditCommand : public UiFixture {
 protected:
  CountingDialog copyDialog;
  // Declared after copyDialog, so it binds to an already constructed member.
  int& opened = copyDialog.opened;
  void SetUp() override {
    UiFixture::SetUp();
    form->resize(1200, 600);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Only copy-file lines reach copyDialog, so opened counts their dialog openings.
    form->setActionDialog(model::kCopyFile, &copyDialog);
    doc().model()->loadLines({Line("1", "k1", "Click"), Line("2", "abc", "Send"),
                                    Line("3", "COPY FILE", "Window"), Line("4", "CLEAR CLIPBOARD", "Window")},
                                   false);
  }
  // Screen position of a cell's centre, the kind of point editLineAt takes.
  QPoint cellCentre(int row, int column) {
    ScriptView* v = doc().view();
    return v->viewport()->mapToGlobal(cellAt(row, column));
  }
  // In the list's viewport.
  QPoint cellAt(int row, int column) {
    return doc().view()->visualRect(doc().model()->index(row, column)).center();
  }
  // Where the editor would sit over that cell, in the window.
  QPoint editorPlace(int row, int column) {
    ScriptView* v = doc().view();
    return v->viewport()->mapTo(form.get(), v->visualRect(doc().model()->index(row, column)).topLeft());
  }
  // Reads a column through the given tab's model, so a tab other than the shown one can be
  // checked.
  std::string cell(int tab, int row, model::Column column) {
    return std::string(form->LV(tab)->scriptModel()->lines()[static_cast<std::size_t>(row)].columnOrEmpty(column));
  }
};

TEST_F(EditCommand, ColumnRulesDecideBetweenInPlaceDialogAndNothing) {
  struct Case {
    int row;
    int column;
    const char* expect;  // "cell", "dialog", "mode" (edit mode, no dialog), "none"
  };
  // Traces: the Click line edits columns 2 and 4 in place; the Send line edits columns 1 and 10 in
  // place; the COPY FILE line opens its dialog from columns 1 and 5; the CLEAR CLIPBOARD line
  // enters edit mode without a dialog. Columns 0 and 9 do nothing on any of these lines.
  const Case cases[] = {
      {0, 4, "cell"},  {0, 2, "cell"},   {0, 1, "none"},   {0, 0, "none"},  {0, 9, "none"},
      {1, 1, "cell"},  {1, 10, "cell"},  {1, 2, "none"},   {1, 3, "none"},  {2, 5, "dialog"},
      {2, 1, "dialog"}, {2, 0, "none"},  {2, 9, "none"},   {3, 4, "mode"},
  };
  for (const Case& c : cases) {
    // Resetting the editor, edit mode and count makes each case see only its own call.
    form->Edit1->hide();
    form->clearDialogEditMode();
    opened = 0;
    form->editLineAt(cellCentre(c.row, c.column));
    const std::string expect = c.expect;
    EXPECT_EQ(form->Edit1->isVisible(), expect == "cell") << c.row << "," << c.column;
    EXPECT_EQ(opened, expect == "dialog" ? 1 : 0) << c.row << "," << c.column;
    EXPECT_EQ(form->dialogEditMode(), expect == "dialog" || expect == "mode") << c.row << "," << c.column;
    if (form->dialogEditMode()) {
      EXPECT_EQ(form->editedLineIndex(), c.row);
    }
  }
}

// The editor opens with the cell's text fully selected, 120 pixels wide, at the cell's top-left in
// window coordinates; Return writes the text into the line's button column, hides the editor and
// marks the tab.
TEST_F(EditCommand, InPlaceEditorSitsOnTheCellAndEnterCommits) {
  form->editLineAt(cellCentre(0, 4));
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("Chuột Trái"));
  EXPECT_EQ(form->Edit1->selectedText(), form->Edit1->text());
  EXPECT_EQ(form->Edit1->width(), 120);
  ScriptView* v = doc().view();
  const QRect cell = v->visualRect(doc().model()->index(0, 4));
  EXPECT_EQ(form->Edit1->pos(), v->viewport()->mapTo(form.get(), cell.topLeft()));
  // Escape and other keys do nothing special.
  QTest::keyClick(form->Edit1, Qt::Key_Escape);
  EXPECT_TRUE(form->Edit1->isVisible());
  form->Edit1->setText(QStringLiteral("Chuột Phải"));
  QTest::keyClick(form->Edit1, Qt::Key_Return);
  EXPECT_FALSE(form->Edit1->isVisible());
  EXPECT_EQ(doc().model()->lines()[0].columnOrEmpty(model::lvButton), "Chuột Phải");
  EXPECT_TRUE(doc(0).modified());
}

TEST_F(EditCommand, AClickInTheListCommitsTheEditor) {
  // Column 10 on the Send line, the note column checked below.
  form->editLineAt(cellCentre(1, 11 - 1));
  ASSERT_TRUE(form->Edit1->isVisible());
  form->Edit1->setText(QStringLiteral("note"));
  ScriptView* v = doc().view();
  // A click on another row commits the editor's text into the line it was opened on.
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(doc().model()->index(3, 0)).center());
  EXPECT_FALSE(form->Edit1->isVisible());
  EXPECT_EQ(doc().model()->lines()[1].columnOrEmpty(model::lvNote), "note");
}

// With the pointer outside the list, the selection decides: nothing when empty, the dialog for the
// selected COPY FILE line, and the in-place editor for the selected Send line.
TEST_F(EditCommand, WithThePointerElsewhereTheSelectedLineIsEdited) {
  const QPoint outside = form->mapToGlobal(QPoint(5, 5));
  doc().view()->clearSelection();
  form->editLineAt(outside);
  EXPECT_FALSE(form->Edit1->isVisible());
  EXPECT_FALSE(form->dialogEditMode());

  doc().view()->selectRows({2});
  form->editLineAt(outside);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(form->editedLineIndex(), 2);

  doc().view()->selectRows({1});
  form->editLineAt(outside);
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("abc"));  // a Send line: its keys
}

// Once editing row 2 has turned edit mode on, the copy-file panel button opens the dialog once
// more, this time as an add, and edit mode is off afterwards.
TEST_F(EditCommand, PanelButtonsThatOpenDialogsLeaveEditMode) {
  const int& made = opened;
  form->editLineAt(cellCentre(2, 3));
  ASSERT_TRUE(form->dialogEditMode());
  form->findChild<QWidget*>(QStringLiteral("btnCopyFile"))->metaObject();
  opened = 0;
  QMetaObject::invokeMethod(form->findChild<QObject*>(QStringLiteral("btnCopyFile")), "click");
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(form->dialogEditMode());
}

// A double-click, Enter and "Sửa" from the pop-up each open the editor on
// their own line, wherever the pointer rests afterwards.
TEST_F(EditCommand, EachWayInOpensTheEditorOnItsLine) {
  ScriptView* v = doc().view();
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cellAt(1, 10));
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->pos(), editorPlace(1, 10));
  form->Edit1->setText(QStringLiteral("by double-click"));
  QTest::keyClick(form->Edit1, Qt::Key_Return);
  EXPECT_EQ(cell(0, 1, model::lvNote), "by double-click");

  // Enter: the current line and cell, not the line under the pointer.
  QCursor::setPos(cellCentre(0, 4));
  v->setCurrentIndex(doc().model()->index(1, 6));
  v->setFocus();
  QTest::keyClick(v, Qt::Key_Return);
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->pos(), editorPlace(1, 6));
  QTest::keyClick(form->Edit1, Qt::Key_Return);
  ASSERT_FALSE(form->Edit1->isVisible());
  // On a cell that is not edited in place, Enter takes the line's main one.
  v->setCurrentIndex(doc().model()->index(0, 1));
  QTest::keyClick(v, Qt::Key_Return);
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->pos(), editorPlace(0, 2));
  QTest::keyClick(form->Edit1, Qt::Key_Return);

  // "Sửa": the cell the menu was opened on, though the pointer moved on.
  emit v->customContextMenuRequested(cellAt(0, 5));
  ASSERT_TRUE(form->PopupMenu1->isVisible());
  QCursor::setPos(cellCentre(1, 4));
  form->PopupMenu1->setActiveAction(form->mniEdit);
  QTest::keyClick(form->PopupMenu1, Qt::Key_Return);
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->pos(), editorPlace(0, 5));
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("0"));
  // Opened below the last line: nothing to edit.
  form->Edit1->hide();
  // A point near the bottom of the viewport, below the fourth and last line.
  emit v->customContextMenuRequested(QPoint(5, v->viewport()->height() - 3));
  form->PopupMenu1->setActiveAction(form->mniEdit);
  QTest::keyClick(form->PopupMenu1, Qt::Key_Return);
  EXPECT_FALSE(form->Edit1->isVisible());
}

// Whatever moves the cells away from under the editor ends the edit in the
// line it was opened on, and the tab of that line is marked.
TEST_F(EditCommand, TheEditorEndsInItsOwnLineWhenTheViewChanges) {
  // Each case moves the cells from under the open editor in a different way.
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"another tab", [&] { form->NewClick(); }},
      {"a tab chosen on the strip", [&] {
         form->NewClick();
         form->setActiveTab(0);
       }},
      {"scrolled", [&] { doc().view()->verticalScrollBar()->setValue(50); }},
      {"resized", [&] { form->resize(1000, 500); }},
      {"hidden", [&] { form->hide(); }},
      {"minimised", [&] { form->showMinimized(); }},
      {"saved", [&] {
         prompts.saveAnswers = {path("saved.ini")};
         form->SaveClick();
       }},
  };
  for (const Case& c : cases) {
    // SetUp is called again so every case starts from a freshly shown form with the four lines.
    SetUp();
    std::vector<model::ScriptLine> lines = doc().model()->lines();
    // Lines up to 200 make the list long enough to scroll; loading with true leaves the tab
    // unmarked.
    for (int i = 5; i <= 200; ++i) lines.push_back(Line(std::to_string(i)));
    doc().model()->loadLines(std::move(lines), true);
    ASSERT_FALSE(doc(0).modified());
    form->editLineAt(cellCentre(0, 4));
    ASSERT_TRUE(form->Edit1->isVisible()) << c.what;
    form->Edit1->setText(QString::fromLatin1(c.what));
    c.act();
    // Polls for up to 2000 ms instead of checking at once, as some of these changes reach the form
    // through events.
    EXPECT_TRUE(waitFor([&] { return form->Edit1->isHidden(); }, 2000)) << c.what;
    // The text lands in row 0 of tab 0, the editor's own line, even when another tab is now shown.
    EXPECT_EQ(cell(0, 0, model::lvButton), c.what);
    // An Enter now writes nowhere: the other tab keeps its lines unmarked.
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    // Only the two tab cases have a second tab.
    if (form->tabCount() > 1) {
      EXPECT_EQ(form->LV(1)->scriptModel()->lineCount(), 0) << c.what;
      EXPECT_FALSE(doc(1).modified()) << c.what;
    }
    // The save writes the edit into the file and clears the mark, so the file is checked instead
    // of the mark.
    if (std::string(c.what) == "saved") {
      EXPECT_EQ(model::LoadScriptFile(QFile::encodeName(path("saved.ini")).toStdString())[0].columnOrEmpty(
                    model::lvButton),
                "saved");
    } else {
      EXPECT_TRUE(doc(0).modified()) << c.what;
    }
  }
}

// Closing with an open edit asks once; answering No still closes, and the edit has been committed
// to row 0.
TEST_F(EditCommand, ClosingTheWindowAsksAboutAnInPlaceEdit) {
  form->editLineAt(cellCentre(0, 4));
  form->Edit1->setText(QStringLiteral("x"));
  prompts.answers = {Answer::No};
  EXPECT_TRUE(form->close());
  EXPECT_EQ(prompts.count("ask"), 1);
  EXPECT_EQ(cell(0, 0, model::lvButton), "x");
}

}  // namespace
}  // namespace quenvale::ui::testing
