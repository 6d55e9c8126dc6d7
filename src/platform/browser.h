#pragma once
// Opening an address in the user's web browser.

#include <QString>

namespace lumbrel {

class Browser {
  public:
    virtual ~Browser() = default;
    // True when a browser took the address; otherwise false with the reason.
    virtual bool open_url(const QString& url, QString* reason) = 0;
};

}  // namespace lumbrel
