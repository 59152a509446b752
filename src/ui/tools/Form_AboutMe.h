#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace quenvale::ui {

struct AppServices;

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

// "Hướng dẫn sử dụng ": the web site, or when no site is set the local user
// guide beside the program in `programDir` (empty: the running one's). What
// cannot be opened is told in a box over `parent`.
void OpenUserGuide(AppServices& services, QWidget* parent, const QString& programDir);

}  // namespace quenvale::ui
