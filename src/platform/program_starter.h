#pragma once
// Starting another copy of this program on a file, on its own: it lives on
// when this one ends.

#include <QString>

namespace lumbrel {

class ProgramStarter {
  public:
    virtual ~ProgramStarter() = default;
    // True when the new copy started, to open the file at `path`.
    virtual bool start_with(const QString& path) = 0;
};

}  // namespace lumbrel
