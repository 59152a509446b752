/*
 * Builds the colour-check dialog around a ColourPicker and two tabs, and turns its fields into one
 * of three line forms. On the condition tab, pnlCondition shows either the found and otherwise
 * branches of a condition line or the two-point comparison panel; RadioButton5 chooses which. The
 * wait tab holds a wait-for-colour line with a timeout. Each picked pixel fills the wait fields
 * plus the condition fields chosen by the radios, and any title goes to PickedTitle1 or
 * PickedTitle2. "Xong" validates with CheckInput, then appends or rewrites through the
 * ActiveScript base and marks the tab; prefill loads an existing line back into the matching tab.
 */
#include "ui/dialogs/Form_Color.h"
#include "ui/Tr.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "model/Utf8.h"
#include "platform/Desktop.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/dialogs/ColourPicker.h"

namespace quenvale::ui {

namespace {

namespace text {
constexpr Tr kCaption = TrText("Form_Color", "Check Colors");
constexpr Tr kConditionTab = TrText("Form_Color", "Điều kiện");
constexpr Tr kWaitTab = TrText("Form_Color", "Chờ mã màu");
constexpr Tr kCondition = TrText("Form_Color", "Lệnh điều kiện");
constexpr Tr kCompare = TrText("Form_Color", "Lệnh so sánh");
constexpr Tr kFound = TrText("Form_Color", "Nếu tìm thấy mã màu");
constexpr Tr kOtherwise = TrText("Form_Color", "Ngược lại");
constexpr Tr kCoordinate = TrText("Form_Color", "Tọa độ:");
constexpr Tr kCode = TrText("Form_Color", "Mã màu:");
constexpr Tr kCoordinate1 = TrText("Form_Color", "Tọa độ 1:");
constexpr Tr kCode1 = TrText("Form_Color", "Mã màu 1:");
constexpr Tr kCoordinate2 = TrText("Form_Color", "Tọa độ 2:");
constexpr Tr kCode2 = TrText("Form_Color", "Mã màu 2:");
constexpr Tr kDoNothing = TrText("Form_Color", "Không làm gì cả");
constexpr Tr kRunMore = TrText("Form_Color", "Chạy thêm kịch bản");
constexpr Tr kAction = TrText("Form_Color", "Hành động");
constexpr Tr kPickScript = TrText("Form_Color", "Chọn kịch bản cần chạy thêm");
constexpr Tr kSame = TrText("Form_Color", "Nếu [Mã Màu Tọa Độ 1] giống [Mã Màu Tọa Độ 2] thì thực hiện : ");
constexpr Tr kDiffer = TrText("Form_Color", "Nếu [Mã Màu Tọa Độ 1] khác [Mã Màu Tọa Độ 2] thì thực hiện : ");
constexpr Tr kWaitExplained = TrText("Form_Color", 
    "Chờ một mã màu xuất hiện với timeout. Nếu xuât hiện mã màu thì thực thi hành động đã cho trước và ngược lại.");
constexpr Tr kWaitCoordinate = TrText("Form_Color", "- Tọa độ:");
constexpr Tr kWaitCode = TrText("Form_Color", "- Mã màu:");
constexpr Tr kWaitTimeout = TrText("Form_Color", "- Timeout:");
// This default fills the wait timeout at start. CheckInput also writes it back when the field is
// left empty.
const QString kDefaultTimeout = QStringLiteral("10000");
constexpr Tr kLineWait = TrText("Form_Color", "Chờ:");
constexpr Tr kMs = TrText("Form_Color", "(ms)");
// Initial text of Edit4, the wait column shared by all three line forms.
const QString kDefaultWait = QStringLiteral("100");
constexpr Tr kScripts = TrText("Form_Color", "Ini File (*.ini)");
constexpr Tr kNoScript = TrText("Form_Color", "Đường dẫn kịch bản không được để trống");
constexpr Tr kNoPoint = TrText("Form_Color", "Mã màu hoặc tọa độ không được để trống");
constexpr Tr kNoWait = TrText("Form_Color", "Thời gian chờ không được để trống");
}  // namespace text

// A picked title keeps at most this many characters.
constexpr std::size_t kPickedTitleLength = 255;

QRadioButton* Radio(const QString& name, const QString& caption, bool checked, QWidget* parent) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(name);
  radio->setChecked(checked);
  return radio;
}

// The two radios exclude each other, wherever they stand.
void Pair(QRadioButton* a, QRadioButton* b) {
  // The group is parented to the first radio and lives as long as it does. Its exclusivity ties
  // the two radios together even when other radios share their parent widget.
  auto* group = new QButtonGroup(a);
  group->addButton(a);
  group->addButton(b);
}

QLineEdit* Edit(const QString& name, QWidget* parent, const QString& initial = {}) {
  auto* edit = new QLineEdit(initial, parent);
  edit->setObjectName(name);
  return edit;
}

QPushButton* BrowseButton(const QString& name, QWidget* parent) {
  auto* button = new QPushButton(dialog_texts::kBrowse, parent);
  button->setObjectName(name);
  // With autoDefault off, pressing Enter in a field does not trigger a browse button.
  button->setAutoDefault(false);
  return button;
}

// "Hành động": the script to run, with its "Mở".
QGroupBox* ActionGroup(const QString& name, QLineEdit*& path, const QString& pathName, QPushButton*& browse,
                       const QString& browseName, QWidget* parent) {
  auto* group = new QGroupBox(text::kAction, parent);
  group->setObjectName(name);
  auto* layout = new QGridLayout(group);
  layout->addWidget(new QLabel(text::kPickScript, group), 0, 0, 1, 2);
  path = Edit(pathName, group);
  browse = BrowseButton(browseName, group);
  layout->addWidget(path, 1, 0);
  layout->addWidget(browse, 1, 1);
  return group;
}

// A pixel text into its point and colour fields (the colour empty without one).
void ShowPixel(std::string_view text, QLineEdit* coordinate, QLineEdit* code) {
  const model::PixelHalves pixel = model::SplitPixel(text);
  coordinate->setText(ToQString(pixel.point));
  // value_or turns an absent colour part into an empty field instead of leaving the old text.
  code->setText(ToQString(pixel.colour.value_or(std::string_view())));
}

std::string JoinPixel(const QLineEdit* coordinate, const QLineEdit* code) {
  // The inverse of ShowPixel: it joins the two field texts into the line's pixel text with
  // model::PixelText.
  return model::PixelText(coordinate->text().toStdString(), code->text().toStdString());
}

// A path from a line runs its branch; no path leaves the branch as it is.
void LoadScript(const std::string& script, QLineEdit* path, QRadioButton* run, QGroupBox* group) {
  if (script.empty()) return;
  path->setText(ToQString(script));
  run->setChecked(true);
  // The group is enabled directly as well as through the radio, so the loaded path stays editable.
  group->setEnabled(true);
}

// The title is cut to kPickedTitleLength through utf8::Truncate, so it is limited in characters,
// as the constant's comment states.
std::string PickedTitle(std::string_view title) { return std::string(utf8::Truncate(title, kPickedTitleLength)); }

}  // namespace

