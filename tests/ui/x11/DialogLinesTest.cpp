// Lines built by the action dialogs and played with the real X11 backend
// against windows this test makes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "DisplayTestSupport.h"
#include "ui/assembly/Assembly.h"
#include "ui/dialogs/Form_CloseWindows.h"
#include "ui/dialogs/Form_Color.h"
#include "ui/main/Form_Main.h"
#include "model/ScriptFile.h"
#include "ui/main/ScriptModel.h"

namespace quenvale::ui::testing {
namespace {

TEST(DialogLines, ACloseLinePickedFromTheWindowListClosesTheWindow) {
  // The ✓ makes the title non-ASCII, so it must pass through the window list and into the line
  // unchanged.
  const QString title = QStringLiteral("Quenvale close target ✓");
  QWidget target;
  // The target sits at (820, 80), clear of the main window that show() places at (0, 420).
  ASSERT_TRUE(ShowTestWindow(target, title, QRect(820, 80, 320, 240)));
  DisplayApp app;
  TMain_Form& form = app.form;
  // The action dialogs are wired into the form, and the close dialog is taken from what the
  // install returns.
  TForm_CloseWinow* closeWindow = InstallActionDialogs(form, app.services).get<TForm_CloseWinow>();
  ASSERT_TRUE(app.show());

  // The user opens "Đóng cửa sổ", picks the window from the list and presses "Xong".
  int listed = -1;
  // Queued before the click, since the click below returns only once the dialog closes; this runs
  // inside the dialog's own event loop.
  QTimer::singleShot(0, closeWindow, [&] {
    QComboBox* combo = closeWindow->cbbListWin;
    // An exact, case-sensitive search, so another window whose title contains this one does not
    // match.
    listed = combo->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (listed >= 0) {
      combo->setCurrentIndex(listed);
      // The activation signal is the user change that enables OK.
      emit combo->textActivated(combo->itemText(listed));
      closeWindow->OK->click();
    }
    // If the window was not listed or OK left the dialog open, it is rejected so that the click
    // returns and the asserts can report.
    if (closeWindow->isVisible()) closeWindow->reject();
  });
  QMetaObject::invokeMethod(form.findChild<QObject*>(QStringLiteral("btnCloseWindow")), "click");
  ASSERT_GE(listed, 0) << "the test window is in the list";
  ASSERT_EQ(form.activeDocument()->model()->lineCount(), 1);
  // The picked title is written unchanged into lvX.
  EXPECT_EQ(form.activeDocument()->model()->lines()[0].column(model::lvX), title.toStdString());

  form.btnPlayClick();
  // Playing the line must close the target and end the run within 10 s; the status text is printed
  // on failure.
  EXPECT_TRUE(WaitFor([&] { return !target.isVisible() && !form.runActive(); }, 10000))
      << "status: " << form.statusPanel(0)->text().toStdString();
}

// Three stripes of known colours: red, blue, white.
class Stripes final : public QWidget {
 public:
  QColor first = Qt::red;

