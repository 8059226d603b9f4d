/*
 * Covers the archive filters that look at a meeting's length, its media and the user's own marks
 * on it. The duration and media filters are tested alone first, then as parts of
 * `ArchiveWorkspaceFilter`, which includes a meeting only when all its conditions hold. The
 * remaining tests count the conditions in use and take the filter and the metadata through JSON,
 * where a missing key or an unknown value is an error and not a default.
 */
#include "MirvakCore/search/ArchiveWorkspaceFilter.h"

#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

// NaN compares false with every number, so a check such as `seconds < 0` would let it through.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ArchiveDurationFilterTest, Buckets) {
    // name, duration in seconds, expected of any, under 15, 15–60, over 60
    const struct {
        const char* name;
        double seconds;
        bool any, under15, fifteenTo60, over60;
    } cases[] = {
        {"zero", 0, true, true, false, false},
        {"negative zero", -0.0, true, true, false, false},
        {"899.9", 899.9, true, true, false, false},
        {"900", 900, true, false, true, false},
        {"3600", 3600, true, false, true, false},
        {"3600.1", 3600.1, true, false, false, true},
        {"-1", -1, false, false, false, false},
        {"NaN", nan, false, false, false, false},
        {"infinite", std::numeric_limits<double>::infinity(), false, false, false, false},
    };
    // A valid duration matches `any` and exactly one bucket, and an invalid one matches none, not
    // even `any`. 900 s already belongs to the middle bucket and 3600 s still does, so the outer
    // buckets stop just short of those values.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(includes(ArchiveDurationFilter::any, row.seconds), row.any);
        EXPECT_EQ(includes(ArchiveDurationFilter::under15Minutes, row.seconds), row.under15);
        EXPECT_EQ(includes(ArchiveDurationFilter::fifteenTo60Minutes, row.seconds), row.fifteenTo60);
        EXPECT_EQ(includes(ArchiveDurationFilter::over60Minutes, row.seconds), row.over60);
    }
    EXPECT_EQ(title(ArchiveDurationFilter::fifteenTo60Minutes), "15\u201360 minutes");
    // Writing and parsing have to agree for each filter in the list, so a new filter needs its
    // text in both directions.
    for (ArchiveDurationFilter filter : allArchiveDurationFilters) {
        EXPECT_EQ(parseArchiveDurationFilter(toString(filter)), filter);
    }
    // Parsing distinguishes case.
    EXPECT_FALSE(parseArchiveDurationFilter("Any"));
}

TEST(ArchiveMediaFilterTest, Kinds) {
    // The flags are video, then audio. `audioOnly` needs audio present as well as video absent, so
    // a meeting with neither is refused.
    EXPECT_TRUE(includes(ArchiveMediaFilter::any, false, false));
    EXPECT_FALSE(includes(ArchiveMediaFilter::video, false, true));
    EXPECT_TRUE(includes(ArchiveMediaFilter::video, true, false));
    EXPECT_TRUE(includes(ArchiveMediaFilter::audioOnly, false, true));
    EXPECT_FALSE(includes(ArchiveMediaFilter::audioOnly, true, true));
    EXPECT_FALSE(includes(ArchiveMediaFilter::audioOnly, false, false));
    EXPECT_EQ(parseArchiveMediaFilter("audioOnly"), ArchiveMediaFilter::audioOnly);
    EXPECT_FALSE(parseArchiveMediaFilter("audio"));
}

