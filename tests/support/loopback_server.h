#pragma once
// A web server on 127.0.0.1 that a test starts itself, plain HTTP or HTTPS
// with a certificate made on the spot, and small makers of the answers it
// gives. Nothing here reaches beyond the loopback address.

#include <QByteArray>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

namespace lumbrel::testing {

// It reads each request's head and answers with `answer`, then closes the
// connection; with `hold` set it keeps the request waiting until release()
// (and never answers if not released). An empty answer is never sent.
class LoopbackServer : public QTcpServer {
  public:
    QByteArray answer;
    bool hold = false;
    std::optional<QSslConfiguration> tls;  // HTTPS when set

    int connections = 0;
    std::vector<QByteArray> request_heads;

    LoopbackServer() { listen(QHostAddress::LocalHost); }

    QString url(const QString& scheme = QStringLiteral("http")) const {
        return QStringLiteral("%1://127.0.0.1:%2/corvantle-tools/lumbrel")
            .arg(scheme)
            .arg(serverPort());
    }

    void release() {
        hold = false;
        for (const QPointer<QTcpSocket>& socket : waiting_) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) respond(socket);
        }
        waiting_.clear();
    }

  protected:
    void incomingConnection(qintptr descriptor) override {
        ++connections;
        QTcpSocket* socket = nullptr;
        if (tls) {
            auto* secure = new QSslSocket(this);
            secure->setSocketDescriptor(descriptor);
            secure->setSslConfiguration(*tls);
            secure->startServerEncryption();
            socket = secure;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0) return;
            request_heads.push_back(received->left(end));
            received->clear();
            if (hold) {
                waiting_.push_back(socket);
            } else {
                respond(socket);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

  private:
    void respond(QTcpSocket* socket) {
        if (answer.isEmpty()) return;  // a server that never answers
        socket->write(answer);
        socket->disconnectFromHost();
    }

    std::vector<QPointer<QTcpSocket>> waiting_;
};

inline QByteArray http_answer(const QByteArray& status, const QByteArray& body,
                              const QByteArray& content_type = "text/html; charset=utf-8") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + content_type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// An update page whose version marker names `tag`.
inline QByteArray page_naming(const QByteArray& tag) {
    const QByteArray head = "<!doctype html><html><head><title>Corvantle Lumbrel</title>\n";
    const QByteArray meta = "<meta name=\"crv-lumbrel-version\" content=\"" + tag + "\">\n";
    return head + meta + "</head><body>Download</body></html>\n";
}

// A header's value in a request head, by case-insensitive name.
inline QByteArray header_value(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

// A certificate for 127.0.0.1 signed by itself, made with the openssl
// program, and its private key.
struct SelfSigned {
    QSslCertificate certificate;
    QSslKey key;
    QString problem;  // empty when both were made

    // A server configuration presenting them.
    QSslConfiguration server_configuration() const {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        return tls;
    }
};

inline SelfSigned make_self_signed() {
    SelfSigned made;
    QTemporaryDir dir;
    const QString key_path = dir.filePath(QStringLiteral("key.pem"));
    const QString cert_path = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-keyout"), key_path, QStringLiteral("-out"),
                   cert_path});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        made.problem = QString::fromLocal8Bit(openssl.readAllStandardError());
        if (made.problem.isEmpty()) made.problem = QStringLiteral("openssl did not run");
        return made;
    }
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert_path);
    QFile key_file(key_path);
    if (certs.size() != 1 || !key_file.open(QIODevice::ReadOnly)) {
        made.problem = QStringLiteral("openssl made no certificate");
        return made;
    }
    made.certificate = certs.front();
    made.key = QSslKey(&key_file, QSsl::Rsa);
    if (made.key.isNull()) made.problem = QStringLiteral("openssl made no usable key");
    return made;
}

}  // namespace lumbrel::testing
