#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace quenvale::ui {

struct AppServices;
class TMain_Form;

// "Thông tin": the picture, the product name and the version, licence and
// contact rows. The contact page comes from config.ini at every opening.
class TForm_AboutMe final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPictureWidth = 273;
  static constexpr int kPictureHeight = 257;

  explicit TForm_AboutMe(AppServices& services, QWidget* parent = nullptr);

  // Opens the contact page, when there is one.
  void Label8Click();
  const QString& contactUrl() const noexcept { return contact_; }

  QLabel *Image1, *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  AppServices& services_;
  QString contact_;
};

// The local user guide beside a program installed in `programDir` (or built
// there); empty when it is missing.
QString UserGuidePath(const QString& programDir);

// "Thông tin" shows the About window; "Hướng dẫn sử dụng " opens the web
// site, or the local user guide beside the program in `programDir` (by
// default the running one's) when no site is set.
TForm_AboutMe* InstallHelpMenu(TMain_Form& form, AppServices& services, const QString& programDir = {});

}  // namespace quenvale::ui
