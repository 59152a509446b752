#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "ui/ActiveScript.h"

class QAction;
class QMenu;
class QTabWidget;

namespace quenvale::ui {

class ScriptDocument;

// The tab strip: one tab per script document, at most kMaxTabs of them.
// Each tab's caption is its document's name with " *" while it is modified;
// an "&" in it shows as typed, never as a keyboard mark. As an ActiveScript
// it is the current tab's document, which the dialogs add to and edit.
class ScriptTabs final : public QObject, public ActiveScript {
  Q_OBJECT
 public:
  static constexpr int kMaxTabs = 101;

  // The caption of a document's tab, as the user reads it.
  static QString captionOf(const ScriptDocument& document);

  // The strip (`PageControl1`) is made as a child of `parent`; a strip left
  // empty takes a fresh tab named `prefix` with its number.
  ScriptTabs(const QString& prefix, QWidget* parent);
  ~ScriptTabs() override;

  QTabWidget* widget() const noexcept { return strip_; }

  int count() const;
  int current() const;
  void setCurrent(int position);
  // nullptr for a position without a tab.
  ScriptDocument* document(int position) const;
  ScriptDocument* currentDocument() const { return document(current()); }
  // -1 when the document has no tab here.
  int positionOf(const ScriptDocument* document) const;
  ScriptDocument* documentById(int id) const;
  QString caption(int position) const;
  // The strip's pop-up menu; its item `close` asks to close the tab the
  // menu was opened on (the current one when it was opened elsewhere).
  void setMenu(QMenu* menu, QAction* close);

  // A new tab at the right, named `prefix` and its position (the number of
  // tabs before it), made the current one; nullptr when kMaxTabs are open.
  ScriptDocument* add(const QString& prefix);
  // Closes the tab at `position`. The current tab then is `returnTo` when it
  // is still open, else the tab that stood right of the closed one, or the
  // leftmost when it was the rightmost; the last tab closed leaves a fresh one.
  void close(int position, const ScriptDocument* returnTo);

  // Writes each modified script, as it stands, to a file of its own in
  // `folder` (made when missing), for a program that must end without asking
  // (a signal). One line per script: where it went, or why it could not.
  QStringList keepUnsavedCopies(const std::string& folder) const;

  // --- ActiveScript: the current document; none, no lines.
  int lineCount() const override;
  const model::ScriptLine* lineAt(int index) const override;
  void appendLine(const model::Columns& columns) override;
  void rewriteLine(int index, const model::Columns& columns) override;
  void markModified() override;
  bool editMode() const override;
  int editedIndex() const override;

 signals:
  // A tab was made for `document`.
  void added(ScriptDocument* document);
  void closeRequested(int position);

 private:
  void showCaption(const ScriptDocument* document);

  QTabWidget* strip_;
  QString prefix_;
  // The tab the pop-up menu was opened on.
  int menuTab_ = -1;
  std::vector<std::unique_ptr<ScriptDocument>> documents_;
};

}  // namespace quenvale::ui
