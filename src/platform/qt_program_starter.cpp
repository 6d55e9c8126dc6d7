#include <QCoreApplication>
#include <QProcess>

#include "platform/qt_services.h"

namespace lumbrel {

bool SystemProgramStarter::start_with(const QString& path) {
    // "--": the path is a file even when it starts with a dash.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--"), path});
}

}  // namespace lumbrel
