// The script document and the tab strip on their own, without a main window.

#include <gtest/gtest.h>

#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>

#include "ScriptedPrompts.h"
#include "model/ScriptFile.h"
#include "ui/main/ScriptDocument.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptTabs.h"
#include "ui/main/ScriptView.h"

namespace quenvale::ui::testing {
namespace {

// Columns with only the key and a "Send" filter set, enough to tell lines apart by key.
model::Columns Keys(const std::string& key) {
  model::Columns c{};
  c[model::lvKeyBoard] = key;
  c[model::lvFilter] = "Send";
  return c;
}

// Collects the captions in line order, reading the document directly rather than through a view.
std::vector<std::string> CaptionsOf(const ScriptDocument& document) {
  std::vector<std::string> out;
  for (const auto& line : document.lines()) out.emplace_back(line.caption());
  return out;
}

TEST(ScriptDocument, NumbersItsLinesAndIsMarkedByEveryChange) {
  ScriptDocument document(QStringLiteral("Kịch bản 0"));
  document.setLines({model::ScriptLine("7", Keys("a")), model::ScriptLine("7", Keys("b"))});
  EXPECT_FALSE(document.modified()) << "lines as a file brings them";
  document.appendLine(Keys("c"));
  document.rewriteLine(0, Keys("z"));
  document.rewriteLine(5, Keys("nowhere"));
  EXPECT_EQ(CaptionsOf(document), (std::vector<std::string>{"1", "7", "3"}));
  EXPECT_EQ(document.lines()[0].column(model::lvKeyBoard), "z");
  EXPECT_TRUE(document.modified());

  document.setModified(false);
  // Even after setModified(false), a cell written through the model marks the document again.
  document.model()->setCell(1, model::lvNote, QStringLiteral("n"));
  EXPECT_TRUE(document.modified()) << "a change made through the list";
}

// A first load into an empty document takes the file name and leaves it unmarked; loading again
// with false appends (2 lines) and marks; loading with true replaces (1 line).
TEST(ScriptDocument, LoadsJoinsAndSavesItsFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("s.ini"));
  model::WriteScriptFile(QFile::encodeName(file).toStdString(), {model::ScriptLine("1", Keys("f"))});

  ScriptDocument document(QStringLiteral("Kịch bản 0"));
  document.load(file, false);
  EXPECT_EQ(document.fileName(), file);
  EXPECT_FALSE(document.modified()) << "into an empty script";
  document.load(file, false);
  EXPECT_EQ(document.lineCount(), 2);
  EXPECT_TRUE(document.modified()) << "joined to lines already there";
  document.load(file, true);
  EXPECT_EQ(document.lineCount(), 1);

  ScriptedPrompts prompts;
  // The save dialog answer "copy" is written as copy.ini, the file read back below.
  prompts.saveAnswers = {dir.filePath(QStringLiteral("copy"))};
  document.appendLine(Keys("g"));
  // save(true, ...) asks for a path; it writes the 2 lines there and clears the mark, but fileName
  // stays the loaded file.
  EXPECT_EQ(document.save(true, prompts, nullptr), SaveResult::Saved);
  EXPECT_FALSE(document.modified());
  EXPECT_EQ(document.fileName(), file) << "a copy saved elsewhere is not the document's file";
  EXPECT_EQ(model::LoadScriptFile(QFile::encodeName(dir.filePath(QStringLiteral("copy.ini"))).toStdString()).size(), 2u);

  // Loading a missing file throws and leaves the 2 existing lines in place.
  EXPECT_THROW(document.load(dir.filePath(QStringLiteral("missing.ini")), true), std::exception);
  EXPECT_EQ(document.lineCount(), 2) << "a failed load leaves the lines";
}

// Tab strip fixture; window is declared first, so it exists when tabs is constructed with it as
// parent, and the strip is created with an empty-count prefix.
class Strip : public ::testing::Test {
 protected:
  QWidget window;
  ScriptTabs tabs{QStringLiteral("Kịch bản "), &window};

