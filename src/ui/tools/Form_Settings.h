#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <string>

#include "config/Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quenvale::ui {

class HotKeyEdit;
class HotKeyManager;
struct AppServices;

// "Cài đặt": the hot keys, the visual style and the three run options. The
// check boxes are the live options Play, Stop, the end of a run and Open read.
class TForm_Setting final : public QDialog {
  Q_OBJECT
 public:
  TForm_Setting(AppServices& services, HotKeyManager& hotKeys, QWidget* parent = nullptr);

  // The styles the program can take, sorted without regard to case.
  static QStringList AvailableStyles();
  // The active style as AvailableStyles spells it.
  static QString ActiveStyleName();
  // False when no style of that name exists; the old style then stays.
  static bool ApplyStyle(const QString& name);
  // Start-up: the stored style and hot keys, or "Windows" and F4, F5, F6
  // without config.ini. Unusable stored values take their defaults.
  static void ApplyStoredSettings(const std::string& configDir, HotKeyManager& hotKeys);

  // After creation: the check boxes from config.ini when it exists.
  void LoadOptions();

  bool minimize() const;
  bool activate() const;
  bool clear() const;

  // Box `index` 0..2 (HotKey1..HotKey3).
  HotKeyEdit* hotKeyBox(int index) const { return boxes_[index]; }

  void FormActivate();
  void ComboBox1Change();
  void Button1Click();  // "Mặc định"
  void Button2Click();  // "Lưu lại"
  void HotKeyChange(int index);

  HotKeyEdit* HotKey1;
  HotKeyEdit* HotKey2;
  HotKeyEdit* HotKey3;
  QComboBox* ComboBox1;
  QComboBox* cbbLanguage;  // the interface's language, taken at the next start
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QPushButton* Button1;
  QPushButton* Button2;
  // Says why a key pressed in a box was not taken.
  QLabel* lblHotKeyNote;

 protected:
  // While the dialog shows, the global hot keys are let go and do nothing.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void selectStyle(const QString& name);
  void showRegistration();
  config::Settings fromControls() const;

  AppServices& services_;
  HotKeyManager& hotKeys_;
  std::array<HotKeyEdit*, config::kHotKeyCount> boxes_{};
  std::array<QLabel*, config::kHotKeyCount> failLabels_{};
};

}  // namespace quenvale::ui
