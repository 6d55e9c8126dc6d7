// Files made to exhaust whoever reads them, opened as the user opens them:
// each shows its page within seconds, its engine process stays under the
// memory cap, and the window's thread never stalls on it.
#include <QFile>
#include <QTest>
#include <QTimer>

#include "app/pdfviewer.h"
#include "engine/engine_document.h"
#include "pdf_fixtures.h"
#include "sanitized_slowdown.h"
#include "view/document_links.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;
using fixtures::OutlineLoop;
using fixtures::SharedStringUse;

namespace {

constexpr quint64 TEST_CAP_BYTES = 1024ull * 1024 * 1024;

// The most memory the process `id` has held, in bytes; 0 when unknown.
quint64 peak_memory(std::int64_t id) {
    QFile status(QStringLiteral("/proc/%1/status").arg(id));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:")) continue;
        return line.mid(6).trimmed().split(' ').first().toULongLong() * 1024;
    }
    return 0;
}

}  // namespace

class HostileFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void each_opens_within_seconds_under_the_cap() {
        const struct {
            const char* name;
            std::function<QByteArray()> make;
            bool some_links_read;  // links or outline come, cut short or not
        } cases[] = {
            {"outline item that is its own next",
             [] { return fixtures::looping_outline(OutlineLoop::NextIsItself); }, true},
            {"two outline items that are each other's next",
             [] { return fixtures::looping_outline(OutlineLoop::TwoSiblings); }, true},
            {"outline item that is its own parent",
             [] { return fixtures::looping_outline(OutlineLoop::ParentIsItself); }, true},
            {"a 1 MB address shared 20,000 times",
             [] {
                 return fixtures::shared_string_pdf(SharedStringUse::LinkAddress, 20000, 1 << 20);
             },
             true},
            {"a 1 MB title shared 20,000 times",
             [] {
                 return fixtures::shared_string_pdf(SharedStringUse::OutlineTitle, 20000, 1 << 20);
             },
             true},
            {"a 1 MB label prefix shared 2,000 times",
             [] {
                 return fixtures::shared_string_pdf(SharedStringUse::LabelPrefix, 2000, 1 << 20);
             },
             true},
            {"200,000 outline items", [] { return fixtures::long_outline(200000); }, true},
#ifndef LUMBREL_SANITIZED
            // Minutes under the sanitizers; the plain build times it.
            {"a million page tree entries", [] { return fixtures::repeated_kids(1000000); }, false},
#endif
        };
        for (const auto& c : cases) {
            ViewerHarness h;
            EngineSettings settings = h.env.engine->settings();
#ifndef LUMBREL_SANITIZED
            settings.memory_cap_bytes = TEST_CAP_BYTES;
#endif
            h.env.engine->set_settings(settings);
            const QString path = h.env.put_file(QStringLiteral("hostile.pdf"), c.make());
            // The window's thread: a 10 ms timer's worst lateness from the
            // opening until the first page, the links and the outline are in.
            h.window = std::make_unique<MainWindow>();
            h.window->resize(900, 700);
            h.viewer = std::make_unique<PdfViewer>(h.window.get(), h.env.services, path);
            h.window->show();
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0;
            qint64 worst = 0;
            QTimer tick;
            tick.setInterval(10);
            connect(&tick, &QTimer::timeout, [&] {
                worst = std::max(worst, clock.elapsed() - last - 10);
                last = clock.elapsed();
            });
            tick.start();
            auto settled = [&] {
                PdfViewer& v = *h.viewer;
                return !v.opening() && v.session() && v.parts().view->render_idle() &&
                       (v.session()->links().ready() || v.session()->links().failed() ||
                        !v.session()->links().outline().empty() ||
                        v.session()->links().cut_short() || !c.some_links_read);
            };
            while (!settled() && clock.elapsed() < 30000 * SANITIZED_SLOWDOWN) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
            tick.stop();
            PdfViewer& v = *h.viewer;
            QVERIFY2(settled(), c.name);
            QVERIFY2(
                clock.elapsed() < 20000 * SANITIZED_SLOWDOWN,
                qPrintable(
                    QStringLiteral("%1: %2 ms").arg(QLatin1String(c.name)).arg(clock.elapsed())));
#ifndef LUMBREL_SANITIZED
            // Under the sanitizers the engine's shadow memory and a busy
            // machine stall every thread alike; the window's own stalls are
            // judged in the plain build.
            QVERIFY2(worst < 150, qPrintable(QStringLiteral("%1: the window stalled %2 ms")
                                                 .arg(QLatin1String(c.name))
                                                 .arg(worst)));
#endif
            QVERIFY2(!v.parts().view->whole_pages().empty(), c.name);  // the first page shows
            QVERIFY2(v.parts().view->failed_pages().empty(), c.name);
            const std::int64_t engine = v.session()->engine()->process_id();
            QVERIFY2(engine > 0, c.name);
            const quint64 peak = peak_memory(engine);
#ifdef LUMBREL_SANITIZED
            const quint64 allowed = 8 * TEST_CAP_BYTES;  // the sanitizer's shadow and quarantine
#else
            const quint64 allowed = TEST_CAP_BYTES;
#endif
            QVERIFY2(peak > 0 && peak < allowed, qPrintable(QStringLiteral("%1: %2 MB")
                                                                .arg(QLatin1String(c.name))
                                                                .arg(peak / (1024 * 1024))));
            qInfo("%s: %lld ms, engine peak %llu MB, longest stall %lld ms", c.name,
                  static_cast<long long>(clock.elapsed()),
                  static_cast<unsigned long long>(peak / (1024 * 1024)),
                  static_cast<long long>(worst));
        }
    }
};

QTEST_MAIN(HostileFilesTest)
#include "hostile_files_test.moc"