  // Captions of all tabs in strip order.
  QStringList captions() const {
    QStringList out;
    for (int i = 0; i < tabs.count(); ++i) out << tabs.caption(i);
    return out;
  }
};

// add returns nullptr once kMaxTabs tabs exist and the count stays at the limit; the last added
// tab is current; caption(100) yields the prefix followed by 100.
TEST_F(Strip, NamesTabsByPositionUpToTheLimit) {
  for (int i = 0; i < ScriptTabs::kMaxTabs; ++i) ASSERT_NE(tabs.add(QStringLiteral("Kịch bản ")), nullptr);
  EXPECT_EQ(tabs.add(QStringLiteral("Kịch bản ")), nullptr);
  EXPECT_EQ(tabs.count(), ScriptTabs::kMaxTabs);
  EXPECT_EQ(tabs.current(), ScriptTabs::kMaxTabs - 1);
  EXPECT_EQ(tabs.caption(100), QStringLiteral("Kịch bản 100"));
}

// The tab bar shows "&" doubled so Qt does not treat it as a mnemonic, while caption returns it as
// typed; two markModified calls still give one " *"; a name containing "*" is shown as is and is
// not taken as the mark.
TEST_F(Strip, CaptionsShowTheMarkOnceAndAmpersandsAsTyped) {
  ScriptDocument* document = tabs.add(QStringLiteral("a&b "));
  EXPECT_EQ(tabs.widget()->tabBar()->tabText(0), QStringLiteral("a&&b 0"));
  document->markModified();
  document->markModified();
  EXPECT_EQ(tabs.caption(0), QStringLiteral("a&b 0 *"));
  document->setName(QStringLiteral("x*y.ini"));
  document->setModified(false);
  EXPECT_EQ(tabs.caption(0), QStringLiteral("x*y.ini"));
  EXPECT_FALSE(document->modified()) << "a name with a star is no mark";
}

// The tab to return to, else the right neighbour, else the leftmost; the
// last tab closed leaves a fresh one.
TEST_F(Strip, ClosingChoosesTheNextTabByTheNeighbourRules) {
  // Traces with tabs 0, 1, 2: closing 1 with itself as return goes to its right neighbour, now at
  // index 1; closing 2 with itself has no right neighbour, so index 0; closing 0 returning to 2
  // lands on index 1; closing 0 with none goes to old tab 1, now index 0.
  struct Case {
    int close;
    int returnTo;  // -1: none
    QStringList left;
    int current;
  };
  const Case cases[] = {
      {1, 1, {"Kịch bản 0", "Kịch bản 2"}, 1},
      {2, 2, {"Kịch bản 0", "Kịch bản 1"}, 0},
      {0, 2, {"Kịch bản 1", "Kịch bản 2"}, 1},
      {0, -1, {"Kịch bản 1", "Kịch bản 2"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    ScriptTabs fresh{QStringLiteral("Kịch bản "), &window};
    for (int i = 0; i < 3; ++i) fresh.add(QStringLiteral("Kịch bản "));
    // The id is read before closing, since the closed document must no longer be found by it
    // afterwards.
    const int id = fresh.document(c.close)->id();
    fresh.close(c.close, c.returnTo < 0 ? nullptr : fresh.document(c.returnTo));
    QStringList left;
    // Remaining captions keep the numbers they were given when added; closing does not renumber
    // them.
    for (int i = 0; i < fresh.count(); ++i) left << fresh.caption(i);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(fresh.current(), c.current);
    EXPECT_EQ(fresh.documentById(id), nullptr);
  }
  // Closing the only tab leaves a new one captioned with the strip's prefix and 0, not the closed
  // "T" tab.
  tabs.add(QStringLiteral("T"));
  tabs.close(0, nullptr);
  EXPECT_EQ(captions(), QStringList{QStringLiteral("Kịch bản 0")});
}

}  // namespace
}  // namespace quenvale::ui::testing
