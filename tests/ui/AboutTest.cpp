/*
 * Tests the About window and the Help menu that InstallHelpMenu adds to the fixture's main form:
 * the window's texts, picture, frame and modal, centred showing, a contact link that depends on
 * ContactURL in config.ini, and a manual item that opens WebSiteURL or else a local guide under
 * share/doc/quenvale beside the install's bin folder. Opens through the shell are read from the
 * desk transcript's "ShellOpen" entries, and message boxes are read from prompts. Settings are
 * written between shows or triggers, so each check sees the file as last written.
 */
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <fstream>

#include "UiFixture.h"
#include "ui/assembly/Assembly.h"
#include "ui/tools/Form_AboutMe.h"

namespace quenvale::ui::testing {
namespace {

class AboutTest : public UiFixture {
 protected:
  TForm_AboutMe* about = nullptr;
  // Removed with the fixture; UserGuidePath and the manual test derive every guide path from its
  // bin/ subfolder.
  QTemporaryDir install;  // a program folder: bin/ beside share/

  void SetUp() override {
    UiFixture::SetUp();
    about = InstallHelpMenu(*form, *services, install.filePath(QStringLiteral("bin")));
  }

  void writeSettings(const std::string& settings) {
    // The temporary stream is flushed and closed at the end of the statement, and each call
    // truncates the file, so earlier settings are dropped.
    std::ofstream(path(QStringLiteral("config.ini")).toStdString()) << "[Settings]\n" << settings;
  }

  std::vector<std::string> opened() const {
    // rfind at position 0 is a prefix test: only entries starting with "ShellOpen" are kept.
    std::vector<std::string> out;
    for (const std::string& call : desk.transcript()) {
      if (call.rfind("ShellOpen", 0) == 0) out.push_back(call);
    }
    return out;
  }

