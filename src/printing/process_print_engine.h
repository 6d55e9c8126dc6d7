#pragma once
// The print interface's engine as the program uses it: every print job
// opens its payload in an engine process of its own, so that a page that
// crashes or hangs the engine ends the job with a reason, never the window
// or the page view's own engine process.

#include <memory>

#include "printing/print_pages.h"

namespace lumbrel {

class EngineLauncher;

class ProcessPrintEngine : public PrintEngine {
  public:
    explicit ProcessPrintEngine(std::shared_ptr<const EngineLauncher> launcher)
        : launcher_(std::move(launcher)) {}
    std::unique_ptr<PrintPages> open(const char* data, std::size_t size,
                                     const std::string& password) const override;
    std::optional<std::string> pages_on_sheets(const char* data, std::size_t size,
                                               const std::string& password, int first, int last,
                                               const SheetPoints& sheet,
                                               const std::string& title) const override;

  private:
    std::shared_ptr<const EngineLauncher> launcher_;
};

}  // namespace lumbrel
