#pragma once
// The wall clock, behind an interface so that tests can fix the date.

#include <QDateTime>

namespace lumbrel {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
  public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

}  // namespace lumbrel
