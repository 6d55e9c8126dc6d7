// The stored window geometry is in the window system's pixels. This runs
// twice: at 100 % and with QT_SCALE_FACTOR=1.5, where Qt's pixels are two
// thirds of the screen's.
#include <QTest>
#include <cmath>

#include "app/settings.h"
#include "viewer_harness.h"

using namespace lumbrel;
using namespace lumbrel::testing;

namespace {

SettingsRecord read_record(TestEnv& env) {
    return load_settings(env.services.settings_paths);
}

void store_geometry(TestEnv& env, const QString& geometry) {
    SettingsRecord record = SettingsRecord::object();
    if (!geometry.isNull()) record["geometry"] = geometry.toStdString();
    QVERIFY(save_settings(env.services.settings_paths, record));
}

QString stored_geometry(TestEnv& env) {
    return QString::fromStdString(read_record(env).value("geometry", ""));
}

int screen_pixels(int scaled, double scale) {
    return static_cast<int>(std::lround(scaled * scale));
}

}  // namespace

class WindowGeometryTest : public QObject {
    Q_OBJECT
  private slots:
    void the_scale_in_force() {
        const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
        ViewerHarness h;
        h.start();
        QCOMPARE(h.window->devicePixelRatio(), factor.isEmpty() ? 1.0 : factor.toDouble());
    }

    // A stored geometry opens a window of that many screen pixels, and a
    // window closed as it opened writes back the very same text.
    void a_stored_geometry_comes_back_the_same_size_on_the_screen_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");  // when closed unchanged
        QTest::newRow("absent: 1100 x 850 screen pixels") << QString() << QString();
        QTest::newRow("size and position")
            << QStringLiteral("1100x850+30+40") << QStringLiteral("1100x850+30+40");
        QTest::newRow("sizes no scale divides evenly")
            << QStringLiteral("1001x777+31+41") << QStringLiteral("1001x777+31+41");
    }
    void a_stored_geometry_comes_back_the_same_size_on_the_screen() {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        ViewerHarness h;
        store_geometry(h.env, stored);
        h.start();
        const double scale = h.window->devicePixelRatio();
        // On the screen, as stored (to the pixel that Qt's coarser grid allows).
        const QSize wanted = stored.isNull()
                                 ? QSize(1100, 850)
                                 : QSize(stored.section(u'x', 0, 0).toInt(),
                                         stored.section(u'x', 1).section(u'+', 0, 0).toInt());
        QVERIFY(std::abs(screen_pixels(h.window->width(), scale) - wanted.width()) <= 1);
        QVERIFY(std::abs(screen_pixels(h.window->height(), scale) - wanted.height()) <= 1);
        h.window->close();
        if (written.isNull()) {
            QVERIFY(stored_geometry(h.env).startsWith(QStringLiteral("1100x850+")));
        } else {
            QCOMPARE(stored_geometry(h.env), written);
        }
    }

    // A window the user resized and moved is stored in screen pixels, and
    // the next start shows it at that size again.
    void a_changed_window_is_stored_in_screen_pixels() {
        ViewerHarness h;
        h.start();
        const double scale = h.window->devicePixelRatio();
        h.window->resize(800, 600);
        h.window->move(20, 30);
        QCoreApplication::processEvents();
        h.window->close();
        const QString text = stored_geometry(h.env);
        QCOMPARE(text, QStringLiteral("%1x%2+%3+%4")
                           .arg(screen_pixels(800, scale))
                           .arg(screen_pixels(600, scale))
                           .arg(screen_pixels(h.window->pos().x(), scale))
                           .arg(screen_pixels(h.window->pos().y(), scale)));

        ViewerHarness again;
        store_geometry(again.env, text);
        again.start();
        QCOMPARE(again.window->size(), QSize(800, 600));
        again.window->close();
        QCOMPARE(stored_geometry(again.env), text);
    }
};

QTEST_MAIN(WindowGeometryTest)
#include "window_geometry_test.moc"
