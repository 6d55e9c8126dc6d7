#include "notices/update_scan.h"

#include "app/constants.h"

namespace lumbrel {

namespace {

bool is_quote(QChar c) {
    return c == u'"' || c == u'\'';
}

// Consumes `text` at `at` when it stands there exactly.
bool take_text(QStringView page, qsizetype& at, QStringView text) {
    if (page.size() - at < text.size() || page.mid(at, text.size()) != text) return false;
    at += text.size();
    return true;
}

bool take_quote(QStringView page, qsizetype& at) {
    if (at >= page.size() || !is_quote(page[at])) return false;
    ++at;
    return true;
}

// The unstripped value of a marker that starts exactly at `at`, or a null
// view. Every loop below stops at a character that a later marker cannot
// start with (a non-space, a quote), so the scans of all the candidates of
// one page together stay linear in its length.
QStringView marker_value_at(QStringView page, qsizetype at) {
    static const QString marker_name = QString::fromLatin1(UPDATE_MARKER_NAME);
    if (!take_text(page, at, u"name=") || !take_quote(page, at) ||
        !take_text(page, at, marker_name) || !take_quote(page, at)) {
        return {};
    }
    const qsizetype spaces_start = at;
    while (at < page.size() && page[at].isSpace()) ++at;
    if (at == spaces_start) return {};
    if (!take_text(page, at, u"content=") || !take_quote(page, at)) return {};
    const qsizetype value_start = at;
    while (at < page.size() && !is_quote(page[at])) ++at;
    if (at == value_start || at == page.size()) return {};  // empty, or no closing quote
    return page.mid(value_start, at - value_start);
}

}  // namespace

QString update_user_agent() {
    return QStringLiteral("CorvantleLumbrel/") + QString::fromLatin1(RELEASE_TAG);
}

QString find_release_tag(QStringView page) {
    const QStringView start = u"name=";
    for (qsizetype at = page.indexOf(start); at >= 0; at = page.indexOf(start, at + 1)) {
        const QStringView value = marker_value_at(page, at);
        if (!value.isNull()) return value.trimmed().toString();
    }
    return {};
}

bool should_offer_update(const QString& tag, const QString& skipped_tag) {
    return !tag.isEmpty() && tag != QString::fromLatin1(RELEASE_TAG) && tag != skipped_tag;
}

}  // namespace lumbrel
