#include "view/go_to_page.h"

namespace lumbrel {

std::optional<int> page_named(const QString& typed, int count,
                              const std::function<QString(int)>& label_of) {
    const QString text = typed.trimmed();
    if (text.isEmpty() || count <= 0) return std::nullopt;
    bool is_number = false;
    const qlonglong number = text.toLongLong(&is_number);
    if (is_number && number >= 1 && number <= count) return static_cast<int>(number - 1);
    for (int page = 0; page < count; ++page)
        if (label_of && label_of(page).compare(text, Qt::CaseInsensitive) == 0) return page;
    return std::nullopt;
}

}  // namespace lumbrel
