#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "UiFixture.h"
#include "ui/tools/Form_ManagerWindows.h"
#include "ui/assembly/Assembly.h"

namespace quenvale::ui::testing {
namespace {

using platform::fake::FakeWindow;

class ManagerWindowsTest : public UiFixture {
 protected:
  std::unique_ptr<TForm_ManagerWindow> manager;

  void SetUp() override {
    UiFixture::SetUp();
    // Added bottom first: the topmost is listed first.
    for (const char* title : {"Gamma", "Beta", "Alpha"}) add(title);
    makeManager();
  }
  void TearDown() override {
    manager.reset();
    UiFixture::TearDown();
  }
  platform::WindowId add(const std::string& title, bool visible = true) {
    return desk.addWindow(FakeWindow{title, "App", {0, 0, 100, 100}, std::nullopt, visible});
  }
  // A new program run: the manager is made again on the same folder.
  void makeManager() {
    manager.reset();
    manager = std::make_unique<TForm_ManagerWindow>(*services);
  }
  static QStringList Texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  void pick(QListWidget* list, const QString& title) {
    const auto found = list->findItems(title, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << title.toStdString();
    list->setCurrentItem(found[0]);
  }
  QByteArray file() const {
    QFile f(path(QStringLiteral("HideAndShow.ini")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool visible(const std::string& title) {
    return desk.window(desk.findWindowByTitle(title)).value_or(FakeWindow{}).visible;
  }
};

TEST_F(ManagerWindowsTest, ListsTitledVisibleWindowsButNeverItsOwn) {
  add("");                             // no title
  add("Hidden already", false);        // not visible
  add("Quản lý chương trình");         // the manager's own window
  add(std::string(300, 'x'));          // read up to 254 characters
  // The main window: hidden, it could never open the manager again.
  add(form->windowTitle().toStdString());
  form->show();
  makeManager();
  EXPECT_EQ(manager->windowTitle(), QStringLiteral("Quản lý chương trình"));
  const QStringList expected{QString(254, QLatin1Char('x')), "Alpha", "Beta", "Gamma"};
  EXPECT_EQ(Texts(manager->sListBox1), expected);
  EXPECT_EQ(Texts(manager->sListBox3), expected);
  EXPECT_TRUE(Texts(manager->sListBox2).isEmpty());

  // Looks: white lists in bold black 13-pixel Tahoma; the tab sizes.
  for (QWidget* w : std::initializer_list<QWidget*>{manager->sListBox1, manager->sListBox2, manager->sListBox3,
                                                     manager->sEdit1}) {
    EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(w->font().pixelSize(), 13);
    EXPECT_TRUE(w->font().bold());
  }
  EXPECT_EQ(manager->sPageControl1->tabText(0), QStringLiteral("Đổi tên cửa sổ"));
  EXPECT_EQ(manager->sPageControl1->tabText(1), QStringLiteral("Ẩn/Hiện Chương Trình"));
  EXPECT_EQ(manager->sButton1->text(), QStringLiteral("Ẩn =>"));
  EXPECT_EQ(manager->sButton2->text(), QStringLiteral("<= Hiện"));
  EXPECT_EQ(manager->sButton3->text(), QStringLiteral("Làm mới"));
  EXPECT_EQ(manager->C1->text(), QStringLiteral("Làm mới"));
  EXPECT_EQ(manager->sPageControl1->width(), 290);
  EXPECT_EQ(manager->width(), 291);
  manager->sPageControl1->setCurrentIndex(1);
  EXPECT_EQ(manager->sPageControl1->width(), 569);
  EXPECT_EQ(manager->width(), 570);

  // A window that came since is listed on "Làm mới".
  add("Delta");
  manager->sButton3->click();
  EXPECT_EQ(Texts(manager->sListBox1).at(0), QStringLiteral("Delta"));
}

TEST_F(ManagerWindowsTest, KeepsTheHiddenTitlesInItsFile) {
  // Each step and the file it leaves.
  struct Step {
    const char* action;
    const char* title;
    const char* file;
  };
  const Step steps[] = {
      {"hide", "Alpha", "[Hide]\r\n1=Alpha\r\n"},
      {"hide", "Beta", "[Hide]\r\n1=Alpha\r\n2=Beta\r\n"},
      {"hide", "Gamma", "[Hide]\r\n1=Alpha\r\n2=Beta\r\n3=Gamma\r\n"},
      {"show", "Alpha", "[Hide]\r\n0=Beta\r\n1=Gamma\r\n"},
      {"show", "Gamma", "[Hide]\r\n0=Beta\r\n"},
      {"hide", "Alpha", "[Hide]\r\n0=Beta\r\n2=Alpha\r\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.action) + " " + step.title);
    const QString title = QString::fromUtf8(step.title);
    if (std::string(step.action) == "hide") {
      pick(manager->sListBox1, title);
      manager->sButton1->click();
      EXPECT_FALSE(visible(step.title));
      EXPECT_FALSE(Texts(manager->sListBox1).contains(title));
      EXPECT_EQ(Texts(manager->sListBox2).last(), title);
      EXPECT_TRUE(Texts(manager->sListBox3).contains(title));  // until the next refresh
      // Nothing is left selected: a second press hides no other window.
      desk.clearTranscript();
      manager->sButton1->click();
      EXPECT_TRUE(desk.transcript().empty());
    } else {
      pick(manager->sListBox2, title);
      desk.clearTranscript();
      manager->sButton2->click();
      EXPECT_EQ(desk.transcript().at(0), "AU3_WinSetState \"" + std::string(step.title) + "\" \"\" 1");
      EXPECT_TRUE(visible(step.title));
      EXPECT_TRUE(Texts(manager->sListBox1).contains(title));
      EXPECT_FALSE(Texts(manager->sListBox2).contains(title));
    }
    EXPECT_EQ(file(), QByteArray(step.file));
  }

  // The next run lists what is still hidden and can show it.
  makeManager();
  EXPECT_EQ(Texts(manager->sListBox2), (QStringList{"Beta", "Alpha"}));
  pick(manager->sListBox2, QStringLiteral("Beta"));
  manager->sButton2->click();
  EXPECT_TRUE(visible("Beta"));
  EXPECT_EQ(file(), QByteArray("[Hide]\r\n0=Alpha\r\n"));

  // Nothing selected: nothing happens.
  manager->sListBox1->clearSelection();
  manager->sButton1->click();
  manager->sListBox2->clearSelection();
  manager->sButton2->click();
  EXPECT_EQ(file(), QByteArray("[Hide]\r\n0=Alpha\r\n"));
}

TEST_F(ManagerWindowsTest, ReadsKeysZeroToHundredOnly) {
  QFile f(path(QStringLiteral("HideAndShow.ini")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Hide]\r\n101=Never\r\n3=Third\r\n0=First\r\n1=\r\n");
  f.close();
  makeManager();
  EXPECT_EQ(Texts(manager->sListBox2), (QStringList{"First", "Third"}));

  // A full list takes no more: the next title would go where it is never read.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Hide]\r\n");
  for (int key = 0; key <= 100; ++key) f.write(QStringLiteral("%1=W%1\r\n").arg(key).toUtf8());
  f.close();
  makeManager();
  ASSERT_EQ(manager->sListBox2->count(), 101);
  pick(manager->sListBox1, QStringLiteral("Alpha"));
  manager->sButton1->click();
  ASSERT_EQ(prompts.count(QStringLiteral("inform")), 1);
  EXPECT_TRUE(visible("Alpha"));
  EXPECT_EQ(manager->sListBox2->count(), 101);
}

TEST_F(ManagerWindowsTest, AWindowIsHiddenOnlyOnceItsTitleIsStored) {
  // A folder where the file should be: it cannot be written.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("HideAndShow.ini")));
  makeManager();
  ASSERT_EQ(prompts.count(QStringLiteral("inform")), 1);  // it cannot be read either
  pick(manager->sListBox1, QStringLiteral("Alpha"));
  manager->sButton1->click();
  ASSERT_EQ(prompts.count(QStringLiteral("inform")), 2);
  EXPECT_TRUE(prompts.shown.back().text.contains(QStringLiteral("HideAndShow.ini")));
  EXPECT_TRUE(visible("Alpha"));
  EXPECT_TRUE(Texts(manager->sListBox1).contains(QStringLiteral("Alpha")));
  EXPECT_TRUE(Texts(manager->sListBox2).isEmpty());
}

TEST_F(ManagerWindowsTest, RenamesInPlace) {
  QListWidget* list = manager->sListBox3;
  manager->show();
  ASSERT_TRUE(waitFor([&] { return manager->isVisible(); }));
  // A plain click without an open edit does nothing.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_TRUE(desk.transcript().empty());

  emit list->itemDoubleClicked(list->item(1));  // "Beta"
  ASSERT_TRUE(manager->renaming());
  ASSERT_TRUE(manager->sEdit1->isVisible());
  EXPECT_EQ(manager->sEdit1->text(), QStringLiteral("Beta"));
  EXPECT_EQ(manager->sEdit1->selectedText(), QStringLiteral("Beta"));
  const QRect entry = list->visualItemRect(list->item(1));
  EXPECT_EQ(manager->sEdit1->geometry(),
            QRect(entry.x() + 2, entry.y() + 2, entry.width() + 1, entry.height() + 4));

  manager->sEdit1->insert(QStringLiteral("Bêta mới"));  // typed over the selection
  QTest::keyClick(manager->sEdit1, Qt::Key_Escape);  // neither commits nor cancels
  EXPECT_TRUE(manager->renaming());
  EXPECT_TRUE(manager->isVisible());
  EXPECT_TRUE(desk.transcript().empty());
  QTest::keyClick(manager->sEdit1, Qt::Key_Return);
  EXPECT_FALSE(manager->renaming());
  EXPECT_FALSE(manager->sEdit1->isVisible());
  EXPECT_TRUE(manager->isVisible());  // Enter is the edit's, not the window's
  EXPECT_EQ(desk.transcript(), (std::vector<std::string>{"FindWindow \"Beta\"", "SetTitle \"Beta\" \"Bêta mới\""}));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("Bêta mới"));

  // A click on the list commits too.
  emit list->itemDoubleClicked(list->item(0));  // "Alpha"
  manager->sEdit1->setText(QStringLiteral("A2"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_FALSE(manager->renaming());
  EXPECT_EQ(desk.transcript().back(), "SetTitle \"Alpha\" \"A2\"");
  EXPECT_EQ(desk.title(desk.findWindowByTitle("A2")), "A2");
  manager->close();
}

TEST_F(ManagerWindowsTest, OpensModallyFromCtrlM) {
  TForm_ManagerWindow* installed = InstallProgramManager(*form, *services);
  add("Epsilon");
  bool seen = false;
  QTimer::singleShot(0, installed, [&] {
    // Each opening shows the windows as they are now.
    seen = installed->isVisible() && installed->isModal() &&
           Texts(installed->sListBox1).contains(QStringLiteral("Epsilon"));
    installed->close();
  });
  ASSERT_EQ(form->mniManager->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
  form->mniManager->trigger();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace quenvale::ui::testing
