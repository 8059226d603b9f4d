/*
 * Checks how ActionItemExtractor turns a meeting's transcripts into action items: which revisions
 * count, when repeated sentences become one, and what id, offset, owner and due date an item gets.
 * The helpers build a finalized meeting with a fixed start and zone, and transcripts tied to it by
 * its id. latestRevisions picks one document per source and puts them in the meeting's order;
 * extract works through documents in the order given, which decides whose copy of a shared
 * sentence is kept. The date handed to extract is only stamped on the items.
 */
#include "MirvakCore/artifacts/ActionItemExtractor.h"
#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr const char* zone = "America/Sao_Paulo";

Meeting wednesdayMeeting() {
    // The order of the sources matters: the microphone stands before the application audio, and
    // tests below expect its revision, and its copy of a sentence, to come first.
    Meeting meeting("Planning", 0,
                    {Source{"screen", "Screen", "video"}, Source{"microphone", "Mic", "microphone"},
                     Source{"application_audio", "App", "audio"}});
    // Wednesday 12 March 2025, 15:00 local.
    meeting.startedAt = ZonedCalendar::gregorian(zone).date(2025, 3, 12, 15).value();
    meeting.timezone = zone;
    meeting.state = SessionState::finalized;
    return meeting;
}

TranscriptUtterance said(double start, double end, std::string text, std::optional<std::string> speaker = {}) {
    TranscriptUtterance utterance;
    // The id is the start in whole milliseconds, so 3.5 gives "u3500". Utterances with the same
    // start share an id.
    utterance.id = "u" + std::to_string(static_cast<int>(start * 1000));
    utterance.start = start;
    utterance.end = end;
    utterance.text = std::move(text);
    utterance.speaker = std::move(speaker);
    return utterance;
}

TranscriptDocument revision(const Meeting& meeting, std::string id, std::string source,
                            std::vector<TranscriptUtterance> utterances) {
    return TranscriptDocument(std::move(id), meeting.id(), std::move(source), "model", "en", std::move(utterances));
}

TEST(ActionItemExtractorTest, LatestRevisionsPerSourceInManifestOrder) {
    const Meeting meeting = wednesdayMeeting();
    // app-2 replaces app-1, which stands earlier in the list. mic-1 comes out ahead of it because
    // the meeting lists the microphone first. "ghost" is not one of the meeting's sources, and the
    // last document belongs to another meeting, so both drop out.
    const std::vector<TranscriptDocument> documents = {
        revision(meeting, "app-1", "application_audio", {}),
        revision(meeting, "mic-1", "microphone", {}),
        revision(meeting, "app-2", "application_audio", {}),
        revision(meeting, "ghost-1", "ghost", {}),
        TranscriptDocument("other-1", "another meeting", "microphone", "m", "en", {}),
    };
    std::vector<std::string> ids;
    for (const auto& document : ActionItemExtractor::latestRevisions(documents, meeting)) {
        ids.push_back(document.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"mic-1", "app-2"}));
    EXPECT_TRUE(ActionItemExtractor::latestRevisions({documents[3], documents[4]}, meeting).empty());
    EXPECT_TRUE(ActionItemExtractor::extract({}, meeting, Date{1}).empty());
}

TEST(ActionItemExtractorTest, DuplicatesWithinThreeSecondsAndOccurrenceIds) {
    const Meeting meeting = wednesdayMeeting();
    const std::string sentence = "I'll send the report tomorrow.";
    // The starts are 2.5 seconds apart, so the repeat is dropped. In the next call they are 10
    // seconds apart and both stay.
    const auto close = ActionItemExtractor::extract(
        {revision(meeting, "r", "microphone", {said(1, 2, sentence), said(3.5, 4, sentence)})}, meeting, Date{1});
    EXPECT_EQ(close.size(), 1u);

    const auto apart = ActionItemExtractor::extract(
        {revision(meeting, "r", "microphone", {said(1, 2, sentence), said(11, 12, sentence)})}, meeting, Date{1});
    ASSERT_EQ(apart.size(), 2u);
    // An id is made from the source, the normalised sentence and a count from 0 of its repeats,
    // which keeps two equal sentences apart. The apostrophe turns into a space. The item's
    // matchKey holds the sentence part alone.
    const std::string key = "microphone|i ll send the report tomorrow";
    EXPECT_EQ(apart[0].id, ActionItemText::extractedItemIdentifier(key + "|0"));
    EXPECT_EQ(apart[1].id, ActionItemText::extractedItemIdentifier(key + "|1"));
    EXPECT_EQ(apart[0].matchKey, "i ll send the report tomorrow");
}

