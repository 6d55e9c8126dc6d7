// The update check against web servers on 127.0.0.1 that the tests start
// themselves (plain HTTP and HTTPS with a certificate made on the spot).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "app/constants.h"
#include "loopback_server.h"
#include "notices/update_fetch.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

constexpr int WAIT_MS = 20000;  // only an upper bound for QTRY_*: nothing waits this long

struct Outcome {
    bool arrived = false;
    int calls = 0;
    std::optional<QString> tag;
};

// Returns a callback that holds outcome by reference, so the Outcome must outlive the delivery;
// each test keeps it on its stack until its QTRY wait has seen arrived, and counts calls so that a
// second delivery would show.
UpdateCallback record_into(Outcome& outcome) {
    return [&outcome](const std::optional<QString>& tag) {
        outcome.arrived = true;
        ++outcome.calls;
        outcome.tag = tag;
    };
}

}  // namespace

using MaybeTag = std::optional<QString>;
// Registers std::optional<QString> with Qt's meta-type system, which QTest::addColumn and QFETCH
// need to carry it through data rows.
Q_DECLARE_METATYPE(MaybeTag)

class UpdateFetchTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest runs initTestCase once, before every other slot, so the proxy setting holds for every
    // fetch below.
    void initTestCase() {
        // Whatever proxy the machine has, the tests talk to 127.0.0.1 only.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Checks update_request alone, with no network: the URL passes through unchanged, the
    // User-Agent names the release, and the transfer timeout is 6000 ms when none is given and the
    // second argument (250 here) when it is.
    void the_request_names_this_release_and_bounds_each_wait() {
        const QNetworkRequest request = update_request(QStringLiteral("https://example.invalid/p"));
        QCOMPARE(request.url(), QUrl(QStringLiteral("https://example.invalid/p")));
        QCOMPARE(request.header(QNetworkRequest::UserAgentHeader).toString(),
                 QStringLiteral("CorvantleLumbrel/v.Crv080820263"));
        QCOMPARE(request.transferTimeout(), 6000);
        QCOMPARE(update_request(QStringLiteral("https://example.invalid/p"), 250).transferTimeout(),
                 250);
    }

    // request_heads gets one entry per request head the server read, so a size of one shows the
    // fetch sent a single GET; the head is then matched from its first byte, so method, path and
    // HTTP version must all agree.
    void the_server_sees_one_get_with_the_user_agent() {
        LoopbackServer server;
        server.answer = http_answer("200 OK", page_naming("v.Crv090920261"));
        QObject window;
        Outcome outcome;
        fetch_update_tag(server.url(), &window, record_into(outcome));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.arrived, WAIT_MS);
        QCOMPARE(outcome.tag, MaybeTag(QStringLiteral("v.Crv090920261")));
        QCOMPARE(server.request_heads.size(), size_t(1));
        const QByteArray head = server.request_heads.front();
        QVERIFY2(head.startsWith("GET /corvantle-tools/lumbrel HTTP/1.1\r\n"), head.constData());
        QCOMPARE(header_value(head, "User-Agent"), QByteArray("CorvantleLumbrel/v.Crv080820263"));
        QCOMPARE(outcome.calls, 1);
    }

    // Each row pairs the exact bytes the server sends with the tag the callback must report; an
    // empty MaybeTag means the callback must get nullopt.
    void what_the_page_brings_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<MaybeTag>("tag");
        const QString release = QString::fromLatin1(RELEASE_TAG);
        QTest::newRow("a newer tag") << http_answer("200 OK", page_naming("v.Crv090920261"))
                                     << MaybeTag(QStringLiteral("v.Crv090920261"));
        QTest::newRow("an older tag, spaces stripped")
            << http_answer("200 OK", page_naming("  v.Crv010120250 "))
            << MaybeTag(QStringLiteral("v.Crv010120250"));
        // The fetch reports the page's tag; whether it is news is decided by
        // should_offer_update on the window's thread.
        QTest::newRow("this release")
            << http_answer("200 OK", page_naming(RELEASE_TAG)) << MaybeTag(release);
        // Only the first marker in the body counts, so "v.two" is never seen.
        QTest::newRow("the first of two markers")
            << http_answer("200 OK", page_naming("v.one") + page_naming("v.two"))
            << MaybeTag(QStringLiteral("v.one"));
        QTest::newRow("no marker")
            << http_answer("200 OK",
                           "<html><head><meta name=\"generator\" content=\"x\"></head></html>")
            << MaybeTag();
        QTest::newRow("a marker with an all-space value")
            << http_answer("200 OK", page_naming("   ")) << MaybeTag();
        QTest::newRow("an empty page") << http_answer("200 OK", QByteArray()) << MaybeTag();
        // The status decides before the body does: this 404, the 500 and the 302 below all give
        // nothing, even where the body carries a valid marker.
        QTest::newRow("404, although the body has a marker")
            << http_answer("404 Not Found", page_naming("v.Crv090920261")) << MaybeTag();
        QTest::newRow("500") << http_answer("500 Internal Server Error", "oops") << MaybeTag();
        QTest::newRow("a redirect that leads nowhere")
            << http_answer("302 Found", page_naming("v.Crv090920261")) << MaybeTag();
        // Invalid UTF-8 is replaced, and the declared Latin-1 is not consulted.
        QTest::newRow("bytes that are not UTF-8")
            << http_answer("200 OK", page_naming(QByteArray("v.Crv\xff") + "2\xe9"),
                           "text/html; charset=iso-8859-1")
            << MaybeTag(QStringLiteral("v.Crv") + QChar(0xFFFD) + QStringLiteral("2") +
                        QChar(0xFFFD));
        // Content-Length promises 5000 bytes but far fewer follow before the connection closes, so
        // the reply ends short and its partial body, marker included, gives nothing.
        QTest::newRow("a body cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
                          page_naming("v.Crv090920261"))
            << MaybeTag();
        // Even bytes that are no HTTP reply at all must end in exactly one callback, with nothing.
        QTest::newRow("not HTTP at all") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << MaybeTag();
    }
    // Every row goes through the same path: the server's answer, one asynchronous delivery, one
    // call. The connection count is only required to be at least one, so it holds however many
    // connections the client opens.
    void what_the_page_brings() {
        QFETCH(QByteArray, answer);
        QFETCH(MaybeTag, tag);
        LoopbackServer server;
        server.answer = answer;
        QObject window;
        Outcome outcome;
        fetch_update_tag(server.url(), &window, record_into(outcome));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.arrived, WAIT_MS);
        QCOMPARE(outcome.tag, tag);
        QCOMPARE(outcome.calls, 1);
        QVERIFY(server.connections >= 1);
    }

    // The fourth argument sets the fetch's own timeout to 300 ms; the QTRY bound is far longer, so
    // it is that timeout, not the test, that ends the wait with nothing.
    void a_server_that_never_answers_gives_nothing_after_the_time_out() {
        LoopbackServer server;  // reads the request, never answers
        QObject window;
        Outcome outcome;
        fetch_update_tag(server.url(), &window, record_into(outcome), 300);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.arrived, WAIT_MS);
        QCOMPARE(outcome.tag, MaybeTag());
        QCOMPARE(server.request_heads.size(), size_t(1));
    }

    // The port comes from a server destroyed at the end of the inner block, so by the time the
    // fetch runs nothing listens there and the connection is refused.
    void nobody_listening_gives_nothing_and_never_on_the_spot() {
        quint16 closed_port = 0;
        {
            LoopbackServer gone;
            closed_port = gone.serverPort();
        }
        QObject window;
        Outcome outcome;
        fetch_update_tag(
            QStringLiteral("http://127.0.0.1:%1/corvantle-tools/lumbrel").arg(closed_port), &window,
            record_into(outcome));
        // Even an immediate failure is delivered later, by the event loop.
        QVERIFY(!outcome.arrived);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.arrived, WAIT_MS);
        QCOMPARE(outcome.tag, MaybeTag());
    }

    // A file URL to a page with a valid marker, text that is no address, and an empty string each
    // give nothing, and each is delivered later, never inside the call; every round uses a fresh
    // window and outcome.
    void only_web_addresses_count() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lumbrel.html"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page_naming("v.Crv090920261"));
        file.close();
        for (const QString& url :
             {QUrl::fromLocalFile(path).toString(), QStringLiteral("not an address"), QString()}) {
            QObject window;
            Outcome outcome;
            fetch_update_tag(url, &window, record_into(outcome));
            QVERIFY(!outcome.arrived);
            QTRY_VERIFY_WITH_TIMEOUT(outcome.arrived, WAIT_MS);
            QVERIFY2(!outcome.tag, qPrintable(url));
        }
    }

    // hold keeps the request unanswered until release(), so the window is destroyed while its
    // fetch is still in flight.
    void a_result_for_a_destroyed_receiver_is_dropped() {
        LoopbackServer server;
        server.answer = http_answer("200 OK", page_naming("v.Crv090920261"));
        server.hold = true;
        auto window = std::make_unique<QObject>();
        Outcome dropped;
        fetch_update_tag(server.url(), window.get(), record_into(dropped));
        // The request is at the server when the window goes.
        QTRY_COMPARE_WITH_TIMEOUT(server.request_heads.size(), size_t(1), WAIT_MS);
        window.reset();
        server.release();
        // A second fetch, started after and answered after, comes back; the
        // first would have come back before it.
        server.hold = false;
        // The second fetch starts only after the release, so the first reply reaches the client
        // before it. Once delivered arrives and processEvents flushes anything still queued, a
        // callback for the dead window would already have run.
        QObject other_window;
        Outcome delivered;
        fetch_update_tag(server.url(), &other_window, record_into(delivered));
        QTRY_VERIFY_WITH_TIMEOUT(delivered.arrived, WAIT_MS);
        QCoreApplication::processEvents();
        QCOMPARE(delivered.tag, MaybeTag(QStringLiteral("v.Crv090920261")));
        QVERIFY(!dropped.arrived);
    }

    // The callback deletes its own receiver during delivery; the QPointer turns null on deletion,
    // and after a further processEvents the count must still be one, so deleting the receiver
    // causes no second call.
    void a_callback_may_destroy_its_receiver() {
        LoopbackServer server;
        server.answer = http_answer("200 OK", page_naming("v.Crv090920261"));
        auto* window = new QObject;
        QPointer<QObject> watch = window;
        Outcome outcome;
        fetch_update_tag(server.url(), window, [&](const std::optional<QString>& tag) {
            record_into(outcome)(tag);
            delete window;
        });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.arrived, WAIT_MS);
        QVERIFY(!watch);
        QCoreApplication::processEvents();
        QCOMPARE(outcome.calls, 1);
    }

    // The first fetch uses the default configuration, which does not trust the certificate made on
    // the spot, so the handshake fails before any HTTP request is sent. The second adds that
    // certificate as a CA to the process-wide default, which is restored once the wait is over.
    void https_with_an_untrusted_certificate_gives_nothing() {
        QVERIFY(QSslSocket::supportsSsl());
        const SelfSigned made = make_self_signed();
        QVERIFY2(made.problem.isEmpty(), qPrintable(made.problem));
        const QList<QSslCertificate> certs = {made.certificate};

        LoopbackServer server;
        server.tls = made.server_configuration();
        server.answer = http_answer("200 OK", page_naming("v.Crv090920261"));

        QObject window;
        Outcome refused;
        fetch_update_tag(server.url(QStringLiteral("https")), &window, record_into(refused));
        QTRY_VERIFY_WITH_TIMEOUT(refused.arrived, WAIT_MS);
        QCOMPARE(refused.tag, MaybeTag());
        QVERIFY(server.connections >= 1);       // the handshake was tried...
        QVERIFY(server.request_heads.empty());  // ...and the page never asked for

        // The same server is fine for a client that trusts its certificate:
        // the check failed on the certificate and nothing else.
        const QSslConfiguration usual = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = usual;
        trusting.addCaCertificate(certs.front());
        QSslConfiguration::setDefaultConfiguration(trusting);
        Outcome trusted;
        fetch_update_tag(server.url(QStringLiteral("https")), &window, record_into(trusted));
        QTRY_VERIFY_WITH_TIMEOUT(trusted.arrived, WAIT_MS);
        QSslConfiguration::setDefaultConfiguration(usual);
        QCOMPARE(trusted.tag, MaybeTag(QStringLiteral("v.Crv090920261")));
        // at(0) is the trusted fetch's head, since the refused fetch never sent one.
        QCOMPARE(header_value(server.request_heads.at(0), "User-Agent"),
                 QByteArray("CorvantleLumbrel/v.Crv080820263"));
    }
};

// A QCoreApplication is enough, since no widgets are shown; the inner scope destroys the test
// object before the application, and qExec's failure count becomes the exit status, so zero means
// every test passed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        UpdateFetchTest fetch;
        failures += QTest::qExec(&fetch, argc, argv);
    }
    return failures;
}

#include "update_check_test.moc"
