#include "ui/UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWidget>

#include "model/Version.h"
#include "platform/Services.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"

namespace quenvale::ui {
namespace {

// The reply came back whole from the server, whatever its status: only then
// does its reason phrase count. Codes from 201 up to 299 and 401 up to 499
// stand for HTTP statuses; the rest are transport, proxy or protocol faults.
bool Transferred(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  return code == 0 || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

}  // namespace

VersionRequest::VersionRequest(QObject* parent)
    : QObject(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { finish(kVersionError); });
}

VersionRequest::~VersionRequest() {
  if (reply_ != nullptr) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

void VersionRequest::start(const QUrl& endpoint, int timeoutMs) {
  const QString scheme = endpoint.scheme();
  if (!endpoint.isValid() || endpoint.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    QMetaObject::invokeMethod(this, [this] { finish(kVersionError); }, Qt::QueuedConnection);
    return;
  }
  network_ = new QNetworkAccessManager(this);
  QNetworkRequest request(endpoint);
  // HTTP/2 has no reason phrase, and the answer is judged by it.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  reply_ = network_->get(request);
  connect(reply_, &QNetworkReply::readyRead, this, [this] {
    if (reply_->bytesAvailable() > kMaxBody) finish(kVersionError);
  });
  connect(reply_, &QNetworkReply::finished, this, &VersionRequest::replyFinished);
  timer_->start(timeoutMs);
}

void VersionRequest::replyFinished() {
  const QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  if (!Transferred(reply_->error()) || reason != QLatin1String("OK")) {
    finish(kVersionError);
    return;
  }
  finish(QString::fromUtf8(reply_->readAll()));
}

void VersionRequest::finish(const QString& result) {
  if (done_) return;
  done_ = true;
  result_ = result;
  timer_->stop();
  if (reply_ != nullptr) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
  }
  // From the event loop, so a question asked on it never runs inside the
  // network code's own handlers.
  QMetaObject::invokeMethod(this, [this] { emit finished(result_); }, Qt::QueuedConnection);
}

bool OffersUpgrade(const QString& reply) {
  return reply != kVersionError && reply != ToQString(kVersion);
}

VersionRequest* StartUpdateCheck(QWidget* window, const config::Addresses& addresses, Prompts& prompts,
                                 platform::Shell& shell) {
  if (addresses.versionUrl.empty()) return nullptr;
  const QUrl endpoint(ToQString(addresses.versionUrl), QUrl::StrictMode);
  std::string site = addresses.webSite;
  if (site.empty() && endpoint.isValid()) {
    site = endpoint.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
               .toString(QUrl::FullyEncoded)
               .toStdString() +
           "/";
  }
  auto* request = new VersionRequest(window);
  request->setObjectName(QStringLiteral("VersionRequest"));
  QObject::connect(request, &VersionRequest::finished, window, [window, &prompts, &shell, site](const QString& reply) {
    if (!OffersUpgrade(reply)) return;
    if (prompts.ask(window, texts::kQuestionCaption, kNewVersionQuestion) == Answer::Yes &&
        config::IsWebAddress(site)) {
      shell.open(site);
    }
  });
  // From the event loop's first turn: setting up the network costs the
  // window nothing before it is shown.
  QTimer::singleShot(0, request, [request, endpoint] { request->start(endpoint); });
  return request;
}

}  // namespace quenvale::ui
