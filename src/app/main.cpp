// Corvantle Lumbrel: opens the PDF named on the command line, or offers the
// open dialog, and runs until the main window closes.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "app/asset_location.h"
#include "app/command_line.h"
#include "app/constants.h"
#include "app/engine_options.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "engine/engine_launcher.h"
#include "platform/dpi.h"
#include "platform/font_warm_up.h"
#include "platform/qt_services.h"
#include "platform/shared_memory.h"
#include "printing/printing.h"
#include "printing/process_print_engine.h"
#include "view/document_opening.h"
#include "view/open_rules.h"

namespace {

// Prints the reply; its exit code, if the program ends here.
std::optional<int> answer(const lumbrel::CommandReply& reply) {
    std::fputs(reply.out.toLocal8Bit().constData(), stdout);
    std::fputs(reply.err.toLocal8Bit().constData(), stderr);
    return reply.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumbrel;
    // --help and --version answer before anything else, without a display.
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine early = parse_command_line(raw);
    if (early.action == CommandAction::show_help || early.action == CommandAction::show_version) {
        return *answer(reply_to(early));
    }

    // The named file starts opening at once, its engine process starting
    // with it, while the window is being built.
    const SettingsRecord record = load_settings(settings_paths_from_env());
    auto engine = std::make_shared<EngineLauncher>(with_engine_options(
        default_engine_settings(running_program_folder(argc > 0 ? argv[0] : nullptr)), record));
    ExpectedView view;
    view.width = expected_view_width(record, QString::fromLatin1(DEFAULT_GEOMETRY));
    engine->expect_view(view);
    std::shared_ptr<DocumentOpening> started;
    if (early.action == CommandAction::open_window && early.path && !early.path->isEmpty()) {
        engine->start_spare();
        started = DocumentOpening::start(expand_tilde(*early.path, QDir::homePath()), engine);
    }
    start_loading_fonts();
    // Drawing memory of earlier runs that were ended or crashed.
    remove_abandoned_shared_memory();

    // The Windows font families a note may use, checked once.
    FontRegistry fonts;
    register_windows_fonts(fonts);
    register_fallback_fonts(fonts);

    make_process_dpi_aware();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(APP_NAME));
    // Read again once Qt has taken out its own options (-platform, -style and
    // the like).
    const CommandLine line = parse_command_line(QCoreApplication::arguments().mid(1));
    if (const std::optional<int> code = answer(reply_to(line))) {
        return *code;
    }

    QtDialogs dialogs;
    QtTimerQueue timers;
    DesktopBrowser browser;
    std::unique_ptr<DefaultApp> default_app = make_system_default_app();
    const ProcessPrintEngine print_engine(engine);
    std::unique_ptr<Printing> printing = make_system_printing(print_engine);
    SystemClock clock;
    ViewerServices services;
    services.dialogs = &dialogs;
    services.timers = &timers;
    services.browser = &browser;
    services.default_app = default_app.get();
    services.clock = &clock;
    services.fonts = &fonts;
    services.printing = printing.get();
    services.engine = engine;
    services.settings_paths = settings_paths_from_env();
    services.home = QDir::homePath();
    services.asset_dir = find_asset_dir(QCoreApplication::applicationDirPath());
    services.website_url = QString::fromLatin1(WEBSITE_URL);
    services.update_page_url = QString::fromLatin1(UPDATE_PAGE_URL);

    // Declared in this order so that the viewer goes first: it takes the
    // window's parts, which call into it, with it, and the window, which it
    // calls into, goes last.
    MainWindow window;
    PdfViewer viewer(&window, services, line.path, std::move(started));
    window.show();
    viewer.take_finished_opening();
    const int code = app.exec();
    // Closing the window ends the program even while a print job runs: the
    // work is cut off here rather than waited for, or left racing the
    // program's own exit. Every file the program writes is complete on disk
    // before its write returns. The engine processes end as their
    // documents go.
    if (viewer.printing()) std::_Exit(code);
    return code;
}
