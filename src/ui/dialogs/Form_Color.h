#pragma once

#include <QStringList>
#include <string>

#include "ui/dialogs/ActionDialog.h"
#include "ui/dialogs/ColourPicker.h"

class QComboBox;
class QFrame;
class QStackedWidget;

namespace quenvale::ui {

// "Check Colors": builds and edits COLOR PIXEL lines in their three forms,
// condition (DK), comparison (SS) and colour wait (WAIT), with a picker that
// magnifies the screen around the pointer while a button is held on Image2.
class TForm_Color final : public TActionDialog {
  Q_OBJECT
 public:
  TForm_Color(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop, QWidget* parent = nullptr);

  // "Lấy mã màu" with its parts (Image2, Image1, Timer1, ...).
  ColourPicker* picker;
  // The two pages: "Điều kiện" and "Chờ mã màu".
  QTabWidget* PageControl2;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QRadioButton* RadioButton5;
  QRadioButton* RadioButton6;
  QStackedWidget* pnlCondition;  // the DK page control and the SS panel, one in front
  // DK.
  QTabWidget* PageControl1;
  QLineEdit* Edittd1;
  QLineEdit* Editmamau1;
  QRadioButton* Ra_kolamgi1;
  QRadioButton* Ra_chaykichban1;
  QGroupBox* GroupBox3;
  QLineEdit* editduongdan1;
  QPushButton* Button1;
  QRadioButton* Ra_kolamgi2;
  QRadioButton* Ra_chaykichban2;
  QGroupBox* GroupBox4;
  QLineEdit* editduongdan2;
  QPushButton* Button3;
  // SS.
  QFrame* Panel3;
  QLineEdit* edittd2_1;
  QLineEdit* Editmamau2_1;
  QComboBox* ComboBox1;
  QLineEdit* edittd2_2;
  QLineEdit* Editmamau2_2;
  QRadioButton* RadioButton9;
  QRadioButton* RadioButton10;
  QGroupBox* GroupBox6;
  QRadioButton* RadioButton7;
  QRadioButton* RadioButton8;
  QGroupBox* GroupBox5;
  QLineEdit* Edit8;
  QPushButton* Button4;
  // WAIT.
  QLineEdit* edt_ToaDoWait;
  QLineEdit* edt_MaMauWait;
  QLineEdit* edt_TimeoutWait;
  QRadioButton* ra_kolamgiwait;
  QRadioButton* ra_chaykichbanwait;
  QGroupBox* GroupBox8;
  QLineEdit* edt_DuongDanWait;
  QPushButton* Button5;
  // Below the pages.
  QLineEdit* Edit4;
  QPushButton* Button2;

  // Window titles the picker took, at most 255 characters each.
  std::string PickedTitle1;
  std::string PickedTitle2;

  // One tick of the picker.
  void Timer1Timer();
  // "Xong".
  void Button2Click();
  void ComboBox1Change();
  // Every failed check of the fields, in order; fills an empty timeout.
  QStringList CheckInput();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
  QString missingField() const override { return {}; }
  void opening() override;
  // Closing while a button is still held ends the picking.
  void hideEvent(QHideEvent* event) override;

 private:
  bool waitForm() const;
  void browseInto(QLineEdit* path);
  void showPicked(const PickedPixel& pixel);

};

}  // namespace quenvale::ui
