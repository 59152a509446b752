#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include "config/Settings.h"
#include "ui/Tr.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QWidget;

namespace quenvale::platform {
class Shell;
}

namespace quenvale::ui {

class Prompts;

inline const QString kVersionError = QStringLiteral("Error");
inline constexpr Tr kNewVersionQuestion = TrText("UpdateCheck", "Đã có phiên bản mới, bạn có muốn nâng cấp ?");

// The version request: one plain GET of the endpoint. The result is the
// whole body when the reason phrase is exactly "OK", and "Error" for
// anything else, the time-out included. Nothing blocks: `finished` comes
// once, from the event loop, never from inside start().
class VersionRequest final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimeoutMs = 5000;
  // A version number is a few bytes; a longer body is no answer.
  static constexpr qint64 kMaxBody = 64 * 1024;
  static constexpr int kMaxRedirects = 10;

  explicit VersionRequest(QObject* parent = nullptr);
  ~VersionRequest() override;

  void start(const QUrl& endpoint, int timeoutMs = kTimeoutMs);
  bool isDone() const noexcept { return done_; }
  const QString& result() const noexcept { return result_; }

 signals:
  void finished(const QString& result);

 private:
  void replyFinished();
  void finish(const QString& result);

  QNetworkAccessManager* network_ = nullptr;
  QNetworkReply* reply_ = nullptr;
  QTimer* timer_;
  bool done_ = false;
  QString result_;
};

// A reply that asks the upgrade question: anything but "Error" and the
// program's own version text, compared whole and case-sensitive (so a
// trailing line break counts as a different version).
bool OffersUpgrade(const QString& reply);

// The check at start-up. Without a version endpoint nothing happens (and
// nullptr comes back). Otherwise the request starts and the question, if
// the answer calls for it, comes when the answer does; Yes opens the web
// site, or the root page of the endpoint's host when no site is set.
VersionRequest* StartUpdateCheck(QWidget* window, const config::Addresses& addresses, Prompts& prompts,
                                 platform::Shell& shell);

}  // namespace quenvale::ui