TEST(ActionItemExtractorTest, SameWordsOnTwoSourcesGiveOneItemFromTheFirstSource) {
    const Meeting meeting = wednesdayMeeting();
    const std::string sentence = "We need to book the venue.";
    // The application audio is handed in first, but latestRevisions moves the microphone ahead of
    // it. The microphone's copy is kept, and with it the owner "You" instead of "Ana".
    const auto items = ActionItemExtractor::extract(
        ActionItemExtractor::latestRevisions({revision(meeting, "a", "application_audio", {said(5.5, 6, sentence, "Ana")}),
                                              revision(meeting, "m", "microphone", {said(5, 6, sentence)})},
                                             meeting),
        meeting, Date{1});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sourceID, "microphone");
    EXPECT_EQ(items[0].owner, "You");
}

TEST(ActionItemExtractorTest, OneSentenceInBothSpellingsOfLetsIsOneItem) {
    // The window audio's on-device transcript writes "let's" out; the
    // microphone's written one does not. Each keeps its key as made.
    const Meeting meeting = wednesdayMeeting();
    const auto items = ActionItemExtractor::extract(
        ActionItemExtractor::latestRevisions(
            {revision(meeting, "a", "application_audio", {said(20, 22, "Let us book the room for Friday.")}),
             revision(meeting, "m", "microphone", {said(20.5, 22, "Let's book the room for Friday.")})},
            meeting),
        meeting, Date{1});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sourceID, "microphone");
    // The two keys differ, "let us" against "let s", so the duplicate check has to treat both
    // spellings as one while the kept item's key stays as its own words made it.
    EXPECT_EQ(items[0].matchKey, "let s book the room for friday");

    // Apart in time, they are two.
    const auto apart = ActionItemExtractor::extract(
        {revision(meeting, "a", "application_audio",
                  {said(20, 22, "Let us book the room for Friday."), said(40, 42, "Let's book the room for Friday.")})},
        meeting, Date{1});
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_EQ(apart[0].matchKey, "let us book the room for friday");
}

TEST(ActionItemExtractorTest, OffsetsFromUtf16FractionsRoundedToMilliseconds) {
    const Meeting meeting = wednesdayMeeting();
    // The second sentence starts at UTF-16 unit 20 of 40.
    const std::string first = "Aaaa bbbb cccc ddd. ";
    const std::string second = "We will send it now.";
    // The text is plain ASCII, so its byte count equals its UTF-16 length. The expected 12.0 below
    // depends on this split.
    ASSERT_EQ(first.size() + second.size(), 40u);
    struct Case {
        const char* name;
        TranscriptUtterance utterance;
        double expected;
    };
    // The offset is the start plus the sentence's share of the duration: 10 + 4 × 20/40 = 12. An
    // end before the start counts as no duration, which leaves 10. 12.0625 is exact in binary, so
    // it is a true half millisecond: rounding halves to even would give 12.062. The opening
    // sentence yields no item, so one is expected in each case.
    const std::vector<Case> cases = {
        {"fraction of the duration", said(10, 14, first + second), 12.0},
        {"end before start", said(10, 4, first + second), 10.0},
        {"rounded", said(12.3456, 12.3456, second), 12.346},
        {"half a millisecond rounds away from zero", said(12.0625, 12.0625, second), 12.063},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto items = ActionItemExtractor::extract({revision(meeting, "r", "microphone", {item.utterance})},
                                                        meeting, Date{1});
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].offset, item.expected);
    }
}