// ---------------------------------------------------------------- the dialog

TForm_Color::TForm_Color(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop, QWidget* parent)
    : TActionDialog(script, prompts, QStringLiteral("Form_Color"), text::kCaption, parent) {
  // --- "Lấy mã màu"
  picker = new ColourPicker(desktop, this);

  // --- "Điều kiện"
  PageControl2 = new QTabWidget(this);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  TabSheet1 = new QWidget(PageControl2);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  RadioButton5 = Radio(QStringLiteral("RadioButton5"), text::kCondition, true, TabSheet1);
  RadioButton6 = Radio(QStringLiteral("RadioButton6"), text::kCompare, false, TabSheet1);
  Pair(RadioButton5, RadioButton6);

  // PageControl1 and Panel3 are the two faces of the condition tab. pnlCondition stacks them
  // below, and RadioButton5 picks which one shows.
  PageControl1 = new QTabWidget(TabSheet1);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  auto* found = new QWidget(PageControl1);
  found->setObjectName(QStringLiteral("TabSheet3"));
  Edittd1 = Edit(QStringLiteral("Edittd1"), found);
  Editmamau1 = Edit(QStringLiteral("Editmamau1"), found);
  Ra_kolamgi1 = Radio(QStringLiteral("Ra_kolamgi1"), text::kDoNothing, true, found);
  Ra_chaykichban1 = Radio(QStringLiteral("Ra_chaykichban1"), text::kRunMore, false, found);
  Pair(Ra_kolamgi1, Ra_chaykichban1);
  GroupBox3 = ActionGroup(QStringLiteral("GroupBox3"), editduongdan1, QStringLiteral("editduongdan1"), Button1,
                          QStringLiteral("Button1"), found);
  // Each action group starts disabled with its "do nothing" radio checked. EnableWithRadio later
  // ties the group to its run radio.
  GroupBox3->setEnabled(false);
  auto* foundLayout = new QGridLayout(found);
  foundLayout->addWidget(new QLabel(text::kCoordinate, found), 0, 0);
  foundLayout->addWidget(Edittd1, 0, 1);
  foundLayout->addWidget(new QLabel(text::kCode, found), 0, 2);
  foundLayout->addWidget(Editmamau1, 0, 3);
  foundLayout->addWidget(Ra_kolamgi1, 1, 0, 1, 2);
  foundLayout->addWidget(Ra_chaykichban1, 1, 2, 1, 2);
  foundLayout->addWidget(GroupBox3, 2, 0, 1, 4);
  PageControl1->addTab(found, text::kFound);

  auto* otherwise = new QWidget(PageControl1);
  otherwise->setObjectName(QStringLiteral("TabSheet4"));
  Ra_kolamgi2 = Radio(QStringLiteral("Ra_kolamgi2"), text::kDoNothing, true, otherwise);
  Ra_chaykichban2 = Radio(QStringLiteral("Ra_chaykichban2"), text::kRunMore, false, otherwise);
  Pair(Ra_kolamgi2, Ra_chaykichban2);
  GroupBox4 = ActionGroup(QStringLiteral("GroupBox4"), editduongdan2, QStringLiteral("editduongdan2"), Button3,
                          QStringLiteral("Button3"), otherwise);
  GroupBox4->setEnabled(false);
  auto* otherwiseLayout = new QGridLayout(otherwise);
  otherwiseLayout->addWidget(Ra_kolamgi2, 0, 0);
  otherwiseLayout->addWidget(Ra_chaykichban2, 0, 1);
  otherwiseLayout->addWidget(GroupBox4, 1, 0, 1, 2);
  otherwiseLayout->setRowStretch(2, 1);
  PageControl1->addTab(otherwise, text::kOtherwise);

  Panel3 = new QFrame(TabSheet1);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  edittd2_1 = Edit(QStringLiteral("edittd2_1"), Panel3);
  Editmamau2_1 = Edit(QStringLiteral("Editmamau2_1"), Panel3);
  ComboBox1 = new QComboBox(Panel3);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  // The combo items are the comparison keywords themselves. line() writes currentText straight
  // into the compare line, and prefill matches kCompareDiffer against the line's comparison.
  ComboBox1->addItem(ToQString(model::kCompareEqual));
  ComboBox1->addItem(ToQString(model::kCompareDiffer));
  edittd2_2 = Edit(QStringLiteral("edittd2_2"), Panel3);
  Editmamau2_2 = Edit(QStringLiteral("Editmamau2_2"), Panel3);
  RadioButton9 = Radio(QStringLiteral("RadioButton9"), QString(), true, Panel3);
  RadioButton10 = Radio(QStringLiteral("RadioButton10"), QString(), false, Panel3);
  Pair(RadioButton9, RadioButton10);
  // Captionless: each stands over its point's column.
  RadioButton9->setAccessibleName(text::kCoordinate1);
  RadioButton10->setAccessibleName(text::kCoordinate2);
  // The title starts as the "same" text; ComboBox1Change and prefill switch it with the combo.
  GroupBox6 = new QGroupBox(text::kSame, Panel3);
  GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
  RadioButton7 = Radio(QStringLiteral("RadioButton7"), text::kDoNothing, true, GroupBox6);
  RadioButton8 = Radio(QStringLiteral("RadioButton8"), text::kRunMore, false, GroupBox6);
  Pair(RadioButton7, RadioButton8);
  GroupBox5 = ActionGroup(QStringLiteral("GroupBox5"), Edit8, QStringLiteral("Edit8"), Button4,
                          QStringLiteral("Button4"), GroupBox6);
  auto* compareLayout = new QGridLayout(GroupBox6);
  compareLayout->addWidget(RadioButton7, 0, 0);
  compareLayout->addWidget(RadioButton8, 0, 1);
  compareLayout->addWidget(GroupBox5, 1, 0, 1, 2);
  auto* ssLayout = new QGridLayout(Panel3);
  ssLayout->addWidget(RadioButton9, 0, 1);
  ssLayout->addWidget(RadioButton10, 0, 4);
  ssLayout->addWidget(new QLabel(text::kCoordinate1, Panel3), 1, 0);
  ssLayout->addWidget(edittd2_1, 1, 1);
  ssLayout->addWidget(ComboBox1, 1, 2, 2, 1, Qt::AlignVCenter);
  ssLayout->addWidget(new QLabel(text::kCoordinate2, Panel3), 1, 3);
  ssLayout->addWidget(edittd2_2, 1, 4);
  ssLayout->addWidget(new QLabel(text::kCode1, Panel3), 2, 0);
  ssLayout->addWidget(Editmamau2_1, 2, 1);
  ssLayout->addWidget(new QLabel(text::kCode2, Panel3), 2, 3);
  ssLayout->addWidget(Editmamau2_2, 2, 4);
  ssLayout->addWidget(GroupBox6, 3, 0, 1, 5);

  pnlCondition = new QStackedWidget(TabSheet1);
  pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
  // Index 0 shows the condition branches and index 1 the comparison panel; opening and the
  // RadioButton5 toggle choose between them.
  pnlCondition->addWidget(PageControl1);
  pnlCondition->addWidget(Panel3);
  auto* conditionLayout = new QVBoxLayout(TabSheet1);
  auto* forms = new QHBoxLayout;
  forms->addWidget(RadioButton5);
  forms->addWidget(RadioButton6);
  forms->addStretch(1);
  conditionLayout->addLayout(forms);
  conditionLayout->addWidget(pnlCondition);
  PageControl2->addTab(TabSheet1, text::kConditionTab);

  // --- "Chờ mã màu"
  TabSheet2 = new QWidget(PageControl2);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* explained = new QLabel(text::kWaitExplained, TabSheet2);
  explained->setWordWrap(true);
  edt_ToaDoWait = Edit(QStringLiteral("edt_ToaDoWait"), TabSheet2);
  edt_MaMauWait = Edit(QStringLiteral("edt_MaMauWait"), TabSheet2);
  // The timeout field starts at the same default that CheckInput restores.
  edt_TimeoutWait = Edit(QStringLiteral("edt_TimeoutWait"), TabSheet2, text::kDefaultTimeout);
  ra_kolamgiwait = Radio(QStringLiteral("ra_kolamgiwait"), text::kDoNothing, true, TabSheet2);
  ra_chaykichbanwait = Radio(QStringLiteral("ra_chaykichbanwait"), text::kRunMore, false, TabSheet2);
  Pair(ra_kolamgiwait, ra_chaykichbanwait);
  GroupBox8 = ActionGroup(QStringLiteral("GroupBox8"), edt_DuongDanWait, QStringLiteral("edt_DuongDanWait"), Button5,
                          QStringLiteral("Button5"), TabSheet2);
  GroupBox8->setEnabled(false);
  auto* waitLayout = new QGridLayout(TabSheet2);
  waitLayout->addWidget(explained, 0, 0, 1, 2);
  waitLayout->addWidget(new QLabel(text::kWaitCoordinate, TabSheet2), 1, 0);
  waitLayout->addWidget(edt_ToaDoWait, 1, 1);
  waitLayout->addWidget(new QLabel(text::kWaitCode, TabSheet2), 2, 0);
  waitLayout->addWidget(edt_MaMauWait, 2, 1);
  waitLayout->addWidget(new QLabel(text::kWaitTimeout, TabSheet2), 3, 0);
  waitLayout->addWidget(edt_TimeoutWait, 3, 1);
  waitLayout->addWidget(ra_kolamgiwait, 4, 0);
  waitLayout->addWidget(ra_chaykichbanwait, 4, 1);
  waitLayout->addWidget(GroupBox8, 5, 0, 1, 2);
  waitLayout->setRowStretch(6, 1);
  PageControl2->addTab(TabSheet2, text::kWaitTab);

  // --- The line's wait and "Xong"; no cancel button: the close box changes nothing.
  Edit4 = Edit(QStringLiteral("Edit4"), this, text::kDefaultWait);
  Edit4->setFixedWidth(80);
  Button2 = makeButton(QStringLiteral("Button2"), dialog_texts::kDone);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(text::kLineWait, this));
  bottom->addWidget(Edit4);
  bottom->addWidget(new QLabel(text::kMs, this));
  bottom->addStretch(1);
  bottom->addWidget(Button2);

  auto* left = new QVBoxLayout;
  left->addWidget(picker);
  left->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(PageControl2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  // With a fixed size constraint, the window fits its layout, picker included, and cannot be
  // resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(picker, &ColourPicker::picked, this, &TForm_Color::showPicked);
  // A failed screen read appears as one message under the dialog's title; the picker has already
  // stopped its hold.
  connect(picker, &ColourPicker::failed, this, [this](const QString& why) { this->prompts().inform(this, windowTitle(), why); });
  connect(RadioButton5, &QRadioButton::toggled, this,
          [this](bool dk) { pnlCondition->setCurrentWidget(dk ? static_cast<QWidget*>(PageControl1) : Panel3); });
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm_Color::ComboBox1Change);
  // Each run-a-script radio is joined to the group that holds its path and browse button.
  EnableWithRadio(Ra_chaykichban1, GroupBox3);
  EnableWithRadio(Ra_chaykichban2, GroupBox4);
  EnableWithRadio(RadioButton8, GroupBox5);
  EnableWithRadio(ra_chaykichbanwait, GroupBox8);
  // Each browse button fills only its own path field; a cancelled file dialog leaves the field as
  // it was.
  connect(Button1, &QPushButton::clicked, this, [this] { browseInto(editduongdan1); });
  connect(Button3, &QPushButton::clicked, this, [this] { browseInto(editduongdan2); });
  connect(Button4, &QPushButton::clicked, this, [this] { browseInto(Edit8); });
  connect(Button5, &QPushButton::clicked, this, [this] { browseInto(edt_DuongDanWait); });
  connect(Button2, &QPushButton::clicked, this, &TForm_Color::Button2Click);
}

