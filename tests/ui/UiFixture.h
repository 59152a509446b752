#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "ScriptedPrompts.h"
#include "model/ScriptFile.h"
#include "platform/fake/FakeDesktop.h"
#include "ui/AppServices.h"
#include "ui/main/Form_Main.h"
#include "ui/main/ScriptDocument.h"
#include "ui/main/ScriptTabs.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptView.h"

namespace quenvale::ui::testing {

// A main window on the fake desktop with scripted prompts, config.ini in a
// fresh temporary folder.
class UiFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  platform::fake::FakeDesktop desk;
  ScriptedPrompts prompts;
  platform::Clock* clock = &desk;
  std::unique_ptr<AppServices> services;
  std::unique_ptr<TMain_Form> form;

  void SetUp() override { makeForm(); }
  void TearDown() override { form.reset(); }

  // A new window object on the same config folder (a program restart).
  void makeForm() {
    form.reset();
    services = std::make_unique<AppServices>(
        AppServices{desk, desk, desk, desk, *clock, desk, desk, prompts, dir.path().toStdString()});
    form = std::make_unique<TMain_Form>(*services);
  }

  QString path(const QString& name) const { return dir.filePath(name); }

  // The document of tab `tab`, the active one by default.
  ScriptDocument& doc(int tab = -1) const {
    return *(tab < 0 ? form->activeDocument() : form->tabs().document(tab));
  }

  // A complete line: caption and ten columns, the first holding `key`,
  // then the columns of `set` changed.
  static model::ScriptLine Line(const std::string& caption, const std::string& key = "k",
                                const std::string& filter = "Click",
                                std::initializer_list<std::pair<model::Column, std::string>> set = {}) {
    model::Columns c{};
    c[model::lvKeyBoard] = key;
    c[model::lvX] = "1";
    c[model::lvY] = "2";
    c[model::lvButton] = "Chuột Trái";
    c[model::lvDelay] = "0";
    c[model::lvTitle] = "Chế độ chiếm chuột";
    c[model::lvFilter] = filter;
    for (const auto& [column, text] : set) c[column] = text;
    return model::ScriptLine(caption, c);
  }

  // Writes a script file of lines captioned `first`..`first+n-1`.
  QString writeScript(const QString& name, int n, int first = 1) {
    std::vector<model::ScriptLine> lines;
    for (int i = 0; i < n; ++i) lines.push_back(Line(std::to_string(first + i), "k" + std::to_string(first + i)));
    const QString p = path(name);
    model::WriteScriptFile(QFile::encodeName(p).toStdString(), lines);
    return p;
  }

  // Lines as a file would bring them: a tab that held none stays unmarked.
  void fill(int n, ScriptModel* model = nullptr) {
    if (!model) model = doc().model();
    std::vector<model::ScriptLine> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(Line(std::to_string(i), "k" + std::to_string(i)));
    model->loadLines(std::move(lines), false);
  }

  // The first-column key texts of the active tab.
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& l : doc().lines()) out.emplace_back(l.columnOrEmpty(model::lvKeyBoard));
    return out;
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const auto& l : doc().lines()) out.emplace_back(l.caption());
    return out;
  }

  static bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QTest::qWait(1);
    }
    return true;
  }
};

}  // namespace quenvale::ui::testing
