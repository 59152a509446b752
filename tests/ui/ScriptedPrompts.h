#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "ui/Prompts.h"

namespace quenvale::ui::testing {

// Prompts answered from queues; every box and dialog shown is recorded.
// Unanswered questions get No, unanswered file dialogs are cancelled.
class ScriptedPrompts final : public Prompts {
 public:
  // One record per prompt; the file and folder kinds have an empty caption and keep their filter
  // in text.
  struct Shown {
    QString kind;  // "inform", "ask", "open", "save", "folder"
    QString caption;
    QString text;
  };

  // Answers are taken front first, one per question asked.
  std::deque<Answer> answers;
  std::deque<std::optional<QString>> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<std::optional<QString>> folderAnswers;
  std::vector<Shown> shown;

  void inform(QWidget*, const QString& caption, const QString& text) override {
    shown.push_back({QStringLiteral("inform"), caption, text});
  }
  Answer ask(QWidget*, const QString& caption, const QString& text) override {
    shown.push_back({QStringLiteral("ask"), caption, text});
    // An empty queue answers No, so a test that queues nothing takes the declining path.
    if (answers.empty()) return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<QString> openFile(QWidget*, const QString& filter) override {
    shown.push_back({QStringLiteral("open"), QString(), filter});
    return take(openAnswers);
  }
  std::optional<QString> saveFile(QWidget*, const QString& filter, const QString&) override {
    shown.push_back({QStringLiteral("save"), QString(), filter});
    return take(saveAnswers);
  }

  std::optional<QString> openFolder(QWidget*) override {
    shown.push_back({QStringLiteral("folder"), QString(), QString()});
    return take(folderAnswers);
  }

  // Counts records whose kind matches exactly, for example "inform".
  int count(const QString& kind) const {
    int n = 0;
    for (const Shown& s : shown) n += s.kind == kind ? 1 : 0;
    return n;
  }

 private:
  // An empty queue returns an empty optional, which the caller sees as a cancelled dialog.
  static std::optional<QString> take(std::deque<std::optional<QString>>& queue) {
    std::optional<QString> a;
    if (!queue.empty()) {
      a = std::move(queue.front());
      queue.pop_front();
    }
    return a;
  }
};

}  // namespace quenvale::ui::testing
