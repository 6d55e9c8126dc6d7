#pragma once
// Reading the newest release tag from the update page, and deciding whether
// the update banner offers it. Pure functions: no network, no widgets, no
// state; safe on any thread.

#include <QString>
#include <QStringView>

namespace lumbrel {

// The name the update page gives its version marker.
inline constexpr const char* UPDATE_MARKER_NAME = "crv-lumbrel-version";

// The value of the "User-Agent" header of the update request:
// "CorvantleLumbrel/" followed directly by RELEASE_TAG.
QString update_user_agent();

// The release tag named by the first version marker in `page`, stripped of
// leading and trailing whitespace; empty when the page has none.
//
// A marker is, one directly after another: the text name=, a quote (" or '),
// the exact text crv-lumbrel-version, a quote, one or more whitespace
// characters, the text content=, a quote, one or more characters none of
// which is a quote (the value), a quote. Matching is case-sensitive, the
// quotes need not pair up, and the marker may stand anywhere in the text,
// not only inside a meta element. Where several places qualify, the one
// that starts first counts.
//
// Hand-written rather than a regular expression: it runs in time linear in
// the page's length with constant stack, whatever the server sends.
QString find_release_tag(QStringView page);

// Whether the update banner offers `tag` (a value find_release_tag gave):
// only a tag that is not empty, differs from RELEASE_TAG and differs from
// `skipped_tag` (the settings value "skip_update", empty when absent).
// Plain case-sensitive comparisons: tags are never ordered, so an older tag
// is offered as readily as a newer one.
bool should_offer_update(const QString& tag, const QString& skipped_tag);

}  // namespace lumbrel
