/*
 * The shared machinery of the action dialogs. TActionDialog holds the script and the prompts and
 * drives each opening: it centres the dialog, then calls opening(), prefill() with the edited
 * line, and opened(), then focuses the first field. OKClick checks the wait, asks the subclass for
 * line() and missingField(), and then appends or rewrites through ActiveScript. TWindowDialog,
 * TFileDialog and TTextDialog add a window combo, a path edit or a memo, plus their standard rows.
 * BranchPages gives the two then/else tabs. Widgets are created with the dialog or a page as
 * parent, so Qt deletes them along with it.
 */
#include "ui/dialogs/ActionDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "model/Integer.h"
#include "model/Utf8.h"
#include "platform/Desktop.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/ActiveScript.h"
#include "ui/Accessibility.h"

namespace quenvale::ui {

namespace T = dialog_texts;

namespace {
// A title read into a 256-character buffer with 255 as the limit.
constexpr std::size_t kListedTitleLength = 254;
}  // namespace

// Only the radio decides: a branch switched back to "nothing" gives an empty column even when its
// path edit still holds text.
std::string ScriptIfChosen(const QRadioButton* run, const QLineEdit* path) {
  return run->isChecked() ? path->text().toStdString() : std::string();
}

// The toggled signal fires both on and off, so the group follows the radio both ways. The
// connection does not sync the current state, which is why MakeBranchPage disables each group
// itself.
void EnableWithRadio(QRadioButton* run, QWidget* group) {
  QObject::connect(run, &QRadioButton::toggled, group, &QWidget::setEnabled);
}

// Keeps the order topLevelWindows gives, and nothing is removed for being a duplicate.
QStringList FillWindowList(platform::Desktop& desktop) {
  QStringList titles;
  for (const platform::WindowInfo& window : desktop.topLevelWindows()) {
    // Untitled windows would be empty entries and hidden ones could not be acted on, so both are
    // left out.
    if (window.title.empty() || !window.visible) continue;
    titles << ToQString(utf8::Truncate(window.title, kListedTitleLength));
  }
  return titles;
}

// ---------------------------------------------------------------- TActionDialog

TActionDialog::TActionDialog(ActiveScript& script, Prompts& prompts, const QString& objectName,
                             const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      script_(script),
      prompts_(prompts) {
  setObjectName(objectName);
  setWindowTitle(caption);
  setModal(true);
}

void TActionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when the dialog is restored
  // after being minimised. Skipping them keeps the prefill from overwriting what the user has
  // typed since the program opened the dialog.
  if (event->spontaneous()) return;
  CentreOnParent(this);
  // The subclass's layout is complete only now.
  MakeAccessible(this);
  FormActivate();
}

// The order matters. For a window dialog, opened() rebuilds the list after prefill() has set the
// title, and RefreshClick keeps that typed title.
void TActionDialog::FormActivate() {
  opening();
  // editedLine() is null in add mode and also when lineAt finds no line, so prefill only ever sees
  // a real line.
  if (const model::ScriptLine* line = editedLine()) prefill(*line);
  opened();
  // Each opening starts on the first field, not on the button pressed last time.
  for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
      w->setFocus(Qt::TabFocusReason);
      break;
    }
  }
}

// Only dialogs with a child named edtSleep have a wait to check; for any other dialog this returns
// empty and nothing is refused.
QString TActionDialog::badWait() const {
  const auto* wait = findChild<QLineEdit*>(QStringLiteral("edtSleep"));
  if (wait == nullptr) return {};
  if (wait->text().isEmpty()) return T::kNoWait;
  // A line whose wait is no number fails only when it is played.
  return TryParseInt(wait->text().toStdString()) ? QString() : T::kBadWait;
}

