/*
 * Tests for the colour-picking dialog and its magnifier. The magnifier tests check the free
 * functions directly: the source rectangle for a cursor and power, and the stretched view with its
 * cross-hair. The fixture builds the dialog over a fake desktop that has a red pixel at (200, 150)
 * and a blue one to its right. Each pick is driven by calling Timer1Timer directly, so each test
 * reads the desktop's transcript and the fields synchronously. Later tests cover the input check,
 * the column layout of each line kind, round trips in edit mode, and how the main window hands
 * over to the modal dialog.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include "DialogRig.h"
#include "UiFixture.h"
#include "model/Catalogue.h"
#include "ui/assembly/Assembly.h"
#include "ui/dialogs/Form_Color.h"
#include "ui/dialogs/Magnifier.h"

namespace quenvale::ui::testing {
namespace {

using Cols = model::Columns;
using platform::MakeColour;
using platform::Point;
using platform::Rect;

// The three messages are compared by exact text, so a change to a message in the dialog must be
// matched here.
const QString kNoScript = QStringLiteral("Đường dẫn kịch bản không được để trống");
const QString kNoPoint = QStringLiteral("Mã màu hoặc tọa độ không được để trống");
const QString kNoWait = QStringLiteral("Thời gian chờ không được để trống");

// The view is 163 by 177 and the screen is 1280 by 1024 in every case. The rectangle is centred on
// the cursor and then shifted to stay inside the screen, so its size never changes at the edges.
TEST(Magnifier, SourceRectangleShrinksWithThePowerAndStaysOnTheScreen) {
  struct Case {
    Point cursor;
    int power;
    Rect expected;
  };
  const Case cases[] = {
      {{640, 512}, 1, {599, 468, 681, 556}},  // 82 x 88, twice enlarged
      {{640, 512}, 2, {620, 490, 660, 534}},
      {{640, 512}, 3, {626, 497, 654, 527}},  // the default, six times
      {{640, 512}, 4, {630, 501, 650, 523}},
      {{640, 512}, 5, {632, 503, 648, 521}},  // 16 x 18, ten times
      {{0, 0}, 3, {0, 0, 28, 30}},            // top-left corner: shifted to start at (0, 0)
      {{5, 1020}, 1, {0, 936, 82, 1024}},     // bottom-left
      {{1279, 1023}, 5, {1264, 1006, 1280, 1024}},
  };
  // Worked example at power 3: the width is 28 and the height 30, so the left edge is 640 - 14 =
  // 626 and the top is 512 - 15 = 497.
  for (const Case& c : cases) {
    EXPECT_EQ(magnifier::SourceRect(c.cursor, c.power, 163, 177, 1280, 1024), c.expected)
        << c.cursor.x << "," << c.cursor.y << " x" << magnifier::Magnification(c.power);
  }
  EXPECT_EQ(magnifier::Magnification(3), 6);
  // The cross-hair point is not the exact centre of the 163 by 177 view; it is the point the next
  // test expects to find black.
  EXPECT_EQ(magnifier::CrossHair(163, 177), (Point{87, 94}));
}

// A 2 by 2 source stretched onto 163 by 177 puts each source pixel in one quarter. The probes sit
// away from the cross-hair lines.
TEST(Magnifier, TheViewShowsTheSourceStretchedWithTheCrossHair) {
  const std::uint32_t red = platform::ImagePixel(255, 0, 0), green = platform::ImagePixel(0, 255, 0),
                      blue = platform::ImagePixel(0, 0, 255), white = platform::ImagePixel(255, 255, 255);
  const platform::Image source{2, 2, {red, green, blue, white}};
  QImage view(163, 177, QImage::Format_RGB32);
  view.fill(Qt::gray);
  DrawMagnified(view, source);
  EXPECT_EQ(view.pixel(10, 10), red);
  EXPECT_EQ(view.pixel(150, 10), green);
  EXPECT_EQ(view.pixel(10, 170), blue);
  EXPECT_EQ(view.pixel(150, 170), white);
  EXPECT_EQ(view.pixel(87, 10), qRgb(0, 0, 0));  // the cross-hair, at the centre plus 6
  EXPECT_EQ(view.pixel(10, 94), qRgb(0, 0, 0));
  // The border between the red and green halves lies between x = 80 and x = 86, just left of the
  // cross-hair column at 87.
  EXPECT_EQ(view.pixel(80, 10), red);
  EXPECT_EQ(view.pixel(86, 10), green);
}

// Each test gets a dialog that is already shown. Tests that need a clean state replace `dialog`
// with a fresh one after changing the script.
class ColorDialog : public DialogRig {
 protected:
  // The dialog is built before SetUp runs, so the desktop is set up only after construction and
  // before the dialog is shown.
  std::unique_ptr<TForm_Color> dialog = std::make_unique<TForm_Color>(script, prompts, desk);

  void SetUp() override {
    desk.setBackground(MakeColour(255, 255, 255));
    desk.setPixel({200, 150}, MakeColour(255, 0, 0));
    desk.setPixel({201, 150}, MakeColour(0, 0, 255));
    // Every pick starts on the red pixel unless a test moves the cursor.
    desk.setCursor({200, 150});
    dialog->show();
  }
  // Fills the condition fields as the picker would.
  void pointsFilled() {
    // These fields are filled so that the input check finds no fault in them. Each case then
    // clears only the fields it means to test.
    for (QLineEdit* e : {dialog->Edittd1, dialog->edittd2_1, dialog->edittd2_2, dialog->edt_ToaDoWait}) {
      e->setText(QStringLiteral("1, 2"));
    }
    for (QLineEdit* e : {dialog->Editmamau1, dialog->Editmamau2_1, dialog->Editmamau2_2, dialog->edt_MaMauWait}) {
      e->setText(QStringLiteral("255"));
    }
  }
};

// A right-button press on Image2 starts the timer and the cross cursor. Each tick swaps the static
// Panel1 for the live Image1, and the release swaps them back.
TEST_F(ColorDialog, PickingCopiesOnlyTheSourceRectangleAndFillsTheFields) {
  EXPECT_FALSE(dialog->picker->Timer1->isActive());
  EXPECT_EQ(dialog->picker->Timer1->interval(), 100);
  EXPECT_TRUE(dialog->picker->Panel1->isVisible());
  EXPECT_FALSE(dialog->picker->Image1->isVisible());
  QTest::mousePress(dialog->picker->Image2, Qt::RightButton);
  EXPECT_TRUE(dialog->picker->Timer1->isActive());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);

  desk.clearTranscript();
  // At the default power of 3 the source is 28 by 30, so the grab starts at 200 - 14 = 186 and 150
  // - 15 = 135. Only that rectangle is grabbed, not the whole screen.
  dialog->Timer1Timer();
  EXPECT_EQ(desk.transcript(), (std::vector<std::string>{"GrabScreen 186 135 28 30", R"(ReadPixel 200 150 "")"}));
  EXPECT_FALSE(dialog->picker->Panel1->isVisible());
  EXPECT_TRUE(dialog->picker->Image1->isVisible());
  const QImage& view = dialog->picker->Image1->image();
  // Enlarged six times, the cursor is pixel 14 of 28 across and 15 of 30 down. It therefore covers
  // x 84 to 89 and y 90 onward, and the blue neighbour begins at x 90.
  EXPECT_EQ(view.pixel(84, 90), qRgb(255, 0, 0)) << "the pointer's pixel, six times enlarged";
  EXPECT_EQ(view.pixel(90, 90), qRgb(0, 0, 255));
  EXPECT_EQ(dialog->edt_ToaDoWait->text(), QStringLiteral("200, 150"));
  // The colour code puts red in the lowest byte, so pure red reads 255 and pure blue reads
  // 16711680.
  EXPECT_EQ(dialog->edt_MaMauWait->text(), QStringLiteral("255"));
  EXPECT_EQ(dialog->Edittd1->text(), QStringLiteral("200, 150"));
  EXPECT_EQ(dialog->Editmamau1->text(), QStringLiteral("255"));
  EXPECT_EQ(dialog->picker->lbtoado->text(), QStringLiteral("200, 150"));
  EXPECT_EQ(dialog->picker->lbmamau->text(), QStringLiteral("255"));
  EXPECT_EQ(dialog->picker->Panel2->palette().color(QPalette::Window), QColor(255, 0, 0));

  QTest::mouseRelease(dialog->picker->Image2, Qt::RightButton);
  EXPECT_FALSE(dialog->picker->Timer1->isActive());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(dialog->picker->Panel1->isVisible());
  EXPECT_FALSE(dialog->picker->Image1->isVisible());
  EXPECT_TRUE(dialog->picker->lbmamau->isVisible());
  EXPECT_EQ(dialog->Edittd1->text(), QStringLiteral("200, 150")) << "the fields keep the last values";

  // Closed in the middle of a pick: the picking ends with it.
  QTest::mousePress(dialog->picker->Image2, Qt::LeftButton);
  // Closing the dialog must stop the timer and pop the override cursor. Without that, the cross
  // cursor would stay up with no dialog to release it.
  dialog->close();
  EXPECT_FALSE(dialog->picker->Timer1->isActive());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// One failed tick stops the pick. The reason is shown once, so later ticks cannot repeat the
// message, and no field is filled from the failed read.
TEST_F(ColorDialog, AScreenThatCannotBeReadEndsThePickAndSaysWhyOnce) {
  const QString why = QStringLiteral("GNOME: cannot read the screen: mutter sent no new frame of the screen");
  desk.setScreenUnreadable(why.toStdString());
  QTest::mousePress(dialog->picker->Image2, Qt::RightButton);
  dialog->Timer1Timer();
  EXPECT_FALSE(dialog->picker->Timer1->isActive());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("inform"));
  EXPECT_EQ(prompts.shown[0].text, why);
  EXPECT_EQ(dialog->Edittd1->text(), QString());
  EXPECT_EQ(dialog->Editmamau1->text(), QString());
}

TEST_F(ColorDialog, ExactlyOneMorePairIsFilledAsTheRadiosSay) {
  // With RadioButton6 the tick fills the comparison's first pair. RadioButton10 moves the target
  // to the second pair, and the condition pair Edittd1 is left alone.
  dialog->RadioButton6->setChecked(true);
  dialog->Timer1Timer();
  EXPECT_EQ(dialog->edittd2_1->text(), QStringLiteral("200, 150"));
  EXPECT_EQ(dialog->edittd2_2->text(), QString());
  desk.setCursor({201, 150});
  dialog->RadioButton10->setChecked(true);
  dialog->Timer1Timer();
  EXPECT_EQ(dialog->edittd2_1->text(), QStringLiteral("200, 150"));
  EXPECT_EQ(dialog->edittd2_2->text(), QStringLiteral("201, 150"));
  // The second pick is the blue pixel at (201, 150), so its code is 16711680.
  EXPECT_EQ(dialog->Editmamau2_2->text(), QStringLiteral("16711680"));
  EXPECT_EQ(dialog->Edittd1->text(), QString());
  EXPECT_EQ(dialog->edt_MaMauWait->text(), QStringLiteral("16711680")) << "the wait pair, always";
}

// When cbLaymamau is checked, coordinates are taken relative to the top-level window under the
// cursor. The title is kept in PickedTitle1 or PickedTitle2, according to the pair being filled.
TEST_F(ColorDialog, WindowColoursArePickedRelativeToTheTopLevelWindow) {
  const std::string longTitle(300, 'w');
  const auto paint = desk.addWindow({.title = "Paint", .outer = {150, 100, 400, 300}});
  desk.addChild(paint, {.title = "canvas", .outer = {155, 125, 395, 295}});
  desk.addWindow({.title = longTitle, .outer = {500, 100, 600, 200}});
  dialog->picker->cbLaymamau->setChecked(true);
  desk.setCursor({160, 120});
  dialog->Timer1Timer();
  // The cursor (160, 120) minus Paint's corner (150, 100) gives 10, 20.
  EXPECT_EQ(dialog->Edittd1->text(), QStringLiteral("10, 20"));
  EXPECT_EQ(dialog->PickedTitle1, "Paint");
  EXPECT_EQ(dialog->picker->lbtoado->text(), QStringLiteral("10, 20"));
  desk.setCursor({170, 140});  // over the child window
  dialog->Timer1Timer();
  // The cursor is over the child, but the offset is still from Paint: 170 - 150 and 140 - 100.
  // Measured from the child it would have been 15, 15.
  EXPECT_EQ(dialog->edt_ToaDoWait->text(), QStringLiteral("20, 40"));

  dialog->RadioButton6->setChecked(true);
  dialog->RadioButton10->setChecked(true);
  desk.setCursor({510, 105});
  dialog->Timer1Timer();
  // A 300-character title is cut to 255 characters. The offset (510 - 500, 105 - 100) gives 10, 5,
  // and the first pair's title is left unchanged.
  EXPECT_EQ(dialog->PickedTitle2, std::string(255, 'w'));
  EXPECT_EQ(dialog->PickedTitle1, "Paint");
  EXPECT_EQ(dialog->edittd2_2->text(), QStringLiteral("10, 5"));
}

// While the dialog is minimised a tick makes no desktop call at all, neither a grab nor a pixel
// read.
TEST_F(ColorDialog, NothingHappensWhileMinimised) {
  dialog->showMinimized();
  desk.clearTranscript();
  dialog->Timer1Timer();
  EXPECT_TRUE(desk.transcript().empty());
  EXPECT_EQ(dialog->edt_ToaDoWait->text(), QString());
}

// The check reports every fault in the order the fields are checked, not only the first one. On
// any fault it adds no line, keeps the dialog open and leaves the tab unmarked.
TEST_F(ColorDialog, TheInputCheckReportsEveryFaultInOrderAndAddsNothing) {
  struct Case {
    const char* what;
    std::function<void(TForm_Color&)> set;
    std::vector<QString> messages;
  };
  const Case cases[] = {
      {"condition: no point, empty then-path",
       [](TForm_Color& d) {
         d.Edittd1->clear();
         d.Ra_chaykichban1->setChecked(true);
       },
       {kNoPoint, kNoScript}},
      {"condition: both paths empty, no wait",
       [](TForm_Color& d) {
         d.Ra_chaykichban1->setChecked(true);
         d.Ra_chaykichban2->setChecked(true);
         d.Edit4->clear();
       },
       {kNoScript, kNoScript, kNoWait}},
      {"comparison: one code missing, empty path",
       [](TForm_Color& d) {
         d.RadioButton6->setChecked(true);
         d.Editmamau2_2->clear();
         d.RadioButton8->setChecked(true);
       },
       {kNoPoint, kNoScript}},
      {"wait: empty path, no code, no timeout",
       [](TForm_Color& d) {
         d.PageControl2->setCurrentWidget(d.TabSheet2);
         d.ra_chaykichbanwait->setChecked(true);
         d.edt_MaMauWait->clear();
         d.edt_TimeoutWait->clear();
         d.Edit4->clear();
       },
       {kNoScript, kNoPoint, kNoWait}},
  };
  for (const Case& c : cases) {
    // A fresh dialog and cleared prompts stop one case's state or messages from leaking into the
    // next.
    dialog = std::make_unique<TForm_Color>(script, prompts, desk);
    dialog->show();
    prompts.shown.clear();
    pointsFilled();
    c.set(*dialog);
    click(dialog.get(), "Button2");
    EXPECT_EQ(informs(), c.messages) << c.what;
    EXPECT_TRUE(script.lines().empty()) << c.what;
    EXPECT_TRUE(dialog->isVisible()) << c.what;
    EXPECT_FALSE(script.modified()) << c.what;
  }
  EXPECT_EQ(dialog->edt_TimeoutWait->text(), QStringLiteral("10000")) << "an empty timeout is filled in";
}

// Each line is added after one existing line, so it takes caption "2". The delay column comes from
// Edit4's default of 100 in every case.
TEST_F(ColorDialog, EachFormLaysOutItsLine) {
  struct Case {
    const char* what;
    std::function<void(TForm_Color&)> set;
    std::function<void(Cols&)> expected;
  };
  const Case cases[] = {
      {"condition",
       [](TForm_Color& d) {
         d.Edittd1->setText(QStringLiteral("120, 45"));
         d.Editmamau1->setText(QStringLiteral("255"));
         d.Ra_chaykichban1->setChecked(true);
         d.editduongdan1->setText(QStringLiteral("then.ini"));
         // Only the chosen path is written. Ra_chaykichban2 is not checked, so this path stays out
         // of the line.
         d.editduongdan2->setText(QStringLiteral("kept, not written.ini"));
         d.picker->cbLaymamau->setChecked(true);
         d.PickedTitle1 = "Paint";
         d.PickedTitle2 = "Other";
       },
       [](Cols& c) {
         c[model::lvX] = "120, 45/255";
         c[model::lvY] = "then.ini";
         c[model::lvClass] = "DK";
         c[model::lvNote] = "Paint";
       }},
      {"comparison",
       [](TForm_Color& d) {
         d.RadioButton6->setChecked(true);
         // Index 1 of ComboBox1 is the "<>" operator, which goes to lvY. The second pair goes to
         // lvButton and both titles are joined with "|".
         d.ComboBox1->setCurrentIndex(1);
         d.RadioButton8->setChecked(true);
         d.Edit8->setText(QStringLiteral("run.ini"));
         d.picker->cbLaymamau->setChecked(true);
         d.PickedTitle1 = "A";
         d.PickedTitle2 = "B";
       },
       [](Cols& c) {
         c[model::lvX] = "1, 2/255";
         c[model::lvY] = "<>";
         c[model::lvButton] = "1, 2/255";
         c[model::lvTitle] = "run.ini";
         c[model::lvClass] = "SS";
         c[model::lvNote] = "A|B";
       }},
      {"wait, screen point",
       [](TForm_Color& d) {
         d.PageControl2->setCurrentWidget(d.TabSheet2);
         d.edt_TimeoutWait->setText(QStringLiteral("3000"));
         d.PickedTitle1 = "not written: the box is unchecked";
       },
       [](Cols& c) {
         c[model::lvX] = "1, 2/255";
         c[model::lvButton] = "3000";
         c[model::lvClass] = "WAIT";
       }},
  };
  for (const Case& c : cases) {
    freshScript();
    script.setLines({Line("X")});
    dialog = std::make_unique<TForm_Color>(script, prompts, desk);
    dialog->show();
    pointsFilled();
    c.set(*dialog);
    click(dialog.get(), "Button2");
    EXPECT_FALSE(dialog->isVisible()) << c.what;
    ASSERT_EQ(script.lines().size(), 2u) << c.what;
    EXPECT_EQ(script.lines()[1].caption(), "2") << c.what;
    Cols expected = Line("COLOR PIXEL", c.expected).tenColumns();
    expected[model::lvDelay] = "100";
    EXPECT_EQ(script.lines()[1].tenColumns(), expected) << c.what;
    EXPECT_TRUE(script.modified()) << c.what << ": the tab is marked";
  }
}

// The line at index 4 is loaded when the dialog is shown in edit mode. It is written back in place
// with the delay from Edit4, which is not loaded from the line.
TEST_F(ColorDialog, EditingAComparisonLineRestoresItAndWritesItBackWithTheWait) {
  const model::ScriptLine ss = Line("COLOR PIXEL", [](Cols& c) {
    c[model::lvX] = "10, 20/255";
    c[model::lvY] = "<>";
    c[model::lvButton] = "30, 40/16711680";
    c[model::lvDelay] = "50";
    c[model::lvTitle] = "run.ini";
    c[model::lvClass] = "SS";
    c[model::lvNote] = "Cửa sổ A|Cửa sổ B";
  });
  script.setLines({Line("X"), Line("X"), Line("X"), Line("X"), ss});
  script.setDialogEdit(4);
  // The load happens on show, so the dialog is hidden and shown again after setDialogEdit.
  dialog->hide();
  dialog->Edit4->setText(QStringLiteral("75"));
  dialog->show();
  EXPECT_EQ(dialog->PageControl2->currentWidget(), dialog->TabSheet1);
  EXPECT_TRUE(dialog->RadioButton6->isChecked());
  EXPECT_EQ(dialog->pnlCondition->currentWidget(), dialog->Panel3);
  EXPECT_EQ(dialog->ComboBox1->currentText(), QStringLiteral("<>"));
  EXPECT_EQ(dialog->GroupBox6->title(), QStringLiteral("Nếu [Mã Màu Tọa Độ 1] khác [Mã Màu Tọa Độ 2] thì thực hiện : "));
  EXPECT_TRUE(dialog->RadioButton8->isChecked());
  EXPECT_TRUE(dialog->GroupBox5->isEnabled());
  EXPECT_TRUE(dialog->picker->cbLaymamau->isChecked());
  EXPECT_EQ(dialog->PickedTitle1, "Cửa sổ A");
  EXPECT_EQ(dialog->PickedTitle2, "Cửa sổ B");
  EXPECT_EQ(dialog->edittd2_2->text(), QStringLiteral("30, 40"));
  EXPECT_EQ(dialog->Editmamau2_2->text(), QStringLiteral("16711680"));
  EXPECT_EQ(dialog->Edit4->text(), QStringLiteral("75")) << "the wait is not loaded";
  click(dialog.get(), "Button2");
  Cols expected = ss.tenColumns();
  expected[model::lvDelay] = "75";
  EXPECT_EQ(script.lines()[4].tenColumns(), expected);
  EXPECT_EQ(script.lines()[4].caption(), "5");
  EXPECT_TRUE(script.modified());

  // The next opening from the item starts on "=" with the "giống" caption.
  script.clearDialogEdit();
  dialog->show();
  EXPECT_EQ(dialog->ComboBox1->currentText(), QStringLiteral("="));
  EXPECT_EQ(dialog->GroupBox6->title(), QStringLiteral("Nếu [Mã Màu Tọa Độ 1] giống [Mã Màu Tọa Độ 2] thì thực hiện : "));
}

// A condition line and a wait line are each loaded and saved without change, and each must come
// back equal in all ten columns.
TEST_F(ColorDialog, EditingConditionAndWaitLinesRoundTrips) {
  const model::ScriptLine dk = Line("COLOR PIXEL", [](Cols& c) {
    c[model::lvX] = "7, 8/65280";
    c[model::lvButton] = "else.ini";
    c[model::lvDelay] = "100";
    c[model::lvClass] = "DK";
  });
  const model::ScriptLine wait = Line("COLOR PIXEL", [](Cols& c) {
    c[model::lvX] = "3, 4/0";
    c[model::lvY] = "found.ini";
    c[model::lvButton] = "2500";
    c[model::lvDelay] = "100";
    c[model::lvClass] = "WAIT";
    c[model::lvNote] = "Paint";
  });
  for (const model::ScriptLine& line : {dk, wait}) {
    freshScript();
    script.setLines({line});
    script.setDialogEdit(0);
    dialog = std::make_unique<TForm_Color>(script, prompts, desk);
    dialog->show();
    if (line.column(model::lvClass) == "WAIT") {
      EXPECT_EQ(dialog->PageControl2->currentWidget(), dialog->TabSheet2);
      EXPECT_EQ(dialog->edt_ToaDoWait->text(), QStringLiteral("3, 4"));
      EXPECT_EQ(dialog->edt_MaMauWait->text(), QStringLiteral("0"));
      EXPECT_TRUE(dialog->GroupBox8->isEnabled());
    } else {
      EXPECT_TRUE(dialog->Ra_kolamgi1->isChecked());
      EXPECT_TRUE(dialog->Ra_chaykichban2->isChecked());
      EXPECT_TRUE(dialog->GroupBox4->isEnabled());
    }
    click(dialog.get(), "Button2");
    EXPECT_EQ(script.lines()[0].tenColumns(), line.tenColumns()) << line.column(model::lvClass);
  }
}

// In edit mode a failed check closes the dialog instead of keeping it open. The line and the tab's
// mark stay as they were.
TEST_F(ColorDialog, AFailedCheckInEditModeClosesAndLeavesTheLine) {
  const model::ScriptLine dk = Line("COLOR PIXEL", [](Cols& c) {
    c[model::lvX] = "7, 8/65280";
    c[model::lvClass] = "DK";
  });
  script.setLines({dk});
  script.setDialogEdit(0);
  dialog->hide();
  dialog->show();
  dialog->Edit4->clear();
  click(dialog.get(), "Button2");
  EXPECT_EQ(informs(), std::vector<QString>{kNoWait});
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(script.lines()[0], dk);
  EXPECT_FALSE(script.modified());
}

class ColorWiring : public UiFixture {};

// While the dialog is modal the main window is hidden, and it is shown again after the dialog
// closes. Rejecting the dialog changes no line.
TEST_F(ColorWiring, TheMainWindowStepsAsideWhileTheDialogIsOpen) {
  TForm_Color* dialog = InstallColorDialog(*form, *services);
  form->resize(1200, 600);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  doc().model()->loadLines(
      {model::ScriptLine("1", Cols{"COLOR PIXEL", "1, 2/3", "", "", "100", "", "", "DK", "Window", ""})}, true);
  bool mainVisible = true;
  bool editing = false;
  // This runs inside the modal loop, so it records the main window's state while the dialog is up
  // and then closes the dialog.
  auto closeIt = [&](QWidget* modal) {
    mainVisible = form->isVisible();
    editing = form->dialogEditMode();
    EXPECT_EQ(modal, dialog);
    dialog->reject();
  };
  WhenModal(closeIt);
  QMetaObject::invokeMethod(form->findChild<QObject*>(QStringLiteral("btnColor")), "click");
  EXPECT_FALSE(mainVisible);
  EXPECT_FALSE(editing);
  EXPECT_TRUE(form->isVisible());

  ScriptView* v = doc().view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  WhenModal(closeIt);
  // Opening from a cell of row 0 puts the dialog in edit mode for that line, unlike the toolbar
  // button above.
  form->editLineAt(v->viewport()->mapToGlobal(v->visualRect(doc().model()->index(0, 3)).center()));
  EXPECT_FALSE(mainVisible);
  EXPECT_TRUE(editing);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(doc(0).modified()) << "closed by its close box, the dialog changes nothing";
}

}  // namespace
}  // namespace quenvale::ui::testing
