#pragma once
// The update check's one trip to the network: fetch the update page and read
// the release tag it names.
//
// Threading: call on the thread of `receiver` (the window's thread). The
// call returns at once; the request runs inside Qt's network stack while the
// window's event loop goes on, and the outcome comes back to that thread.
// Failures: every failure (no network, name lookup, certificate, time-out,
// an error status, a broken read, no marker) is silent and gives no tag.
// Nothing is shown, logged, stored, cached to disk or retried.

#include <QString>
#include <functional>
#include <optional>

class QNetworkRequest;
class QObject;

namespace lumbrel {

// Bounds the connection and every wait for data.
inline constexpr int UPDATE_TIMEOUT_MS = 6000;

// The tag the page names (stripped, never empty), or none.
using UpdateCallback = std::function<void(const std::optional<QString>& tag)>;

// The request the check sends: a GET of `url` with the "User-Agent" header
// of update_user_agent() and a network time-out of `timeout_ms`. HTTPS
// addresses get Qt's ordinary certificate checks.
QNetworkRequest update_request(const QString& url, int timeout_ms = UPDATE_TIMEOUT_MS);

// Fetches `url` once and calls `on_result` exactly once, later, on
// `receiver`'s thread: with the tag found by find_release_tag in the body
// (decoded as UTF-8, invalid sequences replaced; a character set the server
// declares is not consulted), or with none when anything failed or the page
// has no marker. Only a 2xx answer over HTTP(S) counts.
//
// The fetch belongs to `receiver`: when the receiver is destroyed first, the
// request is abandoned and `on_result` is never called. A null receiver
// starts nothing. `timeout_ms` exists for tests; the program keeps the
// default.
void fetch_update_tag(const QString& url, QObject* receiver, UpdateCallback on_result,
                      int timeout_ms = UPDATE_TIMEOUT_MS);

}  // namespace lumbrel
