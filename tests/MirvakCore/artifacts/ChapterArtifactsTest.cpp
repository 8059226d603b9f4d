/*
 * Checks the chapter model and its saved form, chapters.json, with small hand-built documents. The
 * first tests stay in memory and cover ids, titles, times and the limits that validate() enforces.
 * Later ones save into a temporary folder and read back with load(), so the file left behind
 * counts as much as the returned value. Expected failures pass through message(), which turns a
 * CatalogError into text to compare. The tests share only a constant meeting id, so they can run
 * in any order.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The helper below stamps this id on its documents, and validate() and load() are given the same
// one. A test that needs a mismatch uses "OTHER".
const std::string meetingID = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";

// Only the start, the two titles and a fixed length of 60 s vary the result. The id is not passed
// in, so make() has to supply it; the rename test relies on the chapter at 0 being found as
// identifier(0).
MeetingChapter chapter(double start, std::string generated = "Budget", std::optional<std::string> custom = {}) {
    return MeetingChapter::make(start, start + 60, {"budget"}, std::move(generated), std::move(custom),
                                "We went through the budget.");
}

// The schema and algorithm versions keep their defaults, so the "as built" case below also proves
// that a default document is valid.
ChapterDocument document(std::vector<MeetingChapter> chapters) {
    ChapterDocument result;
    result.meetingID = meetingID;
    result.transcriptRevisions = {{"microphone", "R1"}};
    result.chapters = std::move(chapters);
    return result;
}

// Only CatalogError is caught. Another exception type escapes and fails the test, which is why
// decoding errors are checked with EXPECT_THROW instead. When nothing is thrown the placeholder
// text makes the failed comparison easy to read.
std::string message(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.description();
    }
    return "(no error)";
}

TEST(MeetingChapter, Identifiers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The id is the start in whole milliseconds: 90.5 s gives 90500. Negative and non-finite
    // starts become 0, so infinity does not land on the upper cap. Finite starts above 315,576,000
    // s are held at that cap, which is why 4e9 shares an id with it.
    const std::vector<std::pair<double, std::string>> cases = {
        // start → id
        {0, "chapter-0"},
        {-3, "chapter-0"},
        {nan, "chapter-0"},
        {std::numeric_limits<double>::infinity(), "chapter-0"},
        {90.5, "chapter-90500"},
        {2.0625, "chapter-2063"}, // half a millisecond rounds away from zero
        {315'576'000, "chapter-315576000000"},
        {4e9, "chapter-315576000000"},
    };
    for (const auto& [start, id] : cases) {
        SCOPED_TRACE(start);
        EXPECT_EQ(MeetingChapter::identifier(start), id);
    }
}

TEST(MeetingChapter, TitlesAndTimeline) {
    // 3725 s is 1 h, 2 min and 5 s. The spaces and the line break around the custom title must not
    // reach title().
    MeetingChapter renamed = chapter(3725, "Budget", "  Money\n");
    EXPECT_EQ(renamed.title(), "Money");
    EXPECT_TRUE(renamed.isRenamed());
    EXPECT_EQ(renamed.timestamp(), "1:02:05");
    // A custom title of white space alone counts as none, so the generated title shows. The time
    // is cut to whole seconds, not rounded: 59.9 stays at 0:59, and the hour is left out when it
    // is zero.
    const MeetingChapter blank = chapter(59.9, "Budget", " \n ");
    EXPECT_EQ(blank.title(), "Budget");
    EXPECT_FALSE(blank.isRenamed());
    EXPECT_EQ(blank.timestamp(), "0:59");
    // 30 of 120 s is a quarter. A start at 300 would give 2.5 and is held at 1, and a meeting of
    // zero length has no fraction at all.
    EXPECT_EQ(chapter(30).timelineFraction(120), 0.25);
    EXPECT_EQ(chapter(300).timelineFraction(120), 1.0);
    EXPECT_EQ(chapter(30).timelineFraction(0), std::nullopt);
    // The end is now 3720, before the start at 3725. The plain difference of -5 must come out as
    // 0.
    renamed.end = renamed.start - 5;
    EXPECT_EQ(renamed.duration(), 0);
}

TEST(ChapterDocument, Limits) {
    // A broken chapter and a broken document give different messages, so each case also pins down
    // which of the two checks refuses it.
    const std::string chapterMessage = "Invalid chapter. Titles can have up to 200 characters.";
    const std::string documentMessage = "The chapters file is invalid or belongs to another meeting.";
    struct Case {
        const char* name;
        // Changes a valid document in place, so a case differs from an accepted one only by what
        // it names.
        std::function<void(ChapterDocument&)> change;
        std::string expected; // empty: accepted
    };
    const std::vector<Case> cases = {
        {"as built", [](ChapterDocument&) {}, ""},
        {"title of 200", [](ChapterDocument& d) { d.chapters[0].generatedTitle = std::string(200, 'x'); }, ""},
        {"title of 201", [](ChapterDocument& d) { d.chapters[0].generatedTitle = std::string(201, 'x'); },
         chapterMessage},
        {"custom title of 201 characters of two bytes",
         [](ChapterDocument& d) {
             // 201 characters take 402 bytes here. The custom title has the same limit of 200 as
             // the generated one.
             std::string title;
             for (int i = 0; i < 201; ++i) {
                 title += "é";
             }
             d.chapters[0].customTitle = title;
         },
         chapterMessage},
        {"17 keywords", [](ChapterDocument& d) { d.chapters[0].keywords.assign(17, "x"); }, chapterMessage},
        {"excerpt of 2,001", [](ChapterDocument& d) { d.chapters[0].excerpt = std::string(2001, 'x'); },
         chapterMessage},
        {"end before start", [](ChapterDocument& d) { d.chapters[0].end = d.chapters[0].start - 1; }, chapterMessage},
        {"end beyond ten years", [](ChapterDocument& d) { d.chapters[1].end = 315'576'001; }, chapterMessage},
        {"empty id", [](ChapterDocument& d) { d.chapters[0].id.clear(); }, chapterMessage},
        {"equal starts with other ids",
         [](ChapterDocument& d) {
             // Starts must rise strictly. A tie is refused even though the two ids differ.
             d.chapters[1].start = d.chapters[0].start;
             d.chapters[1].id = "other";
         },
         documentMessage},
        {"repeated id", [](ChapterDocument& d) { d.chapters[1].id = d.chapters[0].id; }, documentMessage},
        {"unordered starts", [](ChapterDocument& d) { std::swap(d.chapters[0], d.chapters[1]); }, documentMessage},
        {"another meeting", [](ChapterDocument& d) { d.meetingID = "OTHER"; }, documentMessage},
        {"schema 2", [](ChapterDocument& d) { d.schemaVersion = 2; }, documentMessage},
        {"algorithm 0", [](ChapterDocument& d) { d.algorithmVersion = 0; }, documentMessage},
        {"1,000 chapters",
         [](ChapterDocument& d) {
             // The starts are one second apart while each chapter lasts 60 s, so neighbours
             // overlap. That is accepted: validation looks at the order of the starts, not at gaps
             // between chapters.
             d.chapters.clear();
             for (int i = 0; i < 1000; ++i) {
                 d.chapters.push_back(chapter(i));
             }
         },
         ""},
        {"1,001 chapters",
         [](ChapterDocument& d) {
             d.chapters.clear();
             for (int i = 0; i < 1001; ++i) {
                 d.chapters.push_back(chapter(i));
             }
         },
         documentMessage},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Two chapters are needed because several changes compare, copy or swap the first and the
        // second. The document is rebuilt for each case, so no change leaks into the next one.
        ChapterDocument candidate = document({chapter(0), chapter(120)});
        item.change(candidate);
        if (item.expected.empty()) {
            EXPECT_NO_THROW(candidate.validate(meetingID));
        } else {
            EXPECT_EQ(message([&] { candidate.validate(meetingID); }), item.expected);
        }
    }
}

TEST(ChapterArtifacts, FileRoundTripAndForm) {
    test::TemporaryFolder folder;
    // A folder without the file is a normal state: load() returns nothing and does not throw.
    EXPECT_EQ(ChapterArtifacts::load(folder.path(), meetingID), std::nullopt);
    // One chapter with a custom title and one without, so both forms of the optional key are
    // written.
    const ChapterDocument saved = document({chapter(0, "Budget", "Money"), chapter(120)});
    ChapterArtifacts::save(saved, folder.path());
    EXPECT_EQ(ChapterArtifacts::load(folder.path(), meetingID), saved);

    // The raw text is needed for the key order, which a parsed object would no longer show.
    const std::string bytes = test::readFile(folder.path() / "chapters.json");
    const nlohmann::json stored = json::parse(bytes);
    // A missing custom title is left out of the file and not written as null, although reading
    // accepts both.
    EXPECT_FALSE(stored["chapters"][1].contains("customTitle"));
    // Keys are written in alphabetical order, which keeps the text stable for equal documents.
    // Comparing the first positions of neighbouring keys is enough to show it.
    EXPECT_LT(bytes.find("\"algorithmVersion\""), bytes.find("\"chapters\""));
    EXPECT_LT(bytes.find("\"meetingID\""), bytes.find("\"transcriptRevisions\""));

    // A null custom title reads as none; unknown keys are ignored.
    nlohmann::json edited = stored;
    edited["chapters"][0]["customTitle"] = nullptr;
    edited["extra"] = true;
    test::writeFile(folder.path() / "chapters.json", json::pretty(edited));
    EXPECT_EQ(ChapterArtifacts::load(folder.path(), meetingID)->chapters[0].customTitle, std::nullopt);

    // Another meeting's file is refused, and so is a missing required key.
    EXPECT_EQ(message([&] { ChapterArtifacts::load(folder.path(), "OTHER"); }),
              "The chapters file is invalid or belongs to another meeting.");
    // The excerpt is required, unlike the custom title. Its absence surfaces as a decoding error
    // and not as a CatalogError, so message() would not catch it.
    edited["chapters"][0].erase("excerpt");
    test::writeFile(folder.path() / "chapters.json", json::pretty(edited));
    EXPECT_THROW(ChapterArtifacts::load(folder.path(), meetingID), json::DecodingError);
}

TEST(ChapterArtifacts, LinkedFileIsRefused) {
    test::TemporaryFolder folder;
    test::writeFile(folder.path() / "elsewhere.json", "{}");
    // The link points to a file in the same folder and is still refused, so being a link is what
    // counts, not where it leads.
    fs::create_symlink(folder.path() / "elsewhere.json", folder.path() / "chapters.json");
    const std::string refused = "The chapters file must remain inside its meeting folder.";
    EXPECT_EQ(message([&] { ChapterArtifacts::load(folder.path(), meetingID); }), refused);
    EXPECT_EQ(message([&] { ChapterArtifacts::save(document({chapter(0)}), folder.path()); }), refused);
    // The target keeps its text, which shows that save() did not write through the link before
    // refusing.
    EXPECT_EQ(test::readFile(folder.path() / "elsewhere.json"), "{}");
}

TEST(ChapterArtifacts, CarryRenames) {
    struct Case {
        const char* name;
        std::vector<MeetingChapter> previous;
        std::vector<double> newStarts;
        // One entry for each new start, in the same order; nothing means the new chapter keeps its
        // generated title.
        std::vector<std::optional<std::string>> expected;
    };
    // A title moves to at most one new chapter, and 20 s is still within the tolerance. In the
    // nearest-pair case the distances are 12 and 18 s from 100, and 13 and 7 s from 125. The pair
    // 125 and 118 is settled first, which leaves 112 for the title from 100.
    const std::vector<Case> cases = {
        {"equal distances: the earlier renamed chapter wins",
         {chapter(100, "A", "First"), chapter(110, "B", "Second")},
         {105},
         {"First"}},
        {"20 s away is carried", {chapter(300, "A", "Kept")}, {0, 320}, {std::nullopt, "Kept"}},
        {"20.5 s away is not", {chapter(300, "A", "Lost")}, {0, 320.5}, {std::nullopt, std::nullopt}},
        {"the nearest pair goes first",
         {chapter(100, "A", "Near"), chapter(125, "B", "Far")},
         {112, 118},
         {"Near", "Far"}},
        {"a blank custom title is not carried", {chapter(0, "A", "  \n")}, {0}, {std::nullopt}},
        {"titles are trimmed", {chapter(0, "A", "  Money ")}, {10}, {"Money"}},
        {"no renamed chapter", {chapter(0)}, {0, 200}, {std::nullopt, std::nullopt}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<MeetingChapter> fresh;
        // The new chapters start without custom titles, so one found afterwards must have been
        // carried over.
        for (double start : item.newStarts) {
            fresh.push_back(chapter(start, "Generated"));
        }
        const std::vector<MeetingChapter> carried =
            ChapterArtifacts::carryRenames(item.previous, fresh, ChapterArtifacts::renameTolerance);
        // Must stop the test on a mismatch, since the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(carried.size(), item.expected.size());
        for (std::size_t i = 0; i < carried.size(); ++i) {
            EXPECT_EQ(carried[i].customTitle, item.expected[i]) << i;
        }
    }
}

TEST(ChapterArtifacts, Rename) {
    struct Case {
        const char* name;
        std::string title;
        std::optional<std::string> stored; // the custom title afterwards
        std::string error;                 // empty: saved
    };
    // Line breaks, including the Unicode separators U+2028 and U+2029, are folded before the
    // length check and the comparison with the generated title. An empty line between two lines
    // adds no second space. A title that ends up empty or equal to the generated one clears the
    // custom title.
    const std::vector<Case> cases = {
        {"two lines join with one space", "Budget\r\n\nreview", "Budget review", ""},
        {"inner spaces stay as typed", "  Budget   review \u2028", "Budget   review", ""},
        {"only spaces and line breaks remove it", " \n \u2029 ", std::nullopt, ""},
        {"the generated title removes it", "Budget", std::nullopt, ""},
        {"200 characters", std::string(200, 'x'), std::string(200, 'x'), ""},
        {"201 characters", std::string(201, 'x'), "Money", "Chapter titles can have up to 200 characters."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        test::TemporaryFolder folder;
        // The chapter already has the custom title "Money", so a removal can be seen, and so can a
        // refused rename that leaves it alone.
        ChapterArtifacts::save(document({chapter(0, "Budget", "Money"), chapter(120)}), folder.path());
        const std::string id = MeetingChapter::identifier(0);
        if (item.error.empty()) {
            const ChapterDocument returned = ChapterArtifacts::rename(id, item.title, folder.path(), meetingID);
            EXPECT_EQ(returned.chapters[0].customTitle, item.stored);
        } else {
            EXPECT_EQ(message([&] { ChapterArtifacts::rename(id, item.title, folder.path(), meetingID); }), item.error);
        }
        // Read again from disk, because the returned document alone would not show that the change
        // was saved. After an error the old title must still be there.
        EXPECT_EQ(ChapterArtifacts::load(folder.path(), meetingID)->chapters[0].customTitle, item.stored);
    }

    const std::string changed =
        "This chapter changed after the transcript was updated. Reload the meeting and try again.";
    test::TemporaryFolder empty;
    // With no file there is no chapter to rename. The message is the same as for an unknown id,
    // and no file may be created on the way.
    EXPECT_EQ(message([&] { ChapterArtifacts::rename("chapter-0", "X", empty.path(), meetingID); }), changed);
    EXPECT_FALSE(fs::exists(empty.path() / "chapters.json"));
    ChapterArtifacts::save(document({chapter(0)}), empty.path());
    EXPECT_EQ(message([&] { ChapterArtifacts::rename("chapter-5", "X", empty.path(), meetingID); }), changed);
}

TEST(ChapterIndex, FindsTheChapterUnderATime) {
    const std::vector<MeetingChapter> chapters = {chapter(0), chapter(120), chapter(300)};
    // The chapter is the last one whose start is not after the time; ends play no part. 119.9 lies
    // past the first chapter's end at 60 and still belongs to it. Times before the first start go
    // to the first chapter, and NaN has no chapter.
    const std::vector<std::pair<double, std::optional<std::size_t>>> cases = {
        {-5, 0},
        {0, 0},
        {119.9, 0},
        {120, 1},
        {299, 1},
        {1000, 2},
        {std::nan(""), std::nullopt},
    };
    for (const auto& [time, index] : cases) {
        SCOPED_TRACE(time);
        EXPECT_EQ(chapterIndex(chapters, time), index);
    }
    EXPECT_EQ(chapterIndex({}, 10), std::nullopt);
}

// No utterances are needed, because only the id and the source decide which transcript is kept.
TranscriptDocument revision(std::string id, std::string source) {
    return TranscriptDocument(std::move(id), meetingID, std::move(source), "model", "en", {});
}

TEST(ChapterArtifacts, LatestTranscriptsKeepTheLastOfEachSource) {
    // Position in the list decides what is latest: R3 replaces R1 because it comes later with the
    // same source.
    const std::vector<TranscriptDocument> all = {revision("R1", "microphone"), revision("R2", "application_audio"),
                                                 revision("R3", "microphone")};
    const std::vector<TranscriptDocument> latest = ChapterArtifacts::latestTranscripts(all);
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].id, "R2"); // sorted by source id
    EXPECT_EQ(latest[1].id, "R3");
    // Maps each source to the id of its kept transcript, the same shape as the transcriptRevisions
    // stored in a document.
    EXPECT_EQ(ChapterArtifacts::revisionIdentity(latest),
              (std::map<std::string, std::string>{{"application_audio", "R2"}, {"microphone", "R3"}}));
    EXPECT_TRUE(ChapterArtifacts::latestTranscripts({}).empty());
}

} // namespace
} // namespace mirvak