TEST(ActionItemExtractorTest, Owners) {
    const Meeting meeting = wednesdayMeeting();
    const std::string sentence = "Can you review the contract draft?";
    struct Case {
        const char* name;
        std::string source;
        std::optional<std::string> speaker;
        std::string expected;
    };
    // The microphone's speaker name is ignored in favour of "You". On another source the name is
    // trimmed, and one made only of spaces counts as no name, giving "Others".
    const std::vector<Case> cases = {
        {"microphone with a speaker name", "microphone", "Guest 1", "You"},
        {"other source, spaced speaker", "application_audio", "  Guest 2 \n", "Guest 2"},
        {"blank speaker", "application_audio", "   ", "Others"},
        {"no speaker", "application_audio", std::nullopt, "Others"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto items = ActionItemExtractor::extract(
            {revision(meeting, "r", item.source, {said(1, 2, sentence, item.speaker)})}, meeting, Date{1});
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].owner, item.expected);
    }
}

TEST(ActionItemExtractorTest, DueDatesCountFromTheMeetingsStart) {
    const Meeting meeting = wednesdayMeeting();
    const auto items = ActionItemExtractor::extract(
        {revision(meeting, "r", "microphone", {said(1, 2, "Send the slides by Friday."), said(9, 10, "We need to finish the audit by the 20th.")})},
        meeting, Date{2'000'000'000});
    ASSERT_EQ(items.size(), 2u);
    const ZonedCalendar calendar = ZonedCalendar::gregorian(zone);
    EXPECT_EQ(items[0].dueDate, calendar.date(2025, 3, 14, 12));
    EXPECT_EQ(items[1].dueDate, calendar.date(2025, 3, 20, 12));
}

TEST(ActionItemExtractorTest, CapOfFiveHundredInProcessingOrder) {
    const Meeting meeting = wednesdayMeeting();
    std::vector<TranscriptUtterance> utterances;
    for (int index = 0; index < 520; ++index) {
        // Starts run backwards from 1000 to 481, so processing order is the reverse of time order.
        // Neighbours are one second apart, inside the duplicate window, and only the number in the
        // text keeps them separate.
        utterances.push_back(said(1000 - index, 1000 - index, "We need to fix bug number " + std::to_string(index) + "."));
    }
    const auto items = ActionItemExtractor::extract({revision(meeting, "r", "microphone", utterances)}, meeting, Date{1});
    ASSERT_EQ(items.size(), 500u);
    // The cap keeps utterances 0 to 499, with offsets 1000 down to 501, and the result is then
    // sorted by offset. Sorting before the cut would have kept 481 to 980.
    EXPECT_EQ(items.front().offset, 501.0); // utterance 499 is the last kept
    EXPECT_EQ(items.back().offset, 1000.0);
}

TEST(ActionItemExtractorTest, StableAcrossExtractionTimes) {
    const Meeting meeting = wednesdayMeeting();
    const std::vector<TranscriptDocument> documents = {revision(
        meeting, "r", "microphone",
        {said(1, 5, "So, I'll send the budget report tomorrow. Can you book the room?"),
         said(7, 9, "Vou mandar o contrato at\xC3\xA9 sexta-feira.")})};
    auto first = ActionItemExtractor::extract(documents, meeting, Date{1});
    auto second = ActionItemExtractor::extract(documents, meeting, Date{999'999});
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    for (std::size_t index = 0; index < first.size(); ++index) {
        EXPECT_EQ(first[index].createdAt, Date{1});
        // Levels the one field that is meant to differ, so the whole-item comparison covers the
        // rest, ids included.
        second[index].createdAt = Date{1};
        EXPECT_EQ(first[index], second[index]);
    }
}

} // namespace
} // namespace mirvak
