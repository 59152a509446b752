#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace quenvale::ui::testing {

// A tiny HTTP server on 127.0.0.1 and a free port: each request gets the
// same raw answer, or none at all while `silent` holds.
class HttpStub final : public QObject {
 public:
  QByteArray answer;
  bool silent = false;
  std::vector<QByteArray> requests;  // each request's head

  HttpStub() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
      }
    });
  }

  static QByteArray Reply(const QByteArray& statusLine, const QByteArray& body, const QByteArray& headers = {}) {
    return statusLine + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers +
           "Connection: close\r\n\r\n" + body;
  }

  quint16 port() const { return server_.serverPort(); }
  QString url(const QString& path = QStringLiteral("/version.php")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  // Stops listening: a later connection is refused.
  void close() { server_.close(); }

 private:
  void read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    requests.push_back(buffer.left(end));
    buffer.clear();
    if (silent) return;
    socket->write(answer);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace quenvale::ui::testing
