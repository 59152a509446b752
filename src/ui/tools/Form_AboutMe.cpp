/*
 * Builds the modal about dialog: a drawn picture of the program icon beside a title, a subtitle
 * and a grid of version, licence and contact rows. FormShow fills the contact row from the
 * addresses read in the configuration directory, both at construction and on every show. The row
 * becomes a mouse- and keyboard-reachable link only when a contact is set. The free functions find
 * and open the user guide: a configured web site comes first, otherwise the local HTML guide. Any
 * failure is told in an information box, including one the opener reports later.
 */
#include "ui/tools/Form_AboutMe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include "config/Settings.h"
#include "model/Error.h"
#include "model/Version.h"
#include "platform/Services.h"
#include "ui/AppServices.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"

namespace quenvale::ui {

namespace {
namespace text {
constexpr Tr kCaption = TrText("Form_AboutMe", "Thông tin");
constexpr Tr kAbout = TrText("Form_AboutMe", "About");
constexpr Tr kVersion = TrText("Form_AboutMe", "Phiên bản:");
constexpr Tr kLicence = TrText("Form_AboutMe", "Giấy phép:");
constexpr Tr kLicenceValue = TrText("Form_AboutMe", "GNU GPL phiên bản 3 trở lên");
constexpr Tr kContact = TrText("Form_AboutMe", "Liên hệ:");
constexpr Tr kNoContact = TrText("Form_AboutMe", "chưa có trang liên hệ");
constexpr Tr kNoGuide = TrText("Form_AboutMe", "Không tìm thấy hướng dẫn sử dụng ở %1");
constexpr Tr kGuideNotOpened =
    TrText("Form_AboutMe", "Không có chương trình nào mở được hướng dẫn sử dụng (%2).\n\nTệp hướng dẫn ở:\n%1");
}  // namespace text

const QString kGuideName = QStringLiteral("huong-dan-su-dung.html");
const QString kIconResource = QStringLiteral(":/quenvale/quenvale.svg");

// The program's icon, centred on a light panel of the picture's size.
QPixmap AboutPicture() {
  QPixmap picture(TForm_AboutMe::kPictureWidth, TForm_AboutMe::kPictureHeight);
  // The panel is filled first, so it shows even when the icon cannot be read.
  picture.fill(QColor(0xea, 0xf2, 0xfa));
  QImageReader reader(kIconResource);
  // The icon is 40 px shorter than the picture, which leaves a 20 px band above and below. With a
  // height of 257, side is 217, and it is drawn at x = (273 − 217) / 2 = 28, y = 20.
  const int side = TForm_AboutMe::kPictureHeight - 40;
  reader.setScaledSize(QSize(side, side));
  const QImage icon = reader.read();
  // A missing or unreadable resource gives a null image, and the plain panel is returned.
  if (!icon.isNull()) {
    QPainter painter(&picture);
    painter.drawImage((picture.width() - side) / 2, (picture.height() - side) / 2, icon);
  }
  return picture;
}

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

TForm_AboutMe::TForm_AboutMe(AppServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(services) {
  setObjectName(QStringLiteral("Form_AboutMe"));
  setWindowTitle(text::kCaption);
  setModal(true);

  Image1 = MakeLabel(QStringLiteral("Image1"), QString(), this);
  Image1->setFixedSize(kPictureWidth, kPictureHeight);
  Image1->setScaledContents(true);
  Image1->setPixmap(AboutPicture());

  Label1 = MakeLabel(QStringLiteral("Label1"), texts::kProgramTitle, this);
  QFont big = font();
  big.setPixelSize(Scaled(36));
  big.setBold(true);
  Label1->setFont(big);
  Label1->setForegroundRole(QPalette::Highlight);
  Label2 = MakeLabel(QStringLiteral("Label2"), text::kAbout, this);
  QFont medium = font();
  medium.setPixelSize(Scaled(16));
  Label2->setFont(medium);

  Label3 = MakeLabel(QStringLiteral("Label3"), text::kVersion, this);
  Label4 = MakeLabel(QStringLiteral("Label4"), ToQString(kVersion), this);
  Label5 = MakeLabel(QStringLiteral("Label5"), text::kLicence, this);
  Label6 = MakeLabel(QStringLiteral("Label6"), text::kLicenceValue, this);
  Label7 = MakeLabel(QStringLiteral("Label7"), text::kContact, this);
  Label8 = MakeLabel(QStringLiteral("Label8"), text::kNoContact, this);
  // Activation goes to Label8Click instead of Qt's own handling, because the href is only the
  // placeholder "contact" and not the address.
  Label8->setOpenExternalLinks(false);
  connect(Label8, &QLabel::linkActivated, this, [this] { Label8Click(); });

  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(8);
  rows->addWidget(Label3, 0, 0);
  rows->addWidget(Label4, 0, 1);
  rows->addWidget(Label5, 1, 0);
  rows->addWidget(Label6, 1, 1);
  rows->addWidget(Label7, 2, 0);
  rows->addWidget(Label8, 2, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(Label1);
  right->addWidget(Label2);
  right->addSpacing(16);
  right->addLayout(rows);
  right->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 16, 12);
  layout->setSpacing(16);
  layout->addWidget(Image1);
  layout->addLayout(right);
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Fills the contact row before the first show; showEvent fills it again each time.
  FormShow();
}

void TForm_AboutMe::FormShow() {
  // Read at every call, so a changed configuration shows at the next opening.
  const std::string contact = config::ReadAddresses(services_.configDir).contact;
  contact_ = ToQString(contact);
  // With no contact, the row shows the fallback as plain, inert text with an arrow cursor, so
  // nothing can be activated.
  if (contact_.isEmpty()) {
    Label8->setTextFormat(Qt::PlainText);
    Label8->setText(text::kNoContact);
    Label8->setTextInteractionFlags(Qt::NoTextInteraction);
    Label8->setCursor(Qt::ArrowCursor);
    return;
  }
  // Blue and underlined whatever the style; Tab and Enter reach it too.
  Label8->setTextFormat(Qt::RichText);
  // Escaping keeps characters such as < or & in the contact as written instead of breaking the
  // markup.
  Label8->setText(QStringLiteral("<a href=\"contact\" style=\"color:#0000ff; text-decoration:underline\">%1</a>")
                      .arg(contact_.toHtmlEscaped()));
  Label8->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  Label8->setCursor(Qt::PointingHandCursor);
}

void TForm_AboutMe::Label8Click() {
  // A contact that fails the web-address check still shows as a link, but activating it does
  // nothing.
  if (config::IsWebAddress(contact_.toStdString())) OpenOrTell(services_.shell, services_.prompts, this, contact_.toStdString());
}

void TForm_AboutMe::showEvent(QShowEvent* event) {
  FormShow();
  // The size is recomputed for the new contact text before showing, and centring comes after the
  // base show so it uses the final size.
  adjustSize();
  QDialog::showEvent(event);
  CentreOnParent(this);
}

QString UserGuidePath(const QString& programDir) {
  // The macro literal is pasted between two slashes, and cleanPath removes doubled separators and
  // resolves ".." parts.
  const QString path = QDir::cleanPath(programDir + QStringLiteral("/" QUENVALE_DOC_FROM_BIN "/") + kGuideName);
  // Only a regular file counts; a directory of that name or a missing path gives an empty string.
  return QFileInfo(path).isFile() ? path : QString();
}

void OpenUserGuide(AppServices& services, QWidget* parent, const QString& programDir) {
  const std::string site = config::ReadAddresses(services.configDir).webSite;
  // When a web site is set, the local guide is never looked for.
  if (!site.empty()) {
    OpenOrTell(services.shell, services.prompts, parent, site);
    return;
  }
  // An empty `programDir` means the directory of the running executable.
  const QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
  const QString guide = UserGuidePath(dir);
  if (guide.isEmpty()) {
    // The message names the directory that was searched, not the file.
    services.prompts.inform(parent, texts::kInfoCaption,
                            text::kNoGuide.arg(QDir::cleanPath(dir + QStringLiteral("/" QUENVALE_DOC_FROM_BIN))));
    return;
  }
  // Without a browser the opener fails after it started: say so, and where the file is.
  QPointer<QWidget> window = parent;
  // `services` is captured by reference, so it must outlive any late failure report.
  auto tell = [window, &services, guide](const QString& reason) {
    if (window) services.prompts.inform(window, texts::kInfoCaption, text::kGuideNotOpened.arg(guide, reason));
  };
  try {
    services.shell.openDocument(QUrl::fromLocalFile(guide).toString(QUrl::FullyEncoded).toStdString(),
                                [tell](const std::string& reason) {
                                  // Queuing through qApp runs tell in the application object's
                                  // thread, whatever thread the opener reports from.
                                  QMetaObject::invokeMethod(
                                      qApp, [tell, reason] { tell(QString::fromStdString(reason)); },
                                      Qt::QueuedConnection);
                                });
  } catch (const Error& e) {
    // A failure thrown at once by openDocument is told directly with the exception's text.
    tell(QString::fromStdString(e.what()));
  }
}

}  // namespace quenvale::ui