// Only a hide the program requests, such as accept or a close, stops a held pick. A spontaneous
// hide from the window system leaves the hold running, and read() skips its ticks while the window
// is minimized.
void TForm_Color::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) picker->stop();
  TActionDialog::hideEvent(event);
}

// ---------------------------------------------------------------- picking

void TForm_Color::Timer1Timer() { picker->tick(); }

// The point and colour go to the wait page and to the fields the condition
// page has chosen; the title to the window the comparison's radio names.
void TForm_Color::showPicked(const PickedPixel& pixel) {
  // A title arrives only while the picker's window box is checked. It goes to PickedTitle2 only
  // while RadioButton10 is checked; every other case, the condition and wait forms included,
  // writes PickedTitle1.
  if (pixel.title) (RadioButton10->isChecked() ? PickedTitle2 : PickedTitle1) = PickedTitle(*pixel.title);
  // The wait fields are filled on every pick, whichever tab is showing.
  edt_ToaDoWait->setText(pixel.point);
  edt_MaMauWait->setText(pixel.colour);
  // The condition form takes the single point. The comparison form takes the pair that
  // RadioButton9 or RadioButton10 chooses, and if neither is checked, only the wait fields change.
  if (RadioButton5->isChecked()) {
    Edittd1->setText(pixel.point);
    Editmamau1->setText(pixel.colour);
  } else if (RadioButton9->isChecked()) {
    edittd2_1->setText(pixel.point);
    Editmamau2_1->setText(pixel.colour);
  } else if (RadioButton10->isChecked()) {
    edittd2_2->setText(pixel.point);
    Editmamau2_2->setText(pixel.colour);
  }
}

