#include <QElapsedTimer>
#include <fstream>

#include "HttpStub.h"
#include "UiFixture.h"
#include "ui/UpdateCheck.h"

namespace quenvale::ui::testing {
namespace {

class UpdateCheckTest : public UiFixture {
 protected:
  // One stub serves every run of a test; its answer and silent flag are set, and its recorded
  // requests read, between runs.
  HttpStub server;

  void SetUp() override {}  // each test writes config.ini first

  // The settings go under a [Settings] section and the form is built only after the file exists,
  // since its update check depends on it; each call overwrites config.ini, so keys from an earlier
  // call are gone, and every entry must end in a newline.
  void start(const std::string& settings) {
    std::ofstream(path(QStringLiteral("config.ini")).toStdString()) << "[Settings]\n" << settings;
    makeForm();
  }
  void startWithEndpoint(const QString& url, const std::string& more = {}) {
    start("VersionURL=" + url.toStdString() + "\n" + more);
  }

  // Looked up by object name; null when the form started no request, as with no VersionURL.
  VersionRequest* request() const { return form->findChild<VersionRequest*>(QStringLiteral("VersionRequest")); }

  // Until the answer has been acted on.
  void waitForAnswer() {
    VersionRequest* r = request();
    ASSERT_NE(r, nullptr);
    // Read before connecting, so a request that already finished does not leave the wait to run
    // into its 10 s limit.
    bool delivered = r->isDone();
    QObject::connect(r, &VersionRequest::finished, r, [&delivered] { delivered = true; });
    ASSERT_TRUE(waitFor([&] { return delivered; }, 10000));
    // One more round of events lets work queued on finished, such as the prompt and the shell
    // open, run before the caller asserts.
    QCoreApplication::processEvents();
  }

  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    for (const std::string& call : desk.transcript()) {
      // rfind from position 0 can only match at the start, so this keeps the calls whose text
      // begins with "ShellOpen".
      if (call.rfind("ShellOpen", 0) == 0) out.push_back(call);
    }
    return out;
  }
};

TEST_F(UpdateCheckTest, TheAnswerDecidesTheQuestion) {
  struct Case {
    QByteArray answer;
    bool asks;
  };
  // Each case is a raw reply and whether the user must be asked; a trailing newline or a leading
  // space already makes the body differ from 2.6.0.2.
  const Case cases[] = {
      {HttpStub::Reply("HTTP/1.1 200 OK", "2.6.0.2"), false},
      {HttpStub::Reply("HTTP/1.1 200 OK", "2.6.0.3"), true},
      {HttpStub::Reply("HTTP/1.1 200 OK", "2.6.0.1"), true},  // any other text, older ones too
      {HttpStub::Reply("HTTP/1.1 200 OK", "2.6.0.2\n"), true},
      {HttpStub::Reply("HTTP/1.1 200 OK", " 2.6.0.2"), true},
      {HttpStub::Reply("HTTP/1.1 404 Not Found", "2.6.0.2"), false},
      {HttpStub::Reply("HTTP/1.1 404 Not Found", "2.6.0.3"), false},
      {HttpStub::Reply("HTTP/1.1 500 Internal Server Error", "2.6.0.3"), false},
      // The reason phrase decides, not the code.
      {HttpStub::Reply("HTTP/1.1 200 Fine", "2.6.0.3"), false},
      {HttpStub::Reply("HTTP/1.1 200 ok", "2.6.0.3"), false},
      // A redirect to itself, for ever.
      {HttpStub::Reply("HTTP/1.1 302 Found", "", "Location: /version.php\r\n"), false},
      // Too long to be a version number.
      {HttpStub::Reply("HTTP/1.1 200 OK", QByteArray(VersionRequest::kMaxBody + 1, '9')), false},
      // Not HTTP at all.
      {"garbage\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    // Prompts persist across iterations, so they are cleared before each new form is built.
    prompts.shown.clear();
    server.answer = c.answer;
    startWithEndpoint(server.url());
    waitForAnswer();
    // Only the first 60 bytes of the reply go into the failure message, so the oversized body
    // stays readable.
    ASSERT_EQ(prompts.count(QStringLiteral("ask")), c.asks ? 1 : 0) << c.answer.left(60).toStdString();
    if (c.asks) {
      EXPECT_EQ(prompts.shown.back().caption, QStringLiteral("Thông báo"));
      EXPECT_EQ(prompts.shown.back().text, QStringLiteral("Đã có phiên bản mới, bạn có muốn nâng cấp ?"));
    }
    // No Yes is scripted here, so even a question must not lead to an open.
    EXPECT_TRUE(opened().empty()) << "No opens nothing";
  }
}

TEST_F(UpdateCheckTest, SendsOnePlainGetOfTheEndpoint) {
  server.answer = HttpStub::Reply("HTTP/1.1 200 OK", "2.6.0.2");
  startWithEndpoint(server.url(QStringLiteral("/version.php?x=1")));
  waitForAnswer();
  // A successful answer takes a single request.
  ASSERT_EQ(server.requests.size(), 1u);
  const QByteArray head = server.requests.front();
  // Path and query are sent as written in VersionURL; headers are checked in lower case so any
  // spelling of the header name is caught.
  EXPECT_TRUE(head.startsWith("GET /version.php?x=1 HTTP/1.1\r\n")) << head.toStdString();
  EXPECT_FALSE(head.toLower().contains("content-length")) << head.toStdString();
  EXPECT_FALSE(head.toLower().contains("cookie")) << head.toStdString();
}

TEST_F(UpdateCheckTest, YesOpensTheWebSiteOrElseTheEndpointsHost) {
  server.answer = HttpStub::Reply("HTTP/1.1 200 OK", "2.6.0.3");
  prompts.answers = {Answer::Yes};
  startWithEndpoint(server.url(), "WebSiteURL=https://quenvale.example/tai-ve\n");
  waitForAnswer();
  // With WebSiteURL set, Yes opens that address, quoted in the shell call.
  EXPECT_EQ(opened(), std::vector<std::string>{"ShellOpen \"https://quenvale.example/tai-ve\""});

  // The transcript is cleared so the second half sees only its own open; the rewritten config.ini
  // no longer has WebSiteURL.
  desk.clearTranscript();
  prompts.answers = {Answer::Yes};
  startWithEndpoint(server.url());
  waitForAnswer();
  // Without it, Yes opens the root "/" of the endpoint's own server.
  EXPECT_EQ(opened(), std::vector<std::string>{"ShellOpen \"" + server.url(QStringLiteral("/")).toStdString() + "\""});
}

TEST_F(UpdateCheckTest, WithoutAnEndpointNothingIsAsked) {
  start("Theme=Windows\n");
  // A missing VersionURL key and an empty value both leave the form without a request object.
  EXPECT_EQ(request(), nullptr);
  start("VersionURL=\n");
  EXPECT_EQ(request(), nullptr);
  // A short wait lets anything queued run before checking that no question came.
  QTest::qWait(50);
  EXPECT_EQ(prompts.count(QStringLiteral("ask")), 0);
}

TEST_F(UpdateCheckTest, NothingListeningCountsAsError) {
  // The address is taken while the port is open; after close() nothing listens there, so the
  // connection is refused.
  const QString url = server.url();
  server.close();
  startWithEndpoint(url);
  waitForAnswer();
  EXPECT_EQ(request()->result(), kVersionError);
  EXPECT_EQ(prompts.count(QStringLiteral("ask")), 0);
}

TEST_F(UpdateCheckTest, ASilentServerNeitherHoldsTheWindowNorAsks) {
  server.silent = true;
  QElapsedTimer shownAfter;
  shownAfter.start();
  startWithEndpoint(server.url());
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // The window must be exposed sooner than the request's time-out, so a silent server never holds
  // up showing the form.
  EXPECT_LT(shownAfter.elapsed(), VersionRequest::kTimeoutMs);
  // Waiting until the stub has seen the request makes the isDone check below meaningful.
  ASSERT_TRUE(waitFor([&] { return !server.requests.empty(); }));
  EXPECT_FALSE(request()->isDone()) << "shown while the request still waits";
  // Closing the program while it waits is quiet.
  form.reset();
  // 20 ms lets any late signal from the destroyed request reach the prompts before they are
  // counted.
  QTest::qWait(20);
  EXPECT_EQ(prompts.count(QStringLiteral("ask")), 0);
}

TEST_F(UpdateCheckTest, TheTimeOutEndsAsError) {
  server.silent = true;
  VersionRequest request;
  QString result;
  int answers = 0;
  QObject::connect(&request, &VersionRequest::finished, [&](const QString& r) {
    result = r;
    ++answers;
  });
  QElapsedTimer elapsed;
  elapsed.start();
  // A 200 ms time-out in place of the default; finished may come no earlier than 190 ms, the 10 ms
  // slack allowing for timer rounding.
  request.start(QUrl(server.url()), 200);
  ASSERT_TRUE(waitFor([&] { return answers > 0; }));
  EXPECT_GE(elapsed.elapsed(), 190);
  EXPECT_EQ(result, kVersionError);
  // A further 50 ms shows that finished is emitted once and not again after the time-out.
  QTest::qWait(50);
  EXPECT_EQ(answers, 1);
}

TEST_F(UpdateCheckTest, AddressesThatAreNoWebAddressEndAsErrorLater) {
  // A non-HTTP scheme, a file address, an address with no host and unparsable text.
  for (const char* address : {"ftp://127.0.0.1/v", "file:///etc/hostname", "http://", "not a url"}) {
    VersionRequest request;
    bool answered = false;
    QObject::connect(&request, &VersionRequest::finished, [&] { answered = true; });
    request.start(QUrl(QString::fromLatin1(address)));
    // finished never comes from inside start(), so the caller's code after start() runs before the
    // error arrives.
    EXPECT_FALSE(answered) << "never from inside start()";
    ASSERT_TRUE(waitFor([&] { return answered; })) << address;
    EXPECT_EQ(request.result(), kVersionError) << address;
  }
}

}  // namespace
}  // namespace quenvale::ui::testing
