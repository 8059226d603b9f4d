/*
 * Searches transcripts through the catalog service and checks the limits on what comes back: at
 * most a hundred hits, none for a blank query, and only meetings that pass the filter. One group
 * of tests runs on an indexed meeting. The other starts with no catalog file, to see when the
 * service opens or creates one and whether it recovers from a failed opening.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A meeting whose microphone revision has 150 passages holding "alpha",
// indexed through a catalog connection of the test's own on the service's
// catalog file.
class CatalogSearchTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        const fs::path folder = addMeeting();
        const Meeting meeting = meetingAt(folder);
        std::vector<TranscriptUtterance> utterances;
        for (int i = 0; i < 150; ++i) {
            // Passages start two seconds apart and last one, so passage 7 runs from 14 to 15 s and
            // reads "alpha number 7".
            utterances.push_back({fmt::format("u{}", i), i * 2.0, i * 2.0 + 1, fmt::format("alpha number {}", i),
                                  std::nullopt, std::nullopt});
        }
        TranscriptDocument document("R1", meeting.id(), "mic/main", "model", "en", utterances);
        Catalog catalog(service.url());
        catalog.upsert(meeting, folder);
        catalog.index(document);
    }
    CatalogService service{archive()};
};

TEST_F(CatalogSearchTest, NeverMoreThanAHundredHitsAndNoneForAnEmptyQuery) {
    EXPECT_EQ(service.search("alpha", {}).get().size(), 100u);
    // Words match whole: 7 finds neither 17 nor 70, so one passage of the 150 remains.
    EXPECT_EQ(service.search("number 7", {}).get().size(), 1u);
    EXPECT_TRUE(service.search("", {}).get().empty());
    EXPECT_TRUE(service.search("   ", {}).get().empty());
}

TEST_F(CatalogSearchTest, FiltersByProviderAndDays) {
    EXPECT_TRUE(service.search("alpha", ArchiveFilter{MeetingProvider::zoom, std::nullopt, std::nullopt}).get().empty());
    const double now = Date::now().secondsSince1970;
    // The meeting was created moments ago, so a window of an hour on either side contains it. A
    // missing bound, as in the next check, leaves that side open.
    EXPECT_EQ(service.search("alpha", ArchiveFilter{std::nullopt, Date{now - 3600}, Date{now + 3600}}).get().size(),
              100u);
    EXPECT_TRUE(service.search("alpha", ArchiveFilter{std::nullopt, Date{now + 3600}, std::nullopt}).get().empty());
}

TEST(CatalogSearchWithoutCatalogTest, AnInvalidFilterAnswersWithoutOpeningTheCatalog) {
    test::TemporaryFolder folder;
    CatalogService service{Archive(folder.path() / "Library")};
    // The start must lie before the end, so equal days are as invalid as reversed ones, and NaN is
    // not a usable time. All three give an empty answer and no error.
    for (const ArchiveFilter& filter : {ArchiveFilter{std::nullopt, Date{10}, Date{10}},
                                        ArchiveFilter{std::nullopt, Date{20}, Date{10}},
                                        ArchiveFilter{std::nullopt, Date{NAN}, std::nullopt}}) {
        EXPECT_TRUE(service.search("alpha", filter).get().empty());
    }
    EXPECT_FALSE(fs::exists(service.url()));
}

TEST(CatalogSearchWithoutCatalogTest, AFailedOpeningIsRetriedByTheNextRequest) {
    test::TemporaryFolder folder;
    CatalogService service{Archive(folder.path() / "Library")};
    // A directory at the catalog's path makes the opening fail.
    fs::create_directories(service.url());
    EXPECT_THROW(service.search("alpha", {}).get(), CatalogError);
    fs::remove(service.url());
    // The same service answers once the obstacle is gone, so the failure is not kept. This request
    // also creates the file.
    EXPECT_TRUE(service.search("alpha", {}).get().empty());
    EXPECT_TRUE(fs::is_regular_file(service.url()));
}

} // namespace
} // namespace mirvak
