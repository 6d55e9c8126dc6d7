#pragma once
// What the program remembers of the user's reading, in the settings record:
// the documents opened last (for the Open button's list and the empty
// state), and for each document read the place it was left at (page, the
// point of the page at the view's top-left corner, zoom and fit), so that
// it reopens there. Pure code: no widgets.
//
// A document is known by the hash of its bytes, so that a renamed or moved
// file keeps its place; failing that by its path, so that a file changed
// since (a copy saved over it) keeps its place too.

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "app/settings.h"
#include "view/page_layout.h"

namespace lumbrel {

inline constexpr int RECENT_FILES_KEPT = 10;
inline constexpr int READING_PLACES_KEPT = 500;

struct ReadingPlace {
    int page = 0;   // from 0
    QPointF point;  // in points from the page's top-left corner
    FitMode fit = FitMode::Width;
    double scale = 1;  // pixels per point; what counts for FitMode::None
};

class ReadingHistory {
  public:
    // Reads and writes `record`; saving it is the caller's.
    explicit ReadingHistory(SettingsRecord& record) : record_(record) {}

    // The documents opened last, newest first, at most RECENT_FILES_KEPT.
    std::vector<QString> recent_files() const;
    // `path` was opened: it goes to the front of the list.
    void note_opened(const QString& path);
    void clear_recent_files();

    // Where the document with these bytes (`sha256`), read from `path`, was
    // left; none when it was never read here.
    std::optional<ReadingPlace> place_of(const QByteArray& sha256, const QString& path) const;
    // Keeps `place` for the document, newest first; the oldest of more
    // than READING_PLACES_KEPT are forgotten.
    void keep_place(const QByteArray& sha256, const QString& path, const ReadingPlace& place);

  private:
    SettingsRecord& record_;
};

}  // namespace lumbrel
