#include "ui/Accessibility.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <tuple>
#include <vector>

namespace quenvale::ui {

namespace {

void Walk(QWidget* widget, QList<QWidget*>& out);

void Walk(QLayout* layout, QList<QWidget*>& out) {
  struct Placed {
    int row, column;
    QLayoutItem* item;
  };
  std::vector<Placed> items;
  auto* grid = qobject_cast<QGridLayout*>(layout);
  for (int i = 0; i < layout->count(); ++i) {
    int row = 0, column = i, rowSpan = 0, columnSpan = 0;
    if (grid) grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
    items.push_back({row, column, layout->itemAt(i)});
  }
  // A grid keeps its items in the order they were added, not as they stand.
  std::stable_sort(items.begin(), items.end(),
                   [](const Placed& a, const Placed& b) { return std::tie(a.row, a.column) < std::tie(b.row, b.column); });
  for (const Placed& placed : items) {
    if (QWidget* w = placed.item->widget()) {
      Walk(w, out);
    } else if (QLayout* inner = placed.item->layout()) {
      Walk(inner, out);
    }
  }
}

void Walk(QWidget* widget, QList<QWidget*>& out) {
  if (auto* main = qobject_cast<QMainWindow*>(widget)) {
    if (QWidget* menu = main->menuWidget()) Walk(menu, out);
    for (QToolBar* bar : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) Walk(bar, out);
    if (QWidget* centre = main->centralWidget()) Walk(centre, out);
    if (QStatusBar* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) Walk(bar, out);
    return;
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    // The tab widget stands for its bar (its focus proxy).
    out << tabs;
    for (int i = 0; i < tabs->count(); ++i) Walk(tabs->widget(i), out);
    return;
  }
  if (auto* scroll = qobject_cast<QScrollArea*>(widget); scroll && scroll->widget()) {
    Walk(scroll->widget(), out);
    return;
  }
  // A field made of parts (a hot-key box, a spin box) is one stop.
  const bool leaf = (widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || !widget->layout();
  if (leaf) {
    out << widget;
  } else {
    Walk(widget->layout(), out);
  }
}

bool IsField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QKeySequenceEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QAbstractSlider*>(w);
}

bool TakesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->isWindow(); }


// ---------------------------------------------------------------- menu buttons

// Qt gives a tool button with a menu only "open menu"; this one is a push
// button whose first action presses it, as its face does.
class MenuButtonAccessible final : public QAccessibleWidget {
 public:
  explicit MenuButtonAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::PushButton) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
      QString name = button()->text();
      name.remove(QLatin1Char('&'));
      return name;
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.hasPopup = true;
    s.pressed = button()->isDown();
    if (button()->isCheckable()) {
      s.checkable = true;
      s.checked = button()->isChecked();
    }
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (button()->isEnabled()) names << pressAction() << showMenuAction();
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!button()->isEnabled()) return;
    if (action == pressAction()) {
      button()->click();
    } else if (action == showMenuAction()) {
      button()->showMenu();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

// ---------------------------------------------------------------- key boxes

// Qt gives a key-sequence box no role of its own ("filler" to AT-SPI): it is
// a text field whose value is the key it shows.
class KeyBoxAccessible final : public QAccessibleWidget {
 public:
  explicit KeyBoxAccessible(QKeySequenceEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      const auto* shown = widget()->findChild<QLineEdit*>();
      return shown ? shown->text() : QString();
    }
    return QAccessibleWidget::text(t);
  }
  // The edit inside only shows the value; a reader would find it nameless.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// ---------------------------------------------------------------- tab widgets

// A tab widget hands the focus to its bar, which a reader announces with the
// tab's name; Qt calls the widget itself a focusable, nameless "filler".
class TabsAccessible final : public QAccessibleWidget {
 public:
  explicit TabsAccessible(QTabWidget* tabs) : QAccessibleWidget(tabs, QAccessible::Grouping) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = false;
    s.focused = false;
    return s;
  }
};

bool IsMenuButton(const QObject* object) {
  const auto* button = qobject_cast<const QToolButton*>(object);
  return button && button->menu() && button->popupMode() == QToolButton::MenuButtonPopup;
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (IsMenuButton(object)) return new MenuButtonAccessible(static_cast<QToolButton*>(object));
  if (auto* box = qobject_cast<QKeySequenceEdit*>(object)) return new KeyBoxAccessible(box);
  if (auto* tabs = qobject_cast<QTabWidget*>(object)) return new TabsAccessible(tabs);
  return nullptr;
}

bool Ours(QAccessibleInterface* iface) {
  return dynamic_cast<MenuButtonAccessible*>(iface) || dynamic_cast<KeyBoxAccessible*>(iface) ||
         dynamic_cast<TabsAccessible*>(iface);
}

void InstallFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

// While a reader listens, Qt makes a widget's interface as soon as it
// changes (a button's caption, before its menu is set): one of Qt's for a
// widget the factory serves is dropped, so the next query makes ours.
void Renew(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!IsMenuButton(w) && !qobject_cast<QKeySequenceEdit*>(w) && !qobject_cast<QTabWidget*>(w)) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface && !Ours(iface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
}

}  // namespace

QList<QWidget*> InLayoutOrder(QWidget* root) {
  QList<QWidget*> out;
  if (qobject_cast<QMainWindow*>(root)) {
    Walk(root, out);
  } else if (root->layout()) {
    Walk(root->layout(), out);
  }
  return out;
}

void MakeAccessible(QWidget* root) {
  InstallFactory();
  Renew(root);
  const QList<QWidget*> order = InLayoutOrder(root);
  for (qsizetype i = 0; i + 1 < order.size(); ++i) {
    auto* label = qobject_cast<QLabel*>(order[i]);
    // A buddy would take a "&" of the text for a mnemonic and hide it.
    const bool unpaired = label && (!label->buddy() || label->buddy() == order[i + 1]);
    if (unpaired && !label->text().contains(QLatin1Char('&')) && IsField(order[i + 1])) {
      label->setBuddy(order[i + 1]);
      // A reader also finds an editable combo's edit, which Qt leaves nameless.
      if (auto* combo = qobject_cast<QComboBox*>(order[i + 1]); combo && combo->lineEdit()) {
        combo->lineEdit()->setAccessibleName(label->text());
      }
    }
  }
  QWidget* previous = nullptr;
  for (QWidget* w : order) {
    if (!TakesTab(w)) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

}  // namespace quenvale::ui