// ---------------------------------------------------------------- the line

bool TForm_Color::waitForm() const { return PageControl2->currentWidget() == TabSheet2; }

// Collects one message for each failed rule of the form on screen, so one click can show several
// warnings. It checks the wait tab first, then RadioButton5's condition, and otherwise the
// comparison. Edit4 is checked for every form.
QStringList TForm_Color::CheckInput() {
  QStringList failed;
  if (waitForm()) {
    if (ra_chaykichbanwait->isChecked() && edt_DuongDanWait->text().isEmpty()) failed << text::kNoScript;
    // An empty timeout is put back to the default instead of being reported, so it never blocks
    // "Xong" and the line gets a timeout.
    if (edt_TimeoutWait->text().isEmpty()) edt_TimeoutWait->setText(text::kDefaultTimeout);
    if (edt_MaMauWait->text().isEmpty() || edt_ToaDoWait->text().isEmpty()) failed << text::kNoPoint;
  } else if (RadioButton5->isChecked()) {
    if (Edittd1->text().isEmpty() || Editmamau1->text().isEmpty()) failed << text::kNoPoint;
    if (Ra_chaykichban1->isChecked() && editduongdan1->text().isEmpty()) failed << text::kNoScript;
    // Both branches are checked on their own, so an empty path under a checked run radio fails in
    // either tab, even the one not showing.
    if (Ra_chaykichban2->isChecked() && editduongdan2->text().isEmpty()) failed << text::kNoScript;
  } else {
    if (edittd2_1->text().isEmpty() || Editmamau2_1->text().isEmpty() || edittd2_2->text().isEmpty() ||
        Editmamau2_2->text().isEmpty()) {
      failed << text::kNoPoint;
    }
    if (RadioButton8->isChecked() && Edit8->text().isEmpty()) failed << text::kNoScript;
  }
  if (Edit4->text().isEmpty()) failed << text::kNoWait;
  return failed;
}

