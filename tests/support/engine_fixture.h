#pragma once
// The engine process as tests start it: the lumbrel-engine built beside
// them, with the program's own cap and limits unless a test sets others.

#include <QString>
#include <memory>

#include "engine/engine_launcher.h"

namespace lumbrel::testing {

inline EngineSettings test_engine_settings(const QString& fault = QString()) {
    EngineSettings settings = default_engine_settings(QString());
    settings.program = QStringLiteral(LUMBREL_ENGINE_PROGRAM);
    settings.test_fault = fault;
    return settings;
}

inline std::shared_ptr<EngineLauncher> test_engine_launcher(const QString& fault = QString()) {
    return std::make_shared<EngineLauncher>(test_engine_settings(fault));
}

}  // namespace lumbrel::testing
