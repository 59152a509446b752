/*
 * Edits and stores the settings: three global hot keys, the Qt style, the interface language and
 * three run options, with static helpers that apply the stored style and keys at start-up. Showing
 * the dialog suspends the global hot keys, and FormActivate refills every control from config.ini.
 * A style picked in ComboBox1 is applied at once; everything else waits for Button2Click. That
 * builds a Settings from the controls, re-registers the keys, writes config.ini and accepts only
 * when every key registered. Hiding the dialog resumes the keys.
 */
#include "ui/tools/Form_Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <algorithm>

#include "model/Error.h"
#include "ui/AppServices.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"
#include "ui/HotKeyManager.h"
#include "ui/tools/HotKeyEdit.h"

namespace quenvale::ui {
namespace {

namespace form_texts {
constexpr Tr kCaption = TrText("Form_Settings", "Cài đặt");
constexpr Tr kHotKeysGroup = TrText("Form_Settings", "Phím tắt");
constexpr Tr kStyleGroup = TrText("Form_Settings", "Giao diện");
constexpr Tr kOtherGroup = TrText("Form_Settings", "Khác");
// Indexed like boxes_ and failLabels_, in the order Button2Click hands the keys over: getPosHK,
// playHK, stopHK.
constexpr Tr kHotKeyLabels[config::kHotKeyCount] = {TrText("Form_Settings", "Phím tắt lấy tọa độ: "),
                                                   TrText("Form_Settings", "Phím tắt chạy kịch bản: "),
                                                   TrText("Form_Settings", "Phím tắt dừng kịch bản: ")};
constexpr Tr kLanguageLabel = TrText("Form_Settings", "Ngôn ngữ: ");
// The choices of cbbLanguage: the locale's, then each catalogue by its own name.
constexpr Tr kLanguageOfSystem = TrText("Form_Settings", "Theo hệ thống");
constexpr Tr kLanguageNote = TrText("Form_Settings", "(có hiệu lực khi mở lại Quenvale)");
constexpr Tr kStyleLabel = TrText("Form_Settings", "Chọn giao diện: ");
constexpr Tr kMinimize = TrText("Form_Settings", "Thu nhỏ Quenvale khi chạy kịch bản");
constexpr Tr kActivate = TrText("Form_Settings", "Hiện cửa sổ đầu tiên trong kịch bản trước khi chạy");
constexpr Tr kClear = TrText("Form_Settings", "Xóa hết kịch bản trước khi mở kịch bản mới");
constexpr Tr kSave = TrText("Form_Settings", "Lưu lại");
constexpr Tr kDefaults = TrText("Form_Settings", "Mặc định");
// %1 is filled with the hot-key manager's key for that row, not the box's, by showRegistration.
constexpr Tr kNotRegistered = TrText("Form_Settings", "Không đăng ký được %1");
constexpr Tr kStyleNotFound = TrText("Form_Settings", "Style '%1' not found");
// %1 is the text HotKeyEdit::refused carries.
constexpr Tr kReservedKey = TrText("Form_Settings", "Không dùng được %1 làm phím tắt: mọi chương trình đều cần phím này.");
}  // namespace form_texts

// Used by Button1Click and as the fallback when the stored start style cannot be created.
const QString kDefaultStyle = ToQString(config::kDefaultTheme);

}  // namespace

// Both the combo box and the name list given to ReadSettings come from here, so they share one
// order and spelling.
QStringList TForm_Setting::AvailableStyles() {
  QStringList styles = QStyleFactory::keys();
  styles.sort(Qt::CaseInsensitive);
  return styles;
}

// QStyle::name may differ in case from the factory key, so the factory's spelling is returned when
// one matches; otherwise the active name is returned unchanged.
QString TForm_Setting::ActiveStyleName() {
  const QString active = QApplication::style()->name();
  for (const QString& style : AvailableStyles()) {
    if (style.compare(active, Qt::CaseInsensitive) == 0) return style;
  }
  return active;
}

// An empty name is refused before the factory is asked; an unknown name makes create return null
// and leaves the current style. On success QApplication takes ownership of the new style.
bool TForm_Setting::ApplyStyle(const QString& name) {
  if (name.isEmpty()) return false;
  QStyle* style = QStyleFactory::create(name);
  if (!style) return false;
  QApplication::setStyle(style);
  return true;
}

void TForm_Setting::ApplyStoredSettings(const std::string& configDir, HotKeyManager& hotKeys) {
  std::vector<std::string> styles;
  for (const QString& style : AvailableStyles()) styles.push_back(style.toStdString());
  // A missing or unreadable config.ini gives a default-constructed Settings, so start-up always
  // goes on.
  config::Settings s = config::ReadSettings(configDir, styles).value_or(config::Settings{});
  // The user's own style (command line, environment, desktop theme) stays
  // unless config.ini names one; "Windows" only when no one chose.
  const QString start = StartStyle(StartStyleChoice(), QString::fromStdString(config::StoredTheme(configDir, styles)));
  // An empty start leaves the style already in force; a start name that cannot be created falls
  // back to kDefaultStyle, whose own result is ignored.
  if (!start.isEmpty() && !ApplyStyle(start)) ApplyStyle(kDefaultStyle);
  // A key stored before such keys were refused would take it from every program.
  for (int i = 0; i < config::kHotKeyCount; ++i) {
    if (IsReservedHotKey(s.hotKey(i))) s.hotKey(i) = config::Settings::DefaultHotKey(i);
  }
  // Registers the keys after any reserved ones have been replaced by their row's default.
  hotKeys.registerHotKeys(s);
}

TForm_Setting::TForm_Setting(AppServices& services, HotKeyManager& hotKeys, QWidget* parent)
    : QDialog(parent), services_(services), hotKeys_(hotKeys) {
  setObjectName(QStringLiteral("Form_Setting"));
  setWindowTitle(form_texts::kCaption);

  auto* keysGroup = new QGroupBox(form_texts::kHotKeysGroup, this);
  auto* keysGrid = new QGridLayout(keysGroup);
  // Each row holds a label, a HotKeyEdit and a hidden failure label; the boxes show the defaults
  // until FormActivate loads the stored keys.
  for (int i = 0; i < config::kHotKeyCount; ++i) {
    auto* box = new HotKeyEdit(keysGroup);
    box->setObjectName(QStringLiteral("HotKey%1").arg(i + 1));
    box->setShortCut(config::Settings::DefaultHotKey(i));
    boxes_[i] = box;
    auto* fail = new QLabel(keysGroup);
    fail->setObjectName(QStringLiteral("lblHotKeyFailed%1").arg(i + 1));
    QPalette failPalette = fail->palette();
    failPalette.setColor(QPalette::WindowText, Readable(QColor(0xb0, 0x00, 0x20), failPalette.color(QPalette::Window)));
    fail->setPalette(failPalette);
    fail->hide();
    failLabels_[i] = fail;
    keysGrid->addWidget(new QLabel(form_texts::kHotKeyLabels[i], keysGroup), i, 0);
    keysGrid->addWidget(box, i, 1);
    keysGrid->addWidget(fail, i, 2);
    // changedByUser only fires when the value really changed, so HotKeyChange runs only then; i is
    // captured by value for its row.
    connect(box, &HotKeyEdit::changedByUser, this, [this, i] { HotKeyChange(i); });
    // The note stays shown until FormActivate hides it on the next opening.
    connect(box, &HotKeyEdit::refused, this, [this](const QString& key) {
      lblHotKeyNote->setText(form_texts::kReservedKey.arg(key));
      lblHotKeyNote->show();
    });
  }
  lblHotKeyNote = new QLabel(keysGroup);
  lblHotKeyNote->setObjectName(QStringLiteral("lblHotKeyNote"));
  lblHotKeyNote->setWordWrap(true);
  lblHotKeyNote->hide();
  // The note spans all three columns on the row below the last key.
  keysGrid->addWidget(lblHotKeyNote, config::kHotKeyCount, 0, 1, 3);
  // HotKey1..HotKey3 are the same widgets as boxes_[0..2].
  HotKey1 = boxes_[0];
  HotKey2 = boxes_[1];
  HotKey3 = boxes_[2];

  auto* styleGroup = new QGroupBox(form_texts::kStyleGroup, this);
  auto* styleRow = new QHBoxLayout;
  styleRow->addWidget(new QLabel(form_texts::kStyleLabel, styleGroup));
  ComboBox1 = new QComboBox(styleGroup);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(false);
  styleRow->addWidget(ComboBox1, 1);
  auto* languageRow = new QHBoxLayout;
  auto* languageLabel = new QLabel(form_texts::kLanguageLabel, styleGroup);
  cbbLanguage = new QComboBox(styleGroup);
  cbbLanguage->setObjectName(QStringLiteral("cbbLanguage"));
  // The item data is what fromControls stores as the language and what FormActivate searches for
  // with findData.
  cbbLanguage->addItem(form_texts::kLanguageOfSystem, QString());
  // Each language in its own words, whatever the interface's.
  cbbLanguage->addItem(QStringLiteral("Tiếng Việt"), ToQString(config::kLanguageVietnamese));
  cbbLanguage->addItem(QStringLiteral("English"), ToQString(config::kLanguageEnglish));
  languageLabel->setBuddy(cbbLanguage);
  languageRow->addWidget(languageLabel);
  languageRow->addWidget(cbbLanguage, 1);
  auto* styleColumn = new QVBoxLayout;
  styleColumn->addLayout(styleRow);
  styleColumn->addLayout(languageRow);
  styleColumn->addWidget(new QLabel(form_texts::kLanguageNote, styleGroup));

  styleGroup->setLayout(styleColumn);

  auto* otherGroup = new QGroupBox(form_texts::kOtherGroup, this);
  auto* otherColumn = new QVBoxLayout(otherGroup);
  CheckBox1 = new QCheckBox(form_texts::kMinimize, otherGroup);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  // Starts checked, matching what Button1Click resets it to.
  CheckBox1->setChecked(true);
  CheckBox2 = new QCheckBox(form_texts::kActivate, otherGroup);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox3 = new QCheckBox(form_texts::kClear, otherGroup);
  CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
  otherColumn->addWidget(CheckBox1);
  otherColumn->addWidget(CheckBox2);
  otherColumn->addWidget(CheckBox3);

  Button2 = new QPushButton(form_texts::kSave, this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setDefault(true);
  Button1 = new QPushButton(form_texts::kDefaults, this);
  Button1->setObjectName(QStringLiteral("Button1"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button1);

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(keysGroup);
  layout->addWidget(styleGroup);
  layout->addWidget(otherGroup);
  layout->addLayout(buttons);
  MakeFixedCloseOnlyDialog(this);

  // activated fires only on a user's choice, not on setCurrentIndex, so selectStyle calls from
  // code never re-apply a style.
  connect(ComboBox1, &QComboBox::activated, this, &TForm_Setting::ComboBox1Change);
  connect(Button1, &QPushButton::clicked, this, &TForm_Setting::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm_Setting::Button2Click);
}

// These read the check boxes live, so callers see unsaved changes too.
bool TForm_Setting::minimize() const { return CheckBox1->isChecked(); }
bool TForm_Setting::activate() const { return CheckBox2->isChecked(); }
bool TForm_Setting::clear() const { return CheckBox3->isChecked(); }

// Reads without the style list and touches only the check boxes; with no config.ini the
// constructor's values stay.
void TForm_Setting::LoadOptions() {
  if (const auto s = config::ReadSettings(services_.configDir)) {
    CheckBox1->setChecked(s->minimize);
    CheckBox2->setChecked(s->activate);
    CheckBox3->setChecked(s->clear);
  }
}

void TForm_Setting::showEvent(QShowEvent* event) {
  // A window coming back from being minimised is no new opening.
  if (!event->spontaneous()) {
    // Suspended before the controls are refilled, so the keys are let go for the whole time the
    // dialog shows.
    hotKeys_.suspend();
    FormActivate();
  }
  QDialog::showEvent(event);
  // Centred only after the base class has shown the window.
  if (!event->spontaneous()) CentreOnParent(this);
}

void TForm_Setting::hideEvent(QHideEvent* event) {
  // Only a non-spontaneous hide resumes, pairing with the non-spontaneous show that suspended.
  if (!event->spontaneous()) hotKeys_.resume();
  QDialog::hideEvent(event);
}

void TForm_Setting::selectStyle(const QString& name) {
  // MatchFixedString compares without regard to case; an unknown name leaves the current
  // selection.
  const int index = ComboBox1->findText(name, Qt::MatchFixedString);
  if (index >= 0) ComboBox1->setCurrentIndex(index);
}

// The combo box is rebuilt each opening, so styles are listed as the factory reports them now.
void TForm_Setting::FormActivate() {
  const QStringList styles = AvailableStyles();
  ComboBox1->clear();
  ComboBox1->addItems(styles);
  selectStyle(ActiveStyleName());

  std::vector<std::string> names;
  for (const QString& style : styles) names.push_back(style.toStdString());
  if (const auto s = config::ReadSettings(services_.configDir, names)) {
    for (int i = 0; i < config::kHotKeyCount; ++i) boxes_[i]->setShortCut(s->hotKey(i));
    CheckBox1->setChecked(s->minimize);
    CheckBox2->setChecked(s->activate);
    CheckBox3->setChecked(s->clear);
    // Only selects the stored theme in the list; the style in force is not changed here.
    selectStyle(QString::fromStdString(s->theme));
    // An unknown stored language makes findData return -1, which std::max turns into 0, the
    // system-locale entry.
    cbbLanguage->setCurrentIndex(std::max(0, cbbLanguage->findData(ToQString(s->language))));
  }
  lblHotKeyNote->hide();
  // The failure marks reflect the manager's current registration, not the keys just loaded into
  // the boxes.
  showRegistration();
}

void TForm_Setting::ComboBox1Change() {
  const QString name = ComboBox1->currentText();
  // On failure a message is shown and the list goes back to the style actually in force.
  if (!ApplyStyle(name)) {
    services_.prompts.inform(this, texts::kProgramTitle, form_texts::kStyleNotFound.arg(name));
    selectStyle(ActiveStyleName());
  }
}

// Only the style takes effect at once; the hot keys and options are kept in the controls until
// Button2Click saves and re-registers them.
void TForm_Setting::Button1Click() {
  if (ActiveStyleName().compare(kDefaultStyle, Qt::CaseInsensitive) != 0) ApplyStyle(kDefaultStyle);
  selectStyle(kDefaultStyle);
  CheckBox1->setChecked(true);
  CheckBox2->setChecked(false);
  CheckBox3->setChecked(false);
  cbbLanguage->setCurrentIndex(0);
  for (int i = 0; i < config::kHotKeyCount; ++i) boxes_[i]->setShortCut(config::Settings::DefaultHotKey(i));
}

config::Settings TForm_Setting::fromControls() const {
  config::Settings s;
  for (int i = 0; i < config::kHotKeyCount; ++i) s.hotKey(i) = boxes_[i]->shortCut();
  s.minimize = CheckBox1->isChecked();
  s.activate = CheckBox2->isChecked();
  s.clear = CheckBox3->isChecked();
  // The theme is the combo box's text, spelled as AvailableStyles gives it.
  s.theme = ComboBox1->currentText().toStdString();
  s.language = cbbLanguage->currentData().toString().toStdString();
  return s;
}

void TForm_Setting::Button2Click() {
  const config::Settings s = fromControls();
  // Registration comes first so that showRegistration and the check below see the new state.
  hotKeys_.reregisterHotKeys(HotKeyArray{s.getPosHK, s.playHK, s.stopHK});
  try {
    // The settings are written even when a key could not be registered; a write error is reported
    // and the method goes on.
    config::SaveSettings(services_.configDir, s);
  } catch (const Error& e) {
    services_.prompts.inform(this, texts::kInfoCaption, QString::fromStdString(e.what()));
  }
  showRegistration();
  // A key that could not be had keeps the dialog open with its mark, and
  // the keys stay let go while it is open.
  for (int i = 0; i < config::kHotKeyCount; ++i) {
    if (!hotKeys_.registered(i)) {
      // Registering turned the keys back on, so they are suspended again while the dialog stays
      // open.
      if (isVisible()) hotKeys_.suspend();
      return;
    }
  }
  // accept hides the dialog, and hideEvent then resumes the keys.
  accept();
}

// A key already used by another box sends this box back to its own default, not to its previous
// value; for example, HotKey2 set to HotKey1's key becomes DefaultHotKey(1).
void TForm_Setting::HotKeyChange(int index) {
  const config::ShortCut value = boxes_[index]->shortCut();
  for (int other = 0; other < config::kHotKeyCount; ++other) {
    if (other != index && boxes_[other]->shortCut() == value) {
      boxes_[index]->setShortCut(config::Settings::DefaultHotKey(index));
      return;
    }
  }
}

// Each label is filled even when hidden, so it is ready when a later save fails.
void TForm_Setting::showRegistration() {
  for (int i = 0; i < config::kHotKeyCount; ++i) {
    const bool failed = !hotKeys_.registered(i);
    failLabels_[i]->setText(
        form_texts::kNotRegistered.arg(QString::fromStdString(config::ShortCutToText(hotKeys_.hotKey(i)))));
    failLabels_[i]->setVisible(failed);
  }
}

}  // namespace quenvale::ui