void TActionDialog::OKClick() {
  if (editMode()) {
    // In edit mode only the wait is checked, not missingField(), so an edited line may keep an
    // empty title, path or text.
    if (const QString bad = badWait(); !bad.isEmpty()) {
      Warn(bad);
      return;
    }
    const model::Columns columns = line();
    // A line left as it was is not written again, nor is its tab marked.
    if (const model::ScriptLine* edited = editedLine();
        edited != nullptr && edited->columnCount() == model::kColumnCount && edited->tenColumns() == columns) {
      accept();
      return;
    }
    // ReplaceEditedLine closes the dialog, and control then falls through to mark the tab.
    ReplaceEditedLine(columns);
  } else {
    // The missing field is reported before a bad wait, so with both wrong the user sees the field
    // message first.
    QString refused = missingField();
    if (refused.isEmpty()) refused = badWait();
    if (refused.isEmpty()) {
      AppendLine(line());
    } else {
      Warn(refused);
    }
  }
  // Reached by every add-mode path, whether the line was appended or a warning was shown.
  MarkTabModified();
}

bool TActionDialog::editMode() const { return script_.editMode(); }

const model::ScriptLine* TActionDialog::editedLine() const {
  return script_.editMode() ? script_.lineAt(script_.editedIndex()) : nullptr;
}

std::string TActionDialog::editedNote() const {
  const model::ScriptLine* line = editedLine();
  // columnOrEmpty gives an empty note for a line too short to have one.
  return line ? std::string(line->columnOrEmpty(model::lvNote)) : std::string();
}

// accept() ends exec() with Accepted right after the script has the line.
void TActionDialog::AppendLine(const model::Columns& columns) {
  script_.appendLine(columns);
  accept();
}

void TActionDialog::ReplaceEditedLine(const model::Columns& columns) {
  script_.rewriteLine(script_.editedIndex(), columns);
  accept();
}

void TActionDialog::MarkTabModified() { script_.markModified(); }

void TActionDialog::Warn(const QString& text) { prompts_.inform(this, texts::kInfoCaption, text); }

std::optional<QString> TActionDialog::browseFile(const QString& filter) { return prompts_.chooseFile(this, filter); }

QPushButton* TActionDialog::makeButton(const QString& name, const QString& caption, bool enabled) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  // Enter and Escape press no button of their own accord.
  button->setAutoDefault(false);
  button->setEnabled(enabled);
  return button;
}

QLineEdit* TActionDialog::makeEdit(const QString& name, const QString& initial) {
  auto* edit = new QLineEdit(initial, this);
  edit->setObjectName(name);
  return edit;
}

QLineEdit* TActionDialog::makeDigitsEdit(const QString& name, const QString& initial) {
  QLineEdit* edit = makeEdit(name, initial);
  // The validator is owned by the edit. It admits only ASCII digits, so signs and spaces cannot be
  // typed, while an empty text stays possible and is left for badWait to refuse.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

QLabel* TActionDialog::makeInstruction(const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QStringLiteral("lblInstruction"));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  // Blue, as readable on the user's background as any text (a dark palette
  // gets a lighter blue).
  QPalette palette = label->palette();
  // Readable picks the blue shade against this label's own window colour, so a dark palette gets a
  // lighter blue.
  palette.setColor(QPalette::WindowText, Readable(Qt::blue, palette.color(QPalette::Window)));
  label->setPalette(palette);
  return label;
}