  // Chooses a menu item of the main window while the About window is modal;
  // returns whether it was shown modally, centred on the main window.
  bool openFromMenuAndClose(QAction* item) {
    bool shownModal = false;
    bool centred = false;
    // The zero-delay timer fires inside the modal loop that trigger starts; reject() then ends
    // that loop so trigger returns.
    QTimer::singleShot(0, about, [&] {
      shownModal = about->isVisible() && QApplication::activeModalWidget() == about;
      const QPoint delta = about->frameGeometry().center() - form->frameGeometry().center();
      // Allows 2 pixels of rounding between the two frame centres.
      centred = delta.manhattanLength() <= 2;
      about->reject();
    });
    item->trigger();
    return shownModal && centred;
  }
};

TEST_F(AboutTest, ShowsTheProductAndItsRows) {
  form->show();
  EXPECT_TRUE(openFromMenuAndClose(form->mniAbout));
  EXPECT_EQ(about->windowTitle(), QStringLiteral("Thông tin"));
  EXPECT_EQ(about->Label1->text(), QStringLiteral("Quenvale"));
  EXPECT_TRUE(about->Label1->font().bold());
  EXPECT_GT(about->Label1->font().pixelSize(), about->Label2->font().pixelSize());
  EXPECT_EQ(about->Label1->foregroundRole(), QPalette::Highlight);
  EXPECT_EQ(about->Label2->text(), QStringLiteral("About"));
  EXPECT_EQ(about->Label3->text(), QStringLiteral("Phiên bản:"));
  EXPECT_EQ(about->Label4->text(), QStringLiteral("2.6.0.2"));
  EXPECT_FALSE(about->Label6->text().isEmpty());
  EXPECT_EQ(about->Image1->size(), QSize(273, 257));
  ASSERT_NE(about->Image1->pixmap().isNull(), true);
  // The icon is drawn into the picture: its centre is not the plain panel.
  const QImage picture = about->Image1->pixmap().toImage();
  // (136, 128) is the centre of the 273 by 257 picture, and it is compared with a pixel near the
  // corner.
  EXPECT_NE(picture.pixelColor(136, 128), picture.pixelColor(2, 2));
  // Only a close box.
  const Qt::WindowFlags flags = about->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
  // Sized to its contents.
  EXPECT_EQ(about->size(), about->sizeHint());
}

TEST_F(AboutTest, TheContactLinkOpensThroughTheShellOnlyWhenSet) {
  about->show();
  // With no ContactURL set, the label is plain text and a click opens nothing.
  EXPECT_EQ(about->Label8->textFormat(), Qt::PlainText);
  EXPECT_FALSE(about->Label8->text().contains(QStringLiteral("<a")));
  about->Label8Click();
  EXPECT_TRUE(opened().empty());
  about->hide();

  // The & and <> in the URL check escaping: the label's rich text must show entities while the
  // shell gets the URL unchanged.
  writeSettings("ContactURL=https://quenvale.example/lien-he?a=1&b=<2>\n");
  about->show();
  EXPECT_EQ(about->contactUrl(), QStringLiteral("https://quenvale.example/lien-he?a=1&b=<2>"));
  EXPECT_EQ(about->Label8->textFormat(), Qt::RichText);
  EXPECT_TRUE(about->Label8->text().contains(QStringLiteral("text-decoration:underline")));
  EXPECT_TRUE(about->Label8->text().contains(QStringLiteral("color:#0000ff")));
  EXPECT_TRUE(about->Label8->text().contains(QStringLiteral("&amp;b=&lt;2&gt;")));
  // The signal is sent with an arbitrary href, yet the stored URL is what opens.
  emit about->Label8->linkActivated(QStringLiteral("contact"));
  EXPECT_EQ(opened(), std::vector<std::string>{"ShellOpen \"https://quenvale.example/lien-he?a=1&b=<2>\""});
  about->hide();
}

TEST_F(AboutTest, TheManualOpensTheWebSiteOrElseTheLocalGuide) {
  // No guide installed: the box names where it was looked for.
  form->mniManual->trigger();
  ASSERT_EQ(prompts.count(QStringLiteral("inform")), 1);
  EXPECT_EQ(prompts.shown.back().caption, QStringLiteral("Thông Báo"));
  EXPECT_TRUE(prompts.shown.back().text.contains(install.filePath(QStringLiteral("share/doc/quenvale"))));
  EXPECT_TRUE(opened().empty());

  const QString guide = install.filePath(QStringLiteral("share/doc/quenvale/huong-dan-su-dung.html"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(guide).path()));
  // An empty file is enough; only its existence is checked.
  QFile(guide).open(QIODevice::WriteOnly);
  EXPECT_EQ(UserGuidePath(install.filePath(QStringLiteral("bin"))), guide);
  form->mniManual->trigger();
  // The local guide is opened as a fully encoded file URL.
  EXPECT_EQ(opened(), std::vector<std::string>{"ShellOpen \"" +
                                               QUrl::fromLocalFile(guide).toString(QUrl::FullyEncoded).toStdString() +
                                               "\""});

  // No program for it (no browser): a box says so and where the guide is.
  desk.setDocumentOpenerFailure("xdg-open ended with status 3");
  const int boxes = prompts.count(QStringLiteral("inform"));
  form->mniManual->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(prompts.count(QStringLiteral("inform")), boxes + 1);
  EXPECT_TRUE(prompts.shown.back().text.startsWith(QStringLiteral("Không có chương trình nào mở được hướng dẫn")));
  EXPECT_TRUE(prompts.shown.back().text.contains(guide));
  EXPECT_TRUE(prompts.shown.back().text.contains(QStringLiteral("status 3")));
  desk.setDocumentOpenerFailure("");

  // Cleared so that opened() holds only the web-site open that follows.
  desk.clearTranscript();
  // The web site wins even though the local guide still exists.
  writeSettings("WebSiteURL=https://quenvale.example/\n");
  form->mniManual->trigger();
  EXPECT_EQ(opened(), std::vector<std::string>{"ShellOpen \"https://quenvale.example/\""});
}

}  // namespace
}  // namespace quenvale::ui::testing
