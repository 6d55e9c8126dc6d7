#include "notices/update_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include "notices/update_scan.h"

namespace lumbrel {

namespace {

// What a finished reply tells the check.
std::optional<QString> tag_from_reply(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    // Only HTTP answers carry a status; anything else (a file: address, say)
    // is not the update page.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::nullopt;
    const int code = status.toInt();
    if (code < 200 || code > 299) return std::nullopt;
    const QString tag = find_release_tag(QString::fromUtf8(reply->readAll()));
    if (tag.isEmpty()) return std::nullopt;
    return tag;
}

// One fetch in flight. A child of the receiver, so that destroying the
// receiver destroys the fetch, its network manager and the reply: the
// request is aborted and nothing is delivered. It deletes itself once it
// has delivered.
class UpdateFetch : public QObject {
  public:
    UpdateFetch(QObject* receiver, UpdateCallback on_result)
        : QObject(receiver), on_result_(std::move(on_result)) {}

    void start(const QString& url, int timeout_ms) {
        // The manager is a child, destroyed (and its replies aborted) with us.
        auto* network = new QNetworkAccessManager(this);
        QNetworkReply* reply = network->get(update_request(url, timeout_ms));
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    }

  private:
    void finish(QNetworkReply* reply) {
        const std::optional<QString> tag = tag_from_reply(reply);
        const QPointer<QObject> receiver = parent();
        UpdateCallback on_result = std::move(on_result_);
        // Let go of the receiver before calling back, so that a callback that
        // destroys the receiver does not destroy this object under our feet.
        setParent(nullptr);
        deleteLater();
        if (receiver && on_result) on_result(tag);
    }

    UpdateCallback on_result_;
};

}  // namespace

QNetworkRequest update_request(const QString& url, int timeout_ms) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, update_user_agent());
    // Qt restarts this timer whenever data moves, so it bounds the connection
    // and each wait for data, not the whole transfer.
    request.setTransferTimeout(timeout_ms);
    return request;
}

void fetch_update_tag(const QString& url, QObject* receiver, UpdateCallback on_result,
                      int timeout_ms) {
    if (!receiver) return;
    Q_ASSERT(receiver->thread() == QThread::currentThread());
    auto* fetch = new UpdateFetch(receiver, std::move(on_result));
    fetch->start(url, timeout_ms);
}

}  // namespace lumbrel
