#include <QHeaderView>
#include <QLineEdit>

#include "UiFixture.h"

namespace quenvale::ui::testing {
namespace {

using Editing = UiFixture;
using Keys = std::vector<std::string>;

TEST_F(Editing, CopyAndPasteTakeTheBlockFromTheFirstSelectedLine) {
  struct Case {
    const char* what;
    std::vector<int> copyRows;
    std::vector<int> pasteSelection;  // empty: paste at the end
    Keys after;
  };
  const Case cases[] = {
      {"block 1-5 after line 5", {0, 1, 2, 3, 4}, {4}, {"k1", "k2", "k3", "k4", "k5", "k1", "k2", "k3", "k4", "k5", "k6"}},
      {"lines 2 and 4 copy lines 2 and 3", {1, 3}, {}, {"k1", "k2", "k3", "k4", "k5", "k6", "k2", "k3"}},
      {"after the first selected line", {5}, {0, 2}, {"k1", "k6", "k2", "k3", "k4", "k5", "k6"}},
  };
  for (const Case& c : cases) {
    makeForm();
    fill(6);
    ScriptView* view = form->activeView();
    view->selectRows(c.copyRows);
    form->copyLines();
    view->selectRows(c.pasteSelection);
    if (c.pasteSelection.empty()) view->clearSelection();
    form->pasteLines();
    EXPECT_EQ(keys(), c.after) << c.what;
    EXPECT_TRUE(form->isTabModified(0)) << c.what;
  }
}

TEST_F(Editing, CopiesAreContentAndTheLastCopyWins) {
  fill(4);
  ScriptView* view = form->activeView();
  view->selectRows({0, 1, 2});
  form->copyLines();
  view->selectRows({3});
  form->cutLines();  // cut keeps the line in the list
  EXPECT_EQ(form->activeModel()->lineCount(), 4);
  // Changing or deleting the original does not change the copy.
  form->activeModel()->setCell(3, model::lvKeyBoard, QStringLiteral("changed"));
  view->selectRows({3});
  form->deleteLines();
  view->clearSelection();
  form->pasteLines();
  EXPECT_EQ(keys(), (Keys{"k1", "k2", "k3", "k4"}));
  // Pasted into another tab, and again.
  form->NewClick();
  form->pasteLines();
  form->pasteLines();
  EXPECT_EQ(keys(), (Keys{"k4", "k4"}));
}

TEST_F(Editing, DeleteMarksEvenWithoutSelection) {
  fill(3);
  form->deleteLines();
  EXPECT_EQ(form->activeModel()->lineCount(), 3);
  EXPECT_TRUE(form->isTabModified(0));
  form->activeView()->selectRows({0, 2});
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
  const Case cases[] = {
      {"up on the first line", true, 0, {"k1", "k2", "k3"}, 0},
      {"down on the last line", false, 2, {"k1", "k2", "k3"}, 2},
      {"down", false, 0, {"k2", "k1", "k3"}, 1},
      {"up", true, 2, {"k1", "k3", "k2"}, 1},
  };
  for (const Case& c : cases) {
    makeForm();
    fill(3);
    form->activeView()->selectRows({c.selected});
    c.up ? form->moveLineUp() : form->moveLineDown();
    EXPECT_EQ(keys(), c.after) << c.what;
    EXPECT_EQ(form->activeView()->selectedRowList(), std::vector<int>{c.selectedAfter}) << c.what;
    EXPECT_FALSE(form->isTabModified(0)) << c.what;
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
  const Case cases[] = {
      {"down before line 5", {0, 2}, 4, {"k2", "k4", "k1", "k3", "k5"}},
      {"up before line 1", {3, 4}, 0, {"k4", "k5", "k1", "k2", "k3"}},
      {"below the last line", {1}, -1, {"k1", "k3", "k4", "k5", "k2"}},
      {"onto a dragged line: ignored", {1, 2}, 2, {"k1", "k2", "k3", "k4", "k5"}},
  };
  for (const Case& c : cases) {
    makeForm();
    fill(5);
    form->activeView()->selectRows(c.rows);
    form->activeView()->moveSelectedBefore(c.target);
    EXPECT_EQ(keys(), c.after) << c.what;
    EXPECT_FALSE(form->isTabModified(0)) << c.what;
  }
}

class EditCommand : public UiFixture {
 protected:
  int opened = 0;
  void SetUp() override {
    UiFixture::SetUp();
    form->resize(1200, 600);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->setLineDialog(QStringLiteral("COPY FILE"), [this] { ++opened; });
    auto* model = form->activeModel();
    model->appendLine(Line("1", "k1", "Click"));
    model->appendLine(Line("2", "abc", "Send"));
    model->appendLine(Line("3", "COPY FILE", "Window"));
    model->appendLine(Line("4", "CLEAR CLIPBOARD", "Window"));
  }
  QPoint cellCentre(int row, int column) {
    ScriptView* v = form->activeView();
    return v->viewport()->mapToGlobal(v->visualRect(form->activeModel()->index(row, column)).center());
  }
};

TEST_F(EditCommand, ColumnRulesDecideBetweenInPlaceDialogAndNothing) {
  struct Case {
    int row;
    int column;
    const char* expect;  // "cell", "dialog", "mode" (edit mode, no dialog), "none"
  };
  const Case cases[] = {
      {0, 4, "cell"},  {0, 2, "cell"},   {0, 1, "none"},   {0, 0, "none"},  {0, 9, "none"},
      {1, 1, "cell"},  {1, 10, "cell"},  {1, 2, "none"},   {1, 3, "none"},  {2, 5, "dialog"},
      {2, 1, "dialog"}, {2, 0, "none"},  {2, 9, "none"},   {3, 4, "mode"},
  };
  for (const Case& c : cases) {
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

TEST_F(EditCommand, InPlaceEditorSitsOnTheCellAndEnterCommits) {
  form->editLineAt(cellCentre(0, 4));
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("Chuột Trái"));
  EXPECT_EQ(form->Edit1->selectedText(), form->Edit1->text());
  EXPECT_EQ(form->Edit1->width(), 120);
  ScriptView* v = form->activeView();
  const QRect cell = v->visualRect(form->activeModel()->index(0, 4));
  EXPECT_EQ(form->Edit1->pos(), v->viewport()->mapTo(form.get(), cell.topLeft()));
  // Escape and other keys do nothing special.
  QTest::keyClick(form->Edit1, Qt::Key_Escape);
  EXPECT_TRUE(form->Edit1->isVisible());
  form->Edit1->setText(QStringLiteral("Chuột Phải"));
  QTest::keyClick(form->Edit1, Qt::Key_Return);
  EXPECT_FALSE(form->Edit1->isVisible());
  EXPECT_EQ(form->activeModel()->lines()[0].column(model::lvButton), "Chuột Phải");
  EXPECT_FALSE(form->isTabModified(0));
}

TEST_F(EditCommand, AClickInTheListCommitsTheEditor) {
  form->editLineAt(cellCentre(1, 11 - 1));
  ASSERT_TRUE(form->Edit1->isVisible());
  form->Edit1->setText(QStringLiteral("note"));
  ScriptView* v = form->activeView();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(form->activeModel()->index(3, 0)).center());
  EXPECT_FALSE(form->Edit1->isVisible());
  EXPECT_EQ(form->activeModel()->lines()[1].column(model::lvNote), "note");
}

TEST_F(EditCommand, WithThePointerElsewhereTheSelectedLineIsEdited) {
  const QPoint outside = form->mapToGlobal(QPoint(5, 5));
  form->activeView()->clearSelection();
  form->editLineAt(outside);
  EXPECT_FALSE(form->Edit1->isVisible());
  EXPECT_FALSE(form->dialogEditMode());

  form->activeView()->selectRows({2});
  form->editLineAt(outside);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(form->editedLineIndex(), 2);

  form->activeView()->selectRows({1});
  form->editLineAt(outside);
  ASSERT_TRUE(form->Edit1->isVisible());
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("abc"));  // a Send line: its keys
}

TEST_F(EditCommand, PanelButtonsThatOpenDialogsLeaveEditMode) {
  int made = 0;
  form->setPanelAction(QStringLiteral("btnCopyFile"), [&] { ++made; });
  form->editLineAt(cellCentre(2, 3));
  ASSERT_TRUE(form->dialogEditMode());
  form->findChild<QWidget*>(QStringLiteral("btnCopyFile"))->metaObject();
  QMetaObject::invokeMethod(form->findChild<QObject*>(QStringLiteral("btnCopyFile")), "click");
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(form->dialogEditMode());
}

}  // namespace
}  // namespace quenvale::ui::testing