// Shows every warning before deciding. On success, the line built from the current fields is
// appended in add mode, or replaces the edited line in edit mode, and then the tab is marked
// modified.
void TForm_Color::Button2Click() {
  const QStringList failed = CheckInput();
  for (const QString& message : failed) Warn(message);
  if (!failed.isEmpty()) {
    // Add mode lets the user mend the fields; edit mode leaves the line as it was.
    if (editMode()) accept();
    return;
  }
  if (editMode()) {
    ReplaceEditedLine(line());
  } else {
    AppendLine(line());
  }
  // Unlike the original design, a colour line added or changed marks the
  // tab, so it is not lost without a question.
  MarkTabModified();
}

// Builds the line for the form on screen, checked in the same order as CheckInput: the wait tab,
// then the condition, then the comparison. Titles are written only while the picker's window box
// is checked, so picked titles are dropped when it is off. The comparison joins both titles with
// PairText, while the other forms keep only PickedTitle1.
model::Columns TForm_Color::line() const {
  const bool keepTitles = picker->cbLaymamau->isChecked();
  const std::string wait = Edit4->text().toStdString();
  if (waitForm()) {
    return model::ColourWaitLine{JoinPixel(edt_ToaDoWait, edt_MaMauWait),
                                 ScriptIfChosen(ra_chaykichbanwait, edt_DuongDanWait),
                                 edt_TimeoutWait->text().toStdString(), wait, keepTitles ? PickedTitle1 : std::string()}
        .columns();
  }
  if (RadioButton5->isChecked()) {
    return model::ColourConditionLine{JoinPixel(Edittd1, Editmamau1), ScriptIfChosen(Ra_chaykichban1, editduongdan1),
                                      ScriptIfChosen(Ra_chaykichban2, editduongdan2), wait,
                                      keepTitles ? PickedTitle1 : std::string()}
        .columns();
  }
  return model::ColourCompareLine{JoinPixel(edittd2_1, Editmamau2_1),
                                  ComboBox1->currentText().toStdString(),
                                  JoinPixel(edittd2_2, Editmamau2_2),
                                  ScriptIfChosen(RadioButton8, Edit8),
                                  wait,
                                  keepTitles ? model::PairText(PickedTitle1, PickedTitle2) : std::string()}
      .columns();
}

