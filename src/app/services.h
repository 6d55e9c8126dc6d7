#pragma once
// What the viewer needs from the world outside the process, handed to it at
// construction: the real program passes Qt and the operating system, tests
// pass scripted fakes.

#include <QString>

#include "app/settings.h"
#include "markup/fonts.h"
#include "notices/default_app.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_starter.h"
#include "platform/timer_queue.h"

namespace lumbrel {

class Printing;

struct ViewerServices {
    Dialogs* dialogs = nullptr;
    TimerQueue* timers = nullptr;
    Browser* browser = nullptr;
    const Clock* clock = nullptr;
    const FontRegistry* fonts = nullptr;  // the families notes may use
    DefaultApp* default_app = nullptr;    // is the program the default PDF app
    Printing* printing = nullptr;         // the system's print dialog and printers
    // Starts a fresh copy of the program on a file that the engine, stuck
    // drawing a page, would keep waiting; none: the file waits.
    ProgramStarter* starter = nullptr;
    SettingsPaths settings_paths;
    QString home;       // the user's home folder: "~", the Desktop
    QString asset_dir;  // the folder the program reads its own files from
    QString website_url;
    QString update_page_url;
};

}  // namespace lumbrel