QLabel* TActionDialog::makeBoldLabel(const QString& text) {
  auto* label = new QLabel(text, this);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QHBoxLayout* TActionDialog::waitRow(QLineEdit* edtSleep, const QString& label, const QString& note) {
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(label, this);
  // The buddy gives the label's mnemonic to the edit and ties the caption to it for screen
  // readers.
  caption->setBuddy(edtSleep);
  row->addWidget(caption);
  edtSleep->setFixedWidth(80);
  row->addWidget(edtSleep);
  row->addWidget(new QLabel(note, this));
  row->addStretch(1);
  return row;
}

QHBoxLayout* TActionDialog::buttonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

void TActionDialog::useOrdinaryBorderIcons() {
  // Adds the minimise and maximise flags to the fixed-size flags given by the constructor.
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
}

// ---------------------------------------------------------------- TWindowDialog

TWindowDialog::TWindowDialog(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                             const QString& objectName, const QString& caption, QWidget* parent)
    : TActionDialog(script, prompts, objectName, caption, parent), desktop_(desktop) {
  cbbListWin = new QComboBox(this);
  cbbListWin->setObjectName(QStringLiteral("cbbListWin"));
  cbbListWin->setEditable(true);
  // NoInsert keeps a typed title out of the list when Enter is pressed, so the list holds only
  // real windows until the next refresh.
  cbbListWin->setInsertPolicy(QComboBox::NoInsert);
  cbbListWin->setMinimumWidth(300);
  cbbListWin->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Refresh = makeButton(QStringLiteral("Refresh"), T::kRefresh);
  edtSleep = makeDigitsEdit(QStringLiteral("edtSleep"), QStringLiteral("1"));
  // Starts disabled; only a change by the user through the combo enables it.
  OK = makeButton(QStringLiteral("OK"), T::kDone, false);
  Cancel = makeButton(QStringLiteral("Cancel"), T::kCancel);

  // Changes by the user only: typing or picking an entry.
  connect(cbbListWin->lineEdit(), &QLineEdit::textEdited, this, [this] { cbbListWinChange(); });
  connect(cbbListWin, &QComboBox::textActivated, this, [this] { cbbListWinChange(); });
  connect(Refresh, &QPushButton::clicked, this, &TWindowDialog::RefreshClick);
  connect(OK, &QPushButton::clicked, this, &TActionDialog::OKClick);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TWindowDialog::RefreshClick() {
  const QString typed = cbbListWin->currentText();
  // clear() wipes the edit text, so the text is saved first and put back afterwards. Blocking
  // signals meanwhile keeps the rebuild from counting as a user change.
  const QSignalBlocker quiet(cbbListWin);
  cbbListWin->clear();
  cbbListWin->addItems(FillWindowList(desktop_));
  // Index -1 leaves no entry selected, so the first title in the new list does not replace the
  // saved text.
  cbbListWin->setCurrentIndex(-1);
  cbbListWin->setEditText(typed);
}

void TWindowDialog::cbbListWinChange() { OK->setEnabled(true); }

QString TWindowDialog::missingField() const {
  // Any non-empty text passes, spaces included; the title does not have to be in the list.
  return cbbListWin->currentText().isEmpty() ? T::kNoWindowTitle : QString();
}

model::ActionLine TWindowDialog::windowLine(std::string_view keyword) const {
  return {std::string(keyword), titleText(), waitText(), {}};
}

std::string TWindowDialog::titleText() const { return cbbListWin->currentText().toStdString(); }
std::string TWindowDialog::waitText() const { return edtSleep->text().toStdString(); }

void TWindowDialog::prefillWindow(std::string_view title, std::string_view wait) {
  cbbListWin->setEditText(ToQString(title));
  edtSleep->setText(ToQString(wait));
}

QHBoxLayout* TWindowDialog::windowRow() {
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(T::kWindowLabel, this);
  label->setBuddy(cbbListWin);
  row->addWidget(label);
  row->addWidget(cbbListWin, 1);
  row->addWidget(Refresh);
  return row;
}

// QVBoxLayout(this) installs itself as the dialog's layout, so each dialog calls this once.
// SetFixedSize locks the dialog to its size hint.
void TWindowDialog::layOut(const QString& instruction, QLayout* extraRow) {
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(windowRow());
  if (extraRow) layout->addLayout(extraRow);
  layout->addLayout(waitRow(edtSleep, T::kWaitLabel));
  layout->addWidget(makeInstruction(instruction));
  layout->addLayout(buttonRow({OK, Cancel}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// ---------------------------------------------------------------- TFileDialog

namespace {
class DoubleClickSelectsAll final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true consumes the double click, so the edit's own word selection never runs. The
  // static_cast relies on the filter being installed only through SelectAllOnDoubleClick, on a
  // QLineEdit.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      static_cast<QLineEdit*>(watched)->selectAll();
      return true;
    }
    return false;
  }
};
}  // namespace

// The filter is a child of the edit and is deleted with it.
void SelectAllOnDoubleClick(QLineEdit* edit) { edit->installEventFilter(new DoubleClickSelectsAll(edit)); }

TFileDialog::TFileDialog(ActiveScript& script, Prompts& prompts, const QString& objectName, const QString& caption,
                         const QString& pathCue, QWidget* parent)
    : TActionDialog(script, prompts, objectName, caption, parent) {
  edtPathName = makeEdit(QStringLiteral("edtPathName"));
  edtPathName->setPlaceholderText(pathCue);
  edtPathName->setMinimumWidth(320);
  edtSleep = makeDigitsEdit(QStringLiteral("edtSleep"), QStringLiteral("1"));
  OK = makeButton(QStringLiteral("OK"), T::kDone, false);
  Cancel = makeButton(QStringLiteral("Cancel"), T::kCancel);
  connect(OK, &QPushButton::clicked, this, &TActionDialog::OKClick);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFileDialog::missingField() const { return edtPathName->text().isEmpty() ? T::kNoFileName : QString(); }

model::ActionLine TFileDialog::fileLine(std::string_view keyword) const {
  return {std::string(keyword), pathText(), waitText(), {}};
}

std::string TFileDialog::pathText() const { return edtPathName->text().toStdString(); }
std::string TFileDialog::waitText() const { return edtSleep->text().toStdString(); }

void TFileDialog::prefillFile(std::string_view path, std::string_view wait) {
  edtPathName->setText(ToQString(path));
  edtSleep->setText(ToQString(wait));
}

QHBoxLayout* TFileDialog::pathRow(const QString& label, QLineEdit* path, QPushButton* browse) {
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(label, this);
  caption->setBuddy(path);
  row->addWidget(caption);
  row->addWidget(path, 1);
  row->addWidget(browse);
  return row;
}

void TFileDialog::layOut(QPushButton* browse, const QString& instruction, QLayout* extraRow) {
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pathRow(T::kFileLabel, edtPathName, browse));
  if (extraRow) layout->addLayout(extraRow);
  layout->addLayout(waitRow(edtSleep, T::kWaitLabel));
  layout->addWidget(makeInstruction(instruction));
  layout->addLayout(buttonRow({OK, Cancel}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A cancelled browse leaves both the path and the state of Xong as they were.
void TFileDialog::browsePath() {
  const auto path = browseFile(T::kAllFiles);
  if (!path) return;
  edtPathName->setText(*path);
  OK->setEnabled(true);
}

// ---------------------------------------------------------------- TTextDialog

TTextDialog::TTextDialog(ActiveScript& script, Prompts& prompts, const QString& objectName, const QString& caption,
                         QWidget* parent)
    : TActionDialog(script, prompts, objectName, caption, parent) {
  Memo1 = new TextMemo(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  // Tab moves focus instead of inserting a tab, so the memo stays inside the dialog's Tab order.
  Memo1->setTabChangesFocus(true);
  Memo1->setMinimumSize(380, 140);
  // No label stands by the text: it is what the dialog is about.
  Memo1->setAccessibleName(caption);
  Button1 = makeButton(QStringLiteral("Button1"), T::kClear, false);
  Button2 = makeButton(QStringLiteral("Button2"), T::kDone, false);
  Button3 = makeButton(QStringLiteral("Button3"), T::kCancel);
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, &TActionDialog::OKClick);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

void TTextDialog::Memo1Change() {
  Button1->setEnabled(true);
  Button2->setEnabled(true);
}

// Disabling after clear() matters: if clearing emits textChanged, Memo1Change would turn Xong back
// on.
void TTextDialog::Button1Click() {
  Memo1->clear();
  Button2->setEnabled(false);
}

// Any non-empty text passes, including text that is only spaces or line breaks.
QString TTextDialog::missingField() const { return Memo1->text().isEmpty() ? T::kNoText : QString(); }

std::string TTextDialog::memoText() const { return Memo1->text().toStdString(); }

void TTextDialog::setMemoText(std::string_view text) { Memo1->setText(ToQString(text)); }

// ---------------------------------------------------------------- BranchPages

namespace {

struct BranchPage {
  QWidget* page;
  QRadioButton* nothing;
  QRadioButton* run;
  QGroupBox* group;
  QLineEdit* path;
  QPushButton* browse;
};

BranchPage MakeBranchPage(QTabWidget* tabs, const QString& pageName, const QString& caption, int first,
                          const QString& groupName, const QString& labelName, const QString& editName,
                          const QString& browseName) {
  // Value-initialising leaves every pointer null until it is assigned below.
  BranchPage b{};
  b.page = new QWidget(tabs);
  b.page->setObjectName(pageName);
  b.nothing = new QRadioButton(T::kDoNothing, b.page);
  // With first = 1 the radios are named RadioButton1 and RadioButton2; with first = 3 they are
  // RadioButton3 and RadioButton4.
  b.nothing->setObjectName(QStringLiteral("RadioButton%1").arg(first));
  b.nothing->setChecked(true);
  b.run = new QRadioButton(T::kRunBranchScript, b.page);
  b.run->setObjectName(QStringLiteral("RadioButton%1").arg(first + 1));
  b.group = new QGroupBox(b.page);
  b.group->setObjectName(groupName);
  auto* label = new QLabel(T::kPickBranchScript, b.group);
  label->setObjectName(labelName);
  b.path = new QLineEdit(b.group);
  b.path->setObjectName(editName);
  b.browse = new QPushButton(T::kBrowse, b.group);
  b.browse->setObjectName(browseName);
  b.browse->setAutoDefault(false);
  auto* groupRow = new QHBoxLayout(b.group);
  groupRow->addWidget(label);
  groupRow->addWidget(b.path, 1);
  groupRow->addWidget(b.browse);
  auto* layout = new QVBoxLayout(b.page);
  auto* radios = new QHBoxLayout;
  radios->addWidget(b.nothing);
  radios->addWidget(b.run);
  radios->addStretch(1);
  layout->addLayout(radios);
  layout->addWidget(b.group);
  // Disabled to match the checked "nothing" radio, because EnableWithRadio reacts only to later
  // toggles.
  b.group->setEnabled(false);
  EnableWithRadio(b.run, b.group);
  tabs->addTab(b.page, caption);
  return b;
}

// The two radios share a parent page, so checking one unchecks its partner. On an empty script the
// path edit keeps whatever text it had.
void LoadBranch(const std::string& script, QRadioButton* nothing, QRadioButton* run, QLineEdit* path) {
  if (script.empty()) {
    nothing->setChecked(true);
    return;
  }
  run->setChecked(true);
  path->setText(ToQString(script));
}

}  // namespace

BranchPages::BranchPages(const QString& firstCaption, QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("PageControl1"));
  const BranchPage first = MakeBranchPage(this, QStringLiteral("TabSheet1"), firstCaption, 1,
                                          QStringLiteral("GroupBox1"), QStringLiteral("Label1"),
                                          QStringLiteral("Edit1"), QStringLiteral("Open"));
  const BranchPage second = MakeBranchPage(this, QStringLiteral("TabSheet2"), T::kOtherwise, 3,
                                           QStringLiteral("GroupBox2"), QStringLiteral("Label3"),
                                           QStringLiteral("Edit2"), QStringLiteral("Button4"));
  TabSheet1 = first.page;
  RadioButton1 = first.nothing;
  RadioButton2 = first.run;
  GroupBox1 = first.group;
  Edit1 = first.path;
  Open = first.browse;
  TabSheet2 = second.page;
  RadioButton3 = second.nothing;
  RadioButton4 = second.run;
  GroupBox2 = second.group;
  Edit2 = second.path;
  Button4 = second.browse;
}

std::string BranchPages::thenScript() const { return ScriptIfChosen(RadioButton2, Edit1); }
std::string BranchPages::elseScript() const { return ScriptIfChosen(RadioButton4, Edit2); }

void BranchPages::load(const std::string& thenScript, const std::string& elseScript) {
  LoadBranch(thenScript, RadioButton1, RadioButton2, Edit1);
  LoadBranch(elseScript, RadioButton3, RadioButton4, Edit2);
}

// Edit2 is used only when the second tab is shown; any other tab sends the path to Edit1.
void BranchPages::putBrowsed(const QString& path) { (currentWidget() == TabSheet2 ? Edit2 : Edit1)->setText(path); }

}  // namespace quenvale::ui