// Any text other than the "equal" keyword, which means the "differ" item, gets the "differ"
// caption.
void TForm_Color::ComboBox1Change() {
  GroupBox6->setTitle(ComboBox1->currentText() == ToQString(model::kCompareEqual) ? text::kSame : text::kDiffer);
}

// Each time the dialog opens, this resets the comparison to its first item and caption, and shows
// the condition face that matches RadioButton5. All other fields keep their last values.
void TForm_Color::opening() {
  pnlCondition->setCurrentWidget(RadioButton5->isChecked() ? static_cast<QWidget*>(PageControl1) : Panel3);
  ComboBox1->setCurrentIndex(0);
  GroupBox6->setTitle(text::kSame);
}

// Starts on the condition tab and checks the window box when the line, read as a condition line,
// has a window. The box is never unchecked here, so it may stay checked from an earlier pick or
// line. ColourFormOf picks the branch. Any other or absent form still reads the line as a wait
// line for its title, but leaves the tab and fields alone.
void TForm_Color::prefill(const model::ScriptLine& line) {
  PageControl2->setCurrentWidget(TabSheet1);
  const std::optional<model::ColourForm> form = model::ColourFormOf(line);
  if (!model::ColourConditionLine::from(line).window.empty()) picker->cbLaymamau->setChecked(true);
  if (form == model::ColourForm::Condition) {
    const model::ColourConditionLine l = model::ColourConditionLine::from(line);
    PickedTitle1 = PickedTitle(l.window);
    ShowPixel(l.pixel, Edittd1, Editmamau1);
    // Both paths are shown even when empty. LoadScript then checks the run radio and enables the
    // group only for a path that is not empty.
    editduongdan1->setText(ToQString(l.then));
    editduongdan2->setText(ToQString(l.otherwise));
    RadioButton5->setChecked(true);
    LoadScript(l.then, editduongdan1, Ra_chaykichban1, GroupBox3);
    LoadScript(l.otherwise, editduongdan2, Ra_chaykichban2, GroupBox4);
  } else if (form == model::ColourForm::Compare) {
    const model::ColourCompareLine l = model::ColourCompareLine::from(line);
    // The stored pair of titles splits back into the two picked titles, one for each comparison
    // point.
    const auto [first, second] = model::SplitPair(l.windows);
    PickedTitle1 = PickedTitle(first);
    PickedTitle2 = PickedTitle(second);
    RadioButton6->setChecked(true);
    ShowPixel(l.first, edittd2_1, Editmamau2_1);
    ShowPixel(l.second, edittd2_2, Editmamau2_2);
    // Only a "differ" comparison changes the combo and caption here. Otherwise the combo keeps its
    // current item.
    if (l.comparison == model::kCompareDiffer) {
      ComboBox1->setCurrentIndex(1);
      GroupBox6->setTitle(text::kDiffer);
    }
    LoadScript(l.script, Edit8, RadioButton8, GroupBox5);
  } else {
    const model::ColourWaitLine l = model::ColourWaitLine::from(line);
    PickedTitle1 = PickedTitle(l.window);
    // The wait tab is shown only for a real wait line. It gets its point, colour, timeout and
    // script, while Edit4 is left untouched.
    if (form == model::ColourForm::Wait) {
      PageControl2->setCurrentWidget(TabSheet2);
      ShowPixel(l.pixel, edt_ToaDoWait, edt_MaMauWait);
      edt_TimeoutWait->setText(ToQString(l.timeout));
      LoadScript(l.script, edt_DuongDanWait, ra_chaykichbanwait, GroupBox8);
    }
  }
  // Edit4 keeps its text: "Xong" writes it as the line's wait.
}

void TForm_Color::browseInto(QLineEdit* path) {
  // A cancelled file dialog returns nothing, so the field keeps its previous path.
  if (const auto chosen = browseFile(text::kScripts)) path->setText(*chosen);
}

}  // namespace quenvale::ui
