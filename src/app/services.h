#pragma once
// What the viewer needs from the world outside the process, handed to it at
// construction: the real program passes Qt and the operating system, tests
// pass scripted fakes.

#include <QString>
#include <memory>

#include "app/settings.h"
#include "markup/fonts.h"
#include "notices/default_app.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/timer_queue.h"

namespace lumbrel {

class EngineLauncher;
class Printing;

struct ViewerServices {
    Dialogs* dialogs = nullptr;
    TimerQueue* timers = nullptr;
    Browser* browser = nullptr;
    const Clock* clock = nullptr;
    const FontRegistry* fonts = nullptr;  // the families notes may use
    DefaultApp* default_app = nullptr;    // is the program the default PDF app
    Printing* printing = nullptr;         // the system's print dialog and printers
    // Starts the engine processes that open, draw and search documents.
    std::shared_ptr<const EngineLauncher> engine;
    SettingsPaths settings_paths;
    QString home;       // the user's home folder: "~", the Desktop
    QString asset_dir;  // the folder the program reads its own files from
    QString website_url;
    QString update_page_url;
};

}  // namespace lumbrel
