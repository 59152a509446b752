/*
 * Checks the English translation of the UI. It reads the English .ts catalogue to collect the
 * source strings whose translation differs, then installs the English .qm and gathers every
 * readable text of the main form, the other top-level widgets and its child dialogs. None of those
 * texts may be such a source or hold a Vietnamese-marked letter. Lines added through the click
 * panel must save the same bytes in both languages, and the settings dialog must store and clear
 * the language choice. The Language fixture builds the form only in start, after any translator is
 * installed.
 */
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTranslator>
#include <QXmlStreamReader>
#include <algorithm>

#include "UiFixture.h"
#include "config/Settings.h"
#include "model/Catalogue.h"
#include "ui/assembly/Assembly.h"
#include "ui/main/ClickSendPanel.h"
#include "ui/tools/Form_Settings.h"

namespace quenvale::ui::testing {
namespace {

// The English catalogue's sources whose English differs.
QSet<QString> TranslatedSources() {
  // QUENVALE_TS_EN is a path to the .ts file given at build time.
  QFile file(QStringLiteral(QUENVALE_TS_EN));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QSet<QString> sources;
  QString source;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    // The source is kept so that the following translation element can be compared with it.
    if (xml.name() == QStringLiteral("source")) source = xml.readElementText();
    if (xml.name() == QStringLiteral("translation")) {
      // A type attribute on a translation fails the test; the message names it unfinished.
      EXPECT_FALSE(xml.attributes().hasAttribute(QStringLiteral("type"))) << "unfinished: " << source.toStdString();
      // Texts translated to themselves are left out, so they are not flagged later.
      if (xml.readElementText() != source) sources.insert(source);
    }
  }
  return sources;
}

// Every text a user can read in `root` and its children: titles, labels,
// buttons, group and tab captions, menus, combo entries, cues, headers.
QStringList VisibleTexts(QWidget* root) {
  QStringList texts{root->windowTitle()};
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // The root is added to the list so that its own actions are gathered too.
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->placeholderText();
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    }
    // Headers and table cells are read only when a model is set.
    if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
      for (int i = 0; i < header->count(); ++i) texts << header->model()->headerData(i, header->orientation()).toString();
    }
    if (auto* view = qobject_cast<QTableView*>(w); view && view->model()) {
      for (int r = 0; r < view->model()->rowCount(); ++r) {
        for (int c = 0; c < view->model()->columnCount(); ++c) texts << view->model()->index(r, c).data().toString();
      }
    }
    for (QAction* action : w->actions()) {
      texts << action->text();
      if (QMenu* menu = action->menu()) texts << menu->title();
    }
  }
  return texts;
}