 protected:
  // Each stripe is a third of the width and the white one takes the rest, so a width that is not a
  // multiple of 3 leaves no unpainted column.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int w = width() / 3;
    painter.fillRect(0, 0, w, height(), first);
    painter.fillRect(w, 0, w, height(), Qt::blue);
    painter.fillRect(2 * w, 0, width() - 2 * w, height(), Qt::white);
  }
};

TEST(DialogLines, PickedColoursMakeAConditionLineThatTakesItsBranch) {
  const QString title = QStringLiteral("Quenvale colours ✓");
  Stripes target;
  ASSERT_TRUE(ShowTestWindow(target, title, QRect(950, 80, 300, 120)));
  DisplayApp app;
  TForm_Color* dialog = InstallColorDialog(app.form, app.services);
  ASSERT_TRUE(app.show());
  // At the top left, so the dialog does not cover the target at (950, 80).
  dialog->move(0, 0);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

  // Dragging from the picture over the stripes reads their GDI colours.
  QTest::mousePress(dialog->picker->Image2, Qt::LeftButton);
  // The centres of the three 100-pixel stripes; the codes hold red in the lowest byte, so red is
  // 255, blue is 255 shifted left by 16 (16711680) and white is 16777215.
  const std::pair<QPoint, QString> stripes[] = {
      {QPoint(50, 60), QStringLiteral("255")}, {QPoint(150, 60), QStringLiteral("16711680")},
      {QPoint(250, 60), QStringLiteral("16777215")}};
  for (const auto& [at, code] : stripes) {
    QCursor::setPos(target.mapToGlobal(at));
    EXPECT_TRUE(WaitFor([&] { return dialog->edt_MaMauWait->text() == code; }, 3000))
        << code.toStdString() << " read " << dialog->edt_MaMauWait->text().toStdString();
  }
  // Image1 is shown while the drag goes on.
  EXPECT_TRUE(dialog->picker->Image1->isVisible());

  // With "Lấy mã màu cửa sổ", points are relative to the window's outer corner.
  platform::Desktop& desktop = app.backend->desktop();
  // The outer rectangle includes the frame, so relative points count from the frame's corner, not
  // from the client area.
  const auto outer = desktop.outerRect(desktop.findWindowByTitle(title.toStdString()));
  ASSERT_TRUE(outer);
  dialog->picker->cbLaymamau->setChecked(true);
  // 10 right and 20 down from the outer corner reads back as "10, 20".
  QCursor::setPos(outer->left + 10, outer->top + 20);
  EXPECT_TRUE(WaitFor([&] { return dialog->Edittd1->text() == QStringLiteral("10, 20"); }, 3000))
      << dialog->Edittd1->text().toStdString();
  EXPECT_EQ(dialog->PickedTitle1, title.toStdString());
  const QPoint red = target.mapToGlobal(QPoint(40, 70));
  QCursor::setPos(red);
  // The same offset rule, applied to the red stripe's point, gives the text the line will carry.
  const QString relative = QStringLiteral("%1, %2").arg(red.x() - outer->left).arg(red.y() - outer->top);
  EXPECT_TRUE(WaitFor([&] { return dialog->Edittd1->text() == relative; }, 3000));
  EXPECT_EQ(dialog->Editmamau1->text(), QStringLiteral("255"));
  QTest::mouseRelease(dialog->picker->Image2, Qt::LeftButton);
  // Releasing the button stops the picking timer.
  EXPECT_FALSE(dialog->picker->Timer1->isActive());

  // Then-branch: a sub-script that copies a file; "Xong" adds the line.
  const QDir dir(app.dir.path());
  const QString source = dir.filePath(QStringLiteral("mark.txt"));
  const QString copied = dir.filePath(QStringLiteral("out/mark.txt"));
  ASSERT_TRUE(dir.mkpath(QStringLiteral("out")));
  {
    // The file is closed at the end of this block, leaving an empty mark.txt to copy.
    QFile mark(source);
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
  }
  // A COPY FILE line that copies mark.txt into out with no delay, saved as the sub-script.
  model::Columns copy{};
  copy[model::lvKeyBoard] = "COPY FILE";
  copy[model::lvX] = source.toStdString();
  copy[model::lvY] = dir.filePath(QStringLiteral("out")).toStdString();
  copy[model::lvDelay] = "0";
  copy[model::lvFilter] = "Window";
  const QString sub = dir.filePath(QStringLiteral("then.ini"));
  // encodeName gives the local 8-bit file name for the std::string API.
  model::WriteScriptFile(QFile::encodeName(sub).toStdString(), {model::ScriptLine("1", copy)});
  dialog->Ra_chaykichban1->setChecked(true);
  dialog->editduongdan1->setText(sub);
  dialog->Edit4->setText(QStringLiteral("0"));
  dialog->Button2->click();
  ASSERT_EQ(app.form.activeDocument()->model()->lineCount(), 1);
  const model::ScriptLine& line = app.form.activeDocument()->model()->lines()[0];
  // The condition is the relative point, a slash, then the colour code, for example "x, y/255".
  EXPECT_EQ(line.column(model::lvX), (relative + QStringLiteral("/255")).toStdString());
  // The picked window's title goes into the note column.
  EXPECT_EQ(line.column(model::lvNote), title.toStdString());

  // Played while the stripe is red, it runs the sub-script; once the stripe
  // is green, it runs nothing.
  app.form.btnPlayClick();
  // While the stripe is red the condition holds, so the run plays the sub-script and the copy
  // appears.
  EXPECT_TRUE(WaitFor([&] { return !app.form.runActive(); }, 10000));
  EXPECT_TRUE(QFile::exists(copied)) << app.form.statusPanel(0)->text().toStdString();
  QFile::remove(copied);
  target.first = Qt::green;
  target.update();
  // 200 ms for the repaint to reach the screen before the second play reads the pixel.
  QTest::qWait(200);
  app.form.btnPlayClick();
  EXPECT_TRUE(WaitFor([&] { return !app.form.runActive(); }, 10000));
  // The run still finishes normally when the condition fails.
  EXPECT_EQ(app.form.statusPanel(0)->text(), QStringLiteral("Đã chạy xong kịch bản"));
  EXPECT_FALSE(QFile::exists(copied));
}

}  // namespace
}  // namespace quenvale::ui::testing
