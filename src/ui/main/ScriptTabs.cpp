/*
 * Keeps the tab strip and its documents in step: documents_ owns each ScriptDocument, while the
 * QTabWidget holds its view as a page. A tab's position is found by matching its page against the
 * documents' views, so order lives only in the strip. A document's changed signal refreshes its
 * caption, escaped so "&" shows literally, and the same text names the list for accessibility.
 * Closing takes the tab out, then destroys the document; an emptied strip gets a fresh tab. The
 * ActiveScript methods forward to the current tab's document, doing nothing or returning 0,
 * nullptr, false or -1 when there is none.
 */
#include "ui/main/ScriptTabs.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "ui/Common.h"
#include "ui/main/MainTexts.h"
#include "ui/main/ScriptDocument.h"
#include "ui/main/ScriptView.h"

namespace quenvale::ui {

QString ScriptTabs::captionOf(const ScriptDocument& document) {
  return document.modified() ? document.name() + main_texts::kModifiedMark : document.name();
}

ScriptTabs::ScriptTabs(const QString& prefix, QWidget* parent)
    : QObject(parent), strip_(new QTabWidget(parent)), prefix_(prefix) {
  strip_->setObjectName(QStringLiteral("PageControl1"));
  strip_->setDocumentMode(false);
  // A custom menu policy makes the tab bar emit customContextMenuRequested, which setMenu answers.
  strip_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
}

// The documents take their lists with them, out of the strip.
ScriptTabs::~ScriptTabs() = default;

int ScriptTabs::count() const { return strip_->count(); }
int ScriptTabs::current() const { return strip_->currentIndex(); }
void ScriptTabs::setCurrent(int position) { strip_->setCurrentIndex(position); }

ScriptDocument* ScriptTabs::document(int position) const {
  // A position without a tab, including -1, gives no page and so nullptr; the search is linear
  // over the documents.
  const QWidget* page = strip_->widget(position);
  if (!page) return nullptr;
  for (const auto& d : documents_) {
    if (d->view() == page) return d.get();
  }
  return nullptr;
}

int ScriptTabs::positionOf(const ScriptDocument* document) const {
  // A document whose view is already gone has no position.
  return document && document->view() ? strip_->indexOf(document->view()) : -1;
}

ScriptDocument* ScriptTabs::documentById(int id) const {
  for (const auto& d : documents_) {
    if (d->id() == id) return d.get();
  }
  return nullptr;
}

void ScriptTabs::setMenu(QMenu* menu, QAction* close) {
  connect(strip_->tabBar(), &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& pos) {
    // tabAt gives -1 when the menu opens off any tab; the close action then falls back to the
    // current tab.
    menuTab_ = strip_->tabBar()->tabAt(pos);
    menu->popup(strip_->tabBar()->mapToGlobal(pos));
  });
  connect(close, &QAction::triggered, this, [this] {
    const int position = menuTab_ >= 0 && menuTab_ < count() ? menuTab_ : current();
    menuTab_ = -1;
    emit closeRequested(position);
  });
  // An item is triggered after its menu hides: forget the tab only afterwards.
  connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { menuTab_ = -1; }); });
}

// Undoes the escaping done for display, so the caller gets the caption as the user reads it.
QString ScriptTabs::caption(int position) const { return UnescapeMnemonic(strip_->tabText(position)); }

ScriptDocument* ScriptTabs::add(const QString& prefix) {
  if (count() >= kMaxTabs) return nullptr;
  const int position = count();
  // The number is the position, so names can repeat: with tabs 0, 1 and 2, closing 1 and adding
  // gives a second name ending in 2.
  auto owned = std::make_unique<ScriptDocument>(prefix + QString::number(position));
  ScriptDocument* document = owned.get();
  documents_.push_back(std::move(owned));
  // The document is the sender, so this connection goes with it when the document is destroyed.
  connect(document, &ScriptDocument::changed, this, [this, document] { showCaption(document); });
  strip_->addTab(document->view(), EscapeMnemonic(captionOf(*document)));
  document->view()->setAccessibleName(captionOf(*document));
  // added goes out before the new tab becomes current.
  emit added(document);
  strip_->setCurrentIndex(position);
  return document;
}

void ScriptTabs::showCaption(const ScriptDocument* document) {
  const int position = positionOf(document);
  if (position < 0) return;
  strip_->setTabText(position, EscapeMnemonic(captionOf(*document)));
  // The list is named as its tab.
  document->view()->setAccessibleName(captionOf(*document));
}

void ScriptTabs::close(int position, const ScriptDocument* returnTo) {
  ScriptDocument* closing = document(position);
  if (!closing) return;
  // Recorded before removal, while the count still includes the closing tab.
  const bool wasRightmost = position == count() - 1;
  // removeTab only takes the page out of the strip; erasing the document afterwards is what
  // destroys it and its list.
  strip_->removeTab(position);
  const auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == closing; });
  documents_.erase(it);
  if (count() == 0) {
    // add makes the fresh tab current itself.
    add(prefix_);
  } else if (returnTo == closing || positionOf(returnTo) < 0) {
    // After removal, `position` holds the tab that stood to the right. Example with 3 tabs:
    // closing 1 makes the former 2 current, and closing 2 makes 0 current.
    setCurrent(wasRightmost ? 0 : position);
  } else {
    setCurrent(positionOf(returnTo));
  }
}

QStringList ScriptTabs::keepUnsavedCopies(const std::string& folder) const {
  QStringList report;
  // One time stamp is shared by all copies of this call.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int p = 0; p < count(); ++p) {
    const ScriptDocument* kept = document(p);
    if (!kept->modified()) continue;
    const QString& name = kept->name();
    // The position keeps two tabs of one name apart.
    QString fileName = QStringLiteral("%1-%2-%3.ini").arg(name, stamp).arg(p + 1);
    // A "/" in the name would make a subfolder, so it becomes "_".
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    const std::string path = folder + "/" + ToPath(fileName);
    // Each copy is tried on its own: one failure is reported and the rest are still written.
    try {
      kept->keepCopy(folder, path);
      report << QStringLiteral("unsaved \"%1\" kept in %2").arg(name, FromPath(path));
    } catch (const std::exception& e) {
      report << QStringLiteral("unsaved \"%1\" lost: %2").arg(name, QString::fromUtf8(e.what()));
    }
  }
  return report;
}

// ---------------------------------------------------------------- the current document

int ScriptTabs::lineCount() const {
  const ScriptDocument* d = currentDocument();
  // With no current tab, the active script is empty.
  return d ? d->lineCount() : 0;
}

const model::ScriptLine* ScriptTabs::lineAt(int index) const {
  const ScriptDocument* d = currentDocument();
  return d ? d->lineAt(index) : nullptr;
}

void ScriptTabs::appendLine(const model::Columns& columns) {
  if (ScriptDocument* d = currentDocument()) d->appendLine(columns);
}

void ScriptTabs::rewriteLine(int index, const model::Columns& columns) {
  if (ScriptDocument* d = currentDocument()) d->rewriteLine(index, columns);
}

void ScriptTabs::markModified() {
  if (ScriptDocument* d = currentDocument()) d->markModified();
}

bool ScriptTabs::editMode() const {
  const ScriptDocument* d = currentDocument();
  return d && d->editMode();
}

int ScriptTabs::editedIndex() const {
  const ScriptDocument* d = currentDocument();
  // -1 is the same value used when no line is under dialog edit.
  return d ? d->editedIndex() : -1;
}

}  // namespace quenvale::ui