// A main window and all its windows made with a catalogue installed.
class Language : public UiFixture {
 protected:
  // Empty, so the form is not built before start has installed a translator.
  void SetUp() override {}
  void TearDown() override {
    UiFixture::TearDown();
    // Removed after the fixture's teardown, so later tests see the source language again.
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
  }
  void start(const char* language) {
    // Only "en" installs a translator; "vi" shows the source strings.
    if (QString::fromLatin1(language) == QStringLiteral("en")) {
      translator_ = std::make_unique<QTranslator>();
      ASSERT_TRUE(translator_->load(QStringLiteral(":/i18n/quenvale_en.qm")));
      QCoreApplication::installTranslator(translator_.get());
    }
    makeForm();
    windows_ = AssembleWindows(*form, *services);
  }
  // The script file of one Click line added through the panel and one
  // Send line, saved as `name`.
  QByteArray saveLinesAddedThroughThePanel(const QString& name) {
    ClickSendPanel& panel = *windows_.panel.panel;
    panel.edtCoords->setText(QStringLiteral("10, 20"));
    panel.edtTitleWindow->setText(QStringLiteral("Notepad"));
    // Adds one line per entry of cbbTypeClick, then one more with the keyboard text.
    for (int type = 0; type < panel.cbbTypeClick->count(); ++type) {
      panel.cbbTypeClick->setCurrentIndex(type);
      panel.Button2->click();
    }
    panel.cbbTypeClick->setCurrentIndex(0);
    panel.edtKeyBoard->setText(QStringLiteral("abc{ENTER}"));
    panel.Button2->click();
    prompts.saveAnswers = {path(name)};
    EXPECT_EQ(form->SaveClick(), SaveResult::Saved);
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  Windows windows_;
  std::unique_ptr<QTranslator> translator_;
};

TEST_F(Language, EveryVisibleTextOfEveryWindowIsEnglish) {
  const QSet<QString> vietnamese = TranslatedSources();
  // A floor, so that a catalogue that failed to read cannot let the test pass with nothing to
  // compare.
  ASSERT_GT(vietnamese.size(), 200);
  start("en");
  // A line of each stored click kind, so the list shows them.
  for (std::string_view kind : model::kClickTypes) doc().model()->appendLine(Line("1", "k", "Click", {{model::lvButton, std::string(kind)}}));
  // Each language keeps its own name in the language choice.
  const QSet<QString> ownNames{QStringLiteral("Tiếng Việt")};
  // The form first, then any other top-level widget once, then the form's child dialogs.
  QList<QWidget*> windows{form.get()};
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!windows.contains(w)) windows << w;
  }
  for (QWidget* window : form->findChildren<QDialog*>()) windows << window;
  int seen = 0;
  for (QWidget* window : windows) {
    for (const QString& text : VisibleTexts(window)) {
      if (text.isEmpty() || ownNames.contains(text)) continue;
      ++seen;
      EXPECT_FALSE(vietnamese.contains(text)) << window->objectName().toStdString() << ": " << text.toStdString();
      // Letters with Vietnamese marks (the keyboard's arrows may stay).
      const bool vietnameseLetter = std::any_of(text.begin(), text.end(), [](QChar c) {
        // Latin-1 Supplement to Latin Extended-B (0xC0–0x24F) and Latin Extended Additional
        // (0x1E00–0x1EFF), the Unicode blocks of accented Latin letters; arrow symbols lie outside
        // them.
        return (c.unicode() >= 0xC0 && c.unicode() <= 0x24F) || (c.unicode() >= 0x1E00 && c.unicode() <= 0x1EFF);
      });
      EXPECT_FALSE(vietnameseLetter) << window->objectName().toStdString() << ": " << text.toStdString();
    }
  }
  // Guards against a walk that gathers almost nothing.
  EXPECT_GT(seen, 200);
}

TEST_F(Language, LinesAddedInEnglishSaveAsInVietnamese) {
  start("vi");
  const QByteArray vietnamese = saveLinesAddedThroughThePanel(QStringLiteral("vi.ini"));
  // The form is dropped so that the second start builds a new one under the English translator.
  form.reset();
  start("en");
  EXPECT_EQ(windows_.panel.panel->cbbTypeClick->itemText(0), QStringLiteral("Left click"));
  const QByteArray english = saveLinesAddedThroughThePanel(QStringLiteral("en.ini"));
  // The bytes are identical because stored click names are the Vietnamese ones whichever language
  // is shown.
  EXPECT_EQ(english, vietnamese);
  EXPECT_TRUE(english.contains(QByteArrayLiteral("Chuột Trái 2 Lần")));
  // The list shows the English name; an edit starts from the stored one.
  const QModelIndex button = doc().model()->index(0, model::lvButton + 1);
  EXPECT_EQ(button.data(Qt::DisplayRole).toString(), QStringLiteral("Left click"));
  EXPECT_EQ(button.data(Qt::EditRole).toString(), QStringLiteral("Chuột Trái"));
}

TEST_F(Language, SettingsDialogKeepsTheChosenLanguage) {
  start("vi");
  TForm_Setting& settings = *windows_.panel.settings;
  settings.show();
  // The entry is chosen by its language code in the item data, not by its shown text.
  settings.cbbLanguage->setCurrentIndex(settings.cbbLanguage->findData(QStringLiteral("en")));
  settings.Button2->click();
  EXPECT_EQ(config::ReadSettings(dir.path().toStdString())->language, "en");
  settings.show();
  EXPECT_EQ(settings.cbbLanguage->currentData().toString(), QStringLiteral("en"));
  // "Mặc định" goes back to the locale's; saved, the key is gone.
  settings.Button1->click();
  settings.Button2->click();
  EXPECT_EQ(config::ReadSettings(dir.path().toStdString())->language, "");
  QFile ini(path(QStringLiteral("config.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains("Language"));
}

}  // namespace
}  // namespace quenvale::ui::testing
