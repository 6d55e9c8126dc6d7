// What the user is told when the marks could not all go into a copy. Kept
// apart from composing itself, which the window never runs: it shows these.
#include <QStringList>

#include "output/composer.h"

namespace lumbrel {

namespace {

const char* done_text(OutputAction action) {
    switch (action) {
        case OutputAction::Save:
            return "saved";
        case OutputAction::Move:
            return "moved";
        case OutputAction::Print:
            return "printed";
    }
    return "saved";
}

}  // namespace

QString unmarked_pages_warning(OutputAction action, const std::vector<int>& pages) {
    QStringList numbers;
    for (int page : pages) numbers << QString::number(page + 1);
    QString which;
    if (numbers.size() == 1) {
        which = QStringLiteral("page %1").arg(numbers.front());
    } else {
        const QString last = numbers.takeLast();
        which = QStringLiteral("pages %1 and %2").arg(numbers.join(QStringLiteral(", ")), last);
    }
    return QStringLiteral(
               "Your mark-ups on %1 could not be drawn there: the page is too small or "
               "too long to draw on. The PDF was %2 without them; every other page "
               "has its mark-ups.")
        .arg(which, QLatin1String(done_text(action)));
}

QString compose_warning(OutputAction action, const QString& error) {
    return QStringLiteral(
               "Could not add your mark-ups to the PDF, so it was %1 without them.\n\n%2")
        .arg(QLatin1String(done_text(action)), error);
}

}  // namespace lumbrel
