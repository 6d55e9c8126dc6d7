// What a search has found, as the pages' hits arrive from a search that
// starts at the page in view and wraps round.
#include "find/find_results.h"

#include <gtest/gtest.h>

namespace lumbrel {
namespace {

std::vector<SearchHit> hits_on(int page, int count) {
    std::vector<SearchHit> hits;
    for (int i = 0; i < count; ++i) hits.push_back({page, {QRectF(10 * i, 0, 5, 5)}});
    return hits;
}

struct ArrivalCase {
    const char* name;
    int start;                                  // the page the search started at
    std::vector<std::pair<int, int>> arrivals;  // page, hits on it, in arrival order
    int count;
    int current;       // index in document order of the current hit
    int current_page;  // its page
    int made_current;  // how many arrivals made a hit current
};

class FindResultsArrival : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(FindResultsArrival, CurrentHitIsTheFirstInSearchOrder) {
    const ArrivalCase& c = GetParam();
    FindResults results;
    results.clear(c.start);
    int made_current = 0;
    for (const auto& [page, count] : c.arrivals)
        if (results.take_page(page, hits_on(page, count))) ++made_current;
    EXPECT_EQ(made_current, c.made_current);
    EXPECT_EQ(results.count(), c.count);
    ASSERT_TRUE(results.current());
    EXPECT_EQ(*results.current(), c.current);
    ASSERT_TRUE(results.current_hit());
    EXPECT_EQ(results.current_hit()->page, c.current_page);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindResultsArrival,
    ::testing::Values(ArrivalCase{"in_order", 0, {{0, 2}, {3, 1}}, 3, 0, 0, 1},
                      ArrivalCase{"from_the_middle", 4, {{4, 2}, {7, 1}}, 3, 0, 4, 1},
                      // The search started at page 4 and wrapped round to pages 0 and 2:
                      // their hits come first in document order, the current hit stays.
                      ArrivalCase{"wrapped_round", 4, {{4, 2}, {7, 1}, {0, 3}, {2, 1}}, 7, 4, 4, 1},
                      ArrivalCase{
                          "empty_pages_ignored", 1, {{1, 0}, {5, 1}, {6, 0}, {0, 2}}, 3, 2, 5, 1},
                      // Two readers: page 6 was read before page 4, where the search
                      // started; page 4's first hit takes over, page 9 changes nothing.
                      ArrivalCase{"second_reader_ahead", 4, {{6, 1}, {4, 2}, {9, 1}}, 4, 0, 4, 2},
                      // Pages before the start come last in the search.
                      ArrivalCase{"second_reader_wrapped", 4, {{1, 1}, {5, 2}}, 3, 1, 5, 2}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

// Once the user steps, arrivals keep the hit they stepped to.
TEST(FindResults, AStepKeepsTheHitWhateverArrivesAfter) {
    FindResults results;
    results.clear(4);
    results.take_page(6, hits_on(6, 2));
    EXPECT_TRUE(results.step(1));
    EXPECT_EQ(results.current_hit()->page, 6);
    EXPECT_FALSE(results.take_page(4, hits_on(4, 1)));
    EXPECT_EQ(*results.current(), 2);
    EXPECT_EQ(results.current_hit()->page, 6);
}

TEST(FindResults, StepWrapsRoundBothWays) {
    FindResults results;
    EXPECT_FALSE(results.step(1));  // nothing found: nothing to step to
    results.take_page(2, hits_on(2, 2));
    results.take_page(5, hits_on(5, 1));
    EXPECT_EQ(*results.current(), 0);
    EXPECT_TRUE(results.step(1));
    EXPECT_EQ(*results.current(), 1);
    results.step(1);
    EXPECT_EQ(*results.current(), 2);
    results.step(1);
    EXPECT_EQ(*results.current(), 0);
    results.step(-1);
    EXPECT_EQ(*results.current(), 2);
    EXPECT_EQ(results.current_hit()->page, 5);
}

TEST(FindResults, ClearForgetsEverythingAndHitsAreReadInDocumentOrder) {
    FindResults results;
    results.take_page(1, hits_on(1, 3));
    results.clear();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(results.count(), 0);
    EXPECT_FALSE(results.current());
    // After a clear the next hits to arrive are current again.
    EXPECT_TRUE(results.take_page(1, hits_on(1, 3)));
    EXPECT_EQ(*results.current(), 0);
    EXPECT_EQ(results.at(2)->boxes.front().x(), 20);
    EXPECT_FALSE(results.at(3));
    EXPECT_FALSE(results.at(-1));
}

// Pages counted first arrive again once placed, with as many hits or, where
// the placing read the page differently, more or fewer: the count follows,
// and the current hit stays the same hit.
struct PlacingCase {
    const char* name;
    int current_before;  // stepped to, after pages 1 (2 hits), 4 (3) and 6 (1) were counted
    int placed_page;     // then placed with...
    int placed_hits;     // ...this many hits
    int count;           // afterwards
    int current_after;   // index in document order
    int current_page_after;
};

class FindResultsPlacing : public ::testing::TestWithParam<PlacingCase> {};

TEST_P(FindResultsPlacing, TheCurrentHitStaysWhenAPageIsPlaced) {
    const PlacingCase& c = GetParam();
    FindResults results;
    for (const auto& [page, count] : {std::pair{1, 2}, {4, 3}, {6, 1}}) {
        std::vector<SearchHit> counted(static_cast<size_t>(count), SearchHit{page, {}});
        results.take_page(page, counted, false);
        EXPECT_FALSE(results.placed(page));
    }
    results.step(c.current_before - *results.current());
    EXPECT_FALSE(results.take_page(c.placed_page, hits_on(c.placed_page, c.placed_hits), true));
    EXPECT_TRUE(results.placed(c.placed_page));
    EXPECT_EQ(results.count(), c.count);
    ASSERT_TRUE(results.current());
    EXPECT_EQ(*results.current(), c.current_after);
    EXPECT_EQ(results.current_hit()->page, c.current_page_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindResultsPlacing,
    ::testing::Values(PlacingCase{"same_count_before_current", 3, 1, 2, 6, 3, 4},
                      PlacingCase{"more_before_current", 3, 1, 4, 8, 5, 4},
                      PlacingCase{"fewer_on_the_current_page", 4, 4, 1, 4, 2, 4},
                      PlacingCase{"none_left_on_the_current_page", 3, 4, 0, 3, 2, 6},
                      PlacingCase{"after_current_changes_nothing_before", 2, 6, 3, 8, 2, 4},
                      PlacingCase{"the_last_hit_goes", 5, 6, 0, 5, 4, 4}),
    [](const ::testing::TestParamInfo<PlacingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumbrel
