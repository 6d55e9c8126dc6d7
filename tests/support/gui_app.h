#pragma once
// QtPdf needs a GUI application object; unit tests make one, once, on the
// offscreen platform.

#include <QCoreApplication>
#include <QGuiApplication>

namespace lumbrel::test_support {

inline void ensure_gui_app() {
    static int argc = 1;
    static char arg0[] = "lumbrel_unit_tests";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = [] {
        if (QCoreApplication::instance()) return static_cast<QGuiApplication*>(nullptr);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

}  // namespace lumbrel::test_support