TEST(ArchiveWorkspaceFilterTest, Includes) {
    const MeetingWorkspaceMetadata plain;
    MeetingWorkspaceMetadata tagged;
    tagged.tags = {"dèsign"};
    MeetingWorkspaceMetadata favourite;
    favourite.isFavorite = true;
    favourite.reviewLater = true;
    // "Designs" begins with the tag searched for below, so it would match if tags were compared by
    // prefix.
    favourite.tags = {"Designs", "ops"};

    ArchiveWorkspaceFilter byTag;
    byTag.tag = "Design";
    // Both switches are on, and a meeting must satisfy both of them.
    ArchiveWorkspaceFilter favouritesForLater;
    favouritesForLater.favoritesOnly = true;
    favouritesForLater.reviewLaterOnly = true;
    ArchiveWorkspaceFilter longAudio;
    longAudio.duration = ArchiveDurationFilter::over60Minutes;
    longAudio.media = ArchiveMediaFilter::audioOnly;

    // name, filter, record, duration, video, audio, included
    const struct {
        const char* name;
        ArchiveWorkspaceFilter filter;
        MeetingWorkspaceMetadata metadata;
        double seconds;
        bool video, audio, included;
    } cases[] = {
        {"default passes", {}, plain, 10, false, false, true},
        {"default refuses a negative duration", {}, plain, -1, true, true, false},
        {"default refuses NaN", {}, plain, nan, true, true, false},
        {"a tag ignoring case and accents", byTag, tagged, 10, true, true, true},
        {"a longer tag is another tag", byTag, favourite, 10, true, true, false},
        {"no tags", byTag, plain, 10, true, true, false},
        {"favourite and for later", favouritesForLater, favourite, 10, true, true, true},
        {"not a favourite", favouritesForLater, tagged, 10, true, true, false},
        {"long audio", longAudio, plain, 3600.1, false, true, true},
        {"long with video", longAudio, plain, 3600.1, true, true, false},
        {"audio but short", longAudio, plain, 3600, false, true, false},
    };
    // The default filter still checks the duration, because its `any` refuses -1 and NaN. "dèsign"
    // matches "Design", so case and accents do not count, but the whole tag must be equal. For
    // `longAudio`, 3600 s is too short and 3600.1 s is enough, provided there is no video.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.filter.includes(row.metadata, row.seconds, row.video, row.audio), row.included);
    }
}

TEST(ArchiveWorkspaceFilterTest, ActiveCount) {
    ArchiveWorkspaceFilter filter;
    EXPECT_EQ(filter.activeCount(), 0);
    // An empty tag is still a tag that was set, so it counts; only an absent one does not.
    filter.tag = "";
    EXPECT_EQ(filter.activeCount(), 1);
    filter.favoritesOnly = true;
    filter.reviewLaterOnly = true;
    filter.duration = ArchiveDurationFilter::under15Minutes;
    filter.media = ArchiveMediaFilter::video;
    // The tag, the two switches, the duration and the media count one each.
    EXPECT_EQ(filter.activeCount(), 5);
}

TEST(ArchiveWorkspaceFilterTest, Json) {
    ArchiveWorkspaceFilter filter;
    filter.reviewLaterOnly = true;
    filter.media = ArchiveMediaFilter::audioOnly;
    const nlohmann::json encoded = filter.toJSON();
    // With no tag set, the key is left out altogether and not written as null.
    EXPECT_EQ(encoded, json::parse(R"({"favoritesOnly":false,"reviewLaterOnly":true,"duration":"any",)"
                                   R"("media":"audioOnly"})"));
    EXPECT_EQ(ArchiveWorkspaceFilter::fromJSON(encoded), filter);
    filter.tag = "Design";
    EXPECT_EQ(ArchiveWorkspaceFilter::fromJSON(filter.toJSON()), filter);

    nlohmann::json broken = encoded;
    // The value was only the default `any`, but the key is still required.
    broken.erase("duration");
    EXPECT_THROW(ArchiveWorkspaceFilter::fromJSON(broken), json::DecodingError);
    broken = encoded;
    // A string, but not one of the filter's names, which is refused in the same way as a missing
    // key.
    broken["media"] = "audio";
    EXPECT_THROW(ArchiveWorkspaceFilter::fromJSON(broken), json::DecodingError);

    MeetingWorkspaceMetadata metadata;
    EXPECT_TRUE(metadata.isEmpty());
    // Tags alone are enough to make the metadata non-empty, with both flags still off.
    metadata.tags = {"a", "b"};
    EXPECT_FALSE(metadata.isEmpty());
    EXPECT_EQ(MeetingWorkspaceMetadata::fromJSON(metadata.toJSON()), metadata);
    // This document has no entry for the review-later flag, and it is refused instead of being
    // read as false.
    EXPECT_THROW(MeetingWorkspaceMetadata::fromJSON(json::parse(R"({"isFavorite":true,"tags":[]})")),
                 json::DecodingError);
}

} // namespace
} // namespace mirvak
