// Searching a long document through the engine process: the counts agree
// with a text extractor's, pages come placed when asked for, and a new
// search leaves nothing of the old one.
#include <QRegularExpression>
#include <QTest>
#include <map>

#include "engine/engine_document.h"
#include "engine_fixture.h"
#include "external_tools.h"
#include "find/text_search.h"
#include "pdf_fixtures.h"

using namespace lumbrel;

namespace {

// Enough pages for the search to share them with a second reader.
constexpr int PAGES = 48;

// How often `needle` occurs in pdftotext's text of the file, letter case
// ignored, overlapping occurrences not counted.
int extractor_count(const tools::PdfFile& file, const QString& needle) {
    const tools::ToolRun text =
        tools::run(QStringLiteral("pdftotext"), {file.path(), QStringLiteral("-")});
    if (text.exit_code != 0) return -1;
    QRegularExpression pattern(QRegularExpression::escape(needle),
                               QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    for (auto it = pattern.globalMatch(QString::fromUtf8(text.out)); it.hasNext(); it.next())
        ++count;
    return count;
}

// What a search delivered, page by page, as the receiver saw it.
struct Delivered {
    std::map<int, std::vector<SearchHit>> hits;
    std::map<int, PageRead> read;
    int arrivals = 0;
    bool finished = false;

    int total() const {
        int n = 0;
        for (const auto& [page, list] : hits) n += static_cast<int>(list.size());
        return n;
    }
};

}  // namespace

class SearchTest : public QObject {
    Q_OBJECT
  private:
    tools::PdfFile file_{fixtures::wordy_pdf(PAGES)};
    std::shared_ptr<EngineDocument> engine_;
    QObject receiver_;

    std::unique_ptr<TextSearch> search_into(Delivered* delivered) {
        return std::make_unique<TextSearch>(
            &receiver_,
            [delivered](int page, const std::vector<SearchHit>& hits, PageRead read) {
                delivered->hits[page] = hits;
                delivered->read[page] = read;
                ++delivered->arrivals;
            },
            [delivered] { delivered->finished = true; });
    }

  private slots:
    void initTestCase() {
        QVERIFY(file_.written());
        EngineOpening opened =
            EngineDocument::open(std::make_shared<EngineDocument>(testing::test_engine_launcher()),
                                 fixtures::wordy_pdf(PAGES), QString());
        QVERIFY(opened.document);
        QCOMPARE(static_cast<int>(opened.document->sizes.size()), PAGES);
        engine_ = opened.document->engine;
    }

    void counts_agree_with_a_text_extractor_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("first_page");
        QTest::newRow("a common word in every case, inside others") << "the" << 0;
        QTest::newRow("from the middle, wrapping round") << "the" << 30;
        QTest::newRow("a rarer word") << "amount" << 0;
        QTest::newRow("two words") << "quick brown" << 5;
        QTest::newRow("nowhere") << "zebracorn" << 0;
    }
    void counts_agree_with_a_text_extractor() {
        QFETCH(QString, needle);
        QFETCH(int, first_page);
        const int expected = extractor_count(file_, needle);
        QVERIFY(expected >= 0);
        Delivered delivered;
        auto search = search_into(&delivered);
        search->start(engine_, PAGES, needle, first_page);
        QTRY_VERIFY_WITH_TIMEOUT(delivered.finished, 60000);
        QCOMPARE(delivered.total(), expected);
        QCOMPARE(static_cast<int>(delivered.read.size()), PAGES);  // every page, once
        QCOMPARE(delivered.arrivals, PAGES);
        if (expected == 0) return;
        // The first page with hits, from the first page on, comes placed:
        // its hits are shown at once.
        int first_with_hits = -1;
        for (int n = 0; n < PAGES && first_with_hits < 0; ++n) {
            const int page = (first_page + n) % PAGES;
            if (!delivered.hits[page].empty()) first_with_hits = page;
        }
        QCOMPARE(delivered.read[first_with_hits], PageRead::Placed);
        for (const SearchHit& hit : delivered.hits[first_with_hits]) QVERIFY(!hit.boxes.empty());
    }

    // Pages asked for are placed, during the pass or after it, each hit
    // with boxes on its page; the count stays what was counted.
    void pages_asked_for_come_placed() {
        Delivered delivered;
        auto search = search_into(&delivered);
        search->start(engine_, PAGES, QStringLiteral("fox"), 0);
        search->place({20, 21});
        QTRY_VERIFY_WITH_TIMEOUT(delivered.finished, 60000);
        const int counted = delivered.total();
        search->place({40, 47});
        for (int page : {20, 21, 40, 47}) {
            QTRY_COMPARE_WITH_TIMEOUT(delivered.read[page], PageRead::Placed, 20000);
            QVERIFY(!delivered.hits[page].empty());
            for (const SearchHit& hit : delivered.hits[page]) {
                QCOMPARE(hit.page, page);
                QVERIFY(!hit.boxes.empty());
                for (const QRectF& box : hit.boxes) QVERIFY(QRectF(0, 0, 612, 792).contains(box));
            }
        }
        QCOMPARE(delivered.total(), counted);
        QCOMPARE(counted, extractor_count(file_, QStringLiteral("fox")));
    }

    // A new search forgets the old one: nothing of it arrives after.
    void a_new_search_stops_the_old_one() {
        Delivered delivered;
        auto search = search_into(&delivered);
        search->start(engine_, PAGES, QStringLiteral("the"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(delivered.arrivals > 0, 20000);
        search->start(engine_, PAGES, QStringLiteral("lazy"), 0);
        delivered = Delivered{};
        QTRY_VERIFY_WITH_TIMEOUT(delivered.finished, 60000);
        QTest::qWait(200);  // anything of the old search still on its way
        QCOMPARE(delivered.arrivals, PAGES);
        QCOMPARE(delivered.total(), extractor_count(file_, QStringLiteral("lazy")));
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "search_test.moc"
