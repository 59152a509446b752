/*
 * Builds the side panel: a scroll area holding a column of collapsible sections. The first
 * section, expanded, holds a replaceable click-and-send panel. Each kSections entry adds a
 * section, folded at first, with one button per PanelActions entry of that section. dialogs_ runs
 * parallel to PanelActions and is filled by keyword through setDialog. A button either emits
 * dialogOpening and runs its registered dialog modally, or, for actions without a dialog, emits
 * lineChosen with a ready-made line.
 */
#include "ui/main/ActionPanel.h"

#include <QDialog>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "ui/Common.h"
#include "ui/main/MainTexts.h"
#include "ui/main/PanelActions.h"

namespace quenvale::ui {

namespace {

namespace T = main_texts;

// Sizes are in unscaled pixels and go through Scaled wherever they are applied.
constexpr int kPanelWidth = 262;
constexpr int kPanelButtonWidth = 245;
constexpr int kPanelButtonHeight = 30;
constexpr int kClickSendHeight = 257;

// Maps a panel section to its object name and caption. The order of kSections is the order the
// sections appear, below click-and-send.
struct Section {
  PanelSection section;
  const char* name;
  const Tr* caption;
};
constexpr Section kSections[] = {
    {PanelSection::Window, "CategoryPanel2", &T::kSectionWindow},
    {PanelSection::File, "CategoryPanel3", &T::kSectionFile},
    {PanelSection::Clipboard, "CategoryPanel4", &T::kSectionClipboard},
    {PanelSection::Other, "CategoryPanel5", &T::kSectionOther},
};

// One collapsible section: a header that folds its body.
QWidget* MakeSection(const QString& name, const QString& caption, QWidget* body, bool expanded, QWidget* parent) {
  // The header's checked state is the section's expanded state. The arrow and the body's
  // visibility are set here first, and then on every toggle.
  auto* section = new QWidget(parent);
  section->setObjectName(name);
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QToolButton(section);
  header->setObjectName(name + QStringLiteral("Header"));
  header->setText(caption);
  header->setCheckable(true);
  header->setChecked(expanded);
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header->setFont(TahomaFont(12, true));
  header->setAutoRaise(true);
  layout->addWidget(header);
  layout->addWidget(body);
  body->setVisible(expanded);
  // The connection's context is the section, so the connection is removed when the section is
  // destroyed.
  QObject::connect(header, &QToolButton::toggled, section, [header, body](bool on) {
    header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    body->setVisible(on);
  });
  return section;
}

}  // namespace

// dialogs_ has one slot per panel action, in the same order, each empty until setDialog fills it.
ActionPanel::ActionPanel(QWidget* parent) : QScrollArea(parent), dialogs_(PanelActions().size()) {
  setObjectName(QStringLiteral("CategoryPanelGroup1"));
  setFixedWidth(Scaled(kPanelWidth));
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab goes to the buttons and fields, not to the area; it scrolls to them.
  setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("CategoryPanelContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);

  auto* clickSendBody = new QWidget(content);
  clickSendBody->setObjectName(QStringLiteral("ClickSendBody"));
  // The click-and-send body keeps its fixed height whatever panel is installed in it.
  clickSendBody->setFixedHeight(Scaled(kClickSendHeight));
  clickSendLayout_ = new QVBoxLayout(clickSendBody);
  clickSendLayout_->setContentsMargins(0, 0, 0, 0);
  // A placeholder named Panel1 holds the place until installClickSendPanel replaces it.
  auto* placeholder = new QWidget(clickSendBody);
  placeholder->setObjectName(QStringLiteral("Panel1"));
  clickSendLayout_->addWidget(placeholder);
  clickSendPanel_ = placeholder;
  column->addWidget(
      MakeSection(QStringLiteral("CategoryPanel1"), T::kSectionClickSend, clickSendBody, true, content));

  const QFont buttonFont = TahomaFont(11, true);
  for (const Section& section : kSections) {
    auto* body = new QWidget(content);
    auto* buttons = new QVBoxLayout(body);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(4);
    const std::vector<PanelAction>& actions = PanelActions();
    // row is the action's index in all of PanelActions, not its place within the section.
    // buttonClicked uses that index to find the action again.
    for (int row = 0; row < static_cast<int>(actions.size()); ++row) {
      const PanelAction& action = actions[static_cast<std::size_t>(row)];
      if (action.section != section.section) continue;
      auto* button = new QPushButton(*action.caption, body);
      button->setObjectName(QString::fromLatin1(action.button));
      button->setFont(buttonFont);
      // Narrower when the panel's scroll bar takes its share, never clipped.
      button->setFixedHeight(Scaled(kPanelButtonHeight));
      button->setMinimumWidth(0);
      button->setMaximumWidth(Scaled(kPanelButtonWidth));
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      buttons->addWidget(button);
      connect(button, &QPushButton::clicked, this, [this, row] { buttonClicked(row); });
    }
    column->addWidget(MakeSection(QString::fromLatin1(section.name), *section.caption, body, false, content));
  }
  column->addStretch(1);
  setWidget(content);
}

void ActionPanel::installClickSendPanel(QWidget* panel) {
  // A null panel is ignored and the current one stays.
  if (!panel) return;
  if (clickSendPanel_) {
    clickSendLayout_->removeWidget(clickSendPanel_);
    // The old panel, the placeholder included, is deleted once control returns to the event loop.
    // An unnamed new panel is named Panel1.
    clickSendPanel_->deleteLater();
  }
  if (panel->objectName().isEmpty()) panel->setObjectName(QStringLiteral("Panel1"));
  clickSendLayout_->addWidget(panel);
  clickSendPanel_ = panel;
}

void ActionPanel::setDialog(std::string_view keyword, QDialog* dialog) {
  if (const PanelAction* action = ActionForKeyword(keyword)) {
    // The slot is the action's offset within PanelActions. An unknown keyword changes nothing, and
    // a second call for a keyword replaces the first dialog.
    dialogs_[static_cast<std::size_t>(action - PanelActions().data())] = dialog;
  }
}

bool ActionPanel::openDialog(std::string_view keyword) {
  const PanelAction* action = ActionForKeyword(keyword);
  // An unknown keyword or an empty slot gives false and opens nothing.
  QDialog* dialog = action ? dialogs_[static_cast<std::size_t>(action - PanelActions().data())].data() : nullptr;
  if (!dialog) return false;
  // For stepsAside actions the main window is hidden while the modal dialog runs, and shown again
  // after exec returns.
  if (action->stepsAside) window()->hide();
  dialog->exec();
  if (action->stepsAside) window()->show();
  return true;
}

void ActionPanel::buttonClicked(int row) {
  const PanelAction& action = PanelActions()[static_cast<std::size_t>(row)];
  if (action.dialog) {
    emit dialogOpening();
    openDialog(action.keyword);
  } else {
    // The line is the action's keyword, an empty target, the clipboard-line wait and an empty
    // note.
    emit lineChosen(
        model::ActionLine{std::string(action.keyword), {}, std::string(model::kClipboardLineWait), {}}.columns());
  }
}

}  // namespace quenvale::ui
