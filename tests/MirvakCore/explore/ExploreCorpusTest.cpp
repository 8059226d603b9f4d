/*
 * Checks the explore data model from the bottom up: moments, meetings, the packed lists that hold
 * a meeting's prepared text data, and the corpus over several meetings. Two helpers build the
 * fixtures, and meetings pass through ExploreMeeting::make, so the tests see utterances already
 * sorted and prepared. The corpus tests then feed such meetings to ExploreCorpus::of and read back
 * order, index, counts and context. Expected values are written out by hand, or taken from the
 * plain function or container that the packed form must agree with. The tests share no state, so
 * they can run in any order.
 */
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreFoldedTextList.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreRangeList.h"
#include "MirvakCore/explore/ExploreTermList.h"
#include "MirvakCore/explore/ExploreTextList.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Fixes the source to "app" so that a test names just what it varies. The order of arguments
// follows the aggregate's field order, so a field added or moved there must be mirrored here.
ExploreUtterance line(std::string id, double start, double end, std::string text, std::string speaker = "Others") {
    return ExploreUtterance{std::move(id), "app", start, end, std::move(text), std::move(speaker), false};
}

// The title carries a browser suffix on purpose: tests that expect "Weekly sync" rely on it being
// stripped. Going through make matters too, since that is what sorts the utterances and fills the
// prepared data.
ExploreMeeting meetingOf(std::string id, double startedAt, std::vector<ExploreUtterance> utterances = {}) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Weekly sync - Google Chrome";
    fields.startedAt = Date{startedAt};
    fields.utterances = std::move(utterances);
    return ExploreMeeting::make(std::move(fields), ExploreFeatures{});
}

TEST(ExploreMoment, IdsJoinMeetingTenthsAndTextHash) {
    // One row per way an offset becomes the number between @ and #. The offset is scaled to tenths
    // and rounded: 12.34 gives 123.4 and so 123, 0.25 gives 2.5 and so 3, and -0.25 gives -3.
    // Values outside the signed 64-bit range stop at its ends, and not-a-number becomes 0. Rows
    // with the same text share the same part after #.
    struct Case {
        const char* name;
        double offset;
        const char* text;
        const char* id;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        // name                     offset     text     id
        {"tenths", 12.34, "abc", "M@123#3ij4032qvzk23"},
        {"half up", 0.25, "abc", "M@3#3ij4032qvzk23"},
        {"half away from zero", -0.25, "abc", "M@-3#3ij4032qvzk23"},
        {"empty text", 0, "", "M@0#33niihzj4ux45"},
        {"not a number", nan, "abc", "M@0#3ij4032qvzk23"},
        {"infinity", infinity, "abc", "M@9223372036854775807#3ij4032qvzk23"},
        {"minus infinity", -infinity, "abc", "M@-9223372036854775808#3ij4032qvzk23"},
        {"huge", 1e300, "abc", "M@9223372036854775807#3ij4032qvzk23"},
    };
    const ExploreMeeting meeting = meetingOf("M", 0);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ExploreMoment::make(meeting, "app", item.offset, item.text, std::nullopt, std::nullopt).id(),
                  item.id);
    }
    // Same meeting and offset, so only the text hash can tell the two ids apart; a single trailing
    // space has to be enough.
    EXPECT_NE(ExploreMoment::make(meeting, "app", 1, "abc", std::nullopt, std::nullopt).id(),
              ExploreMoment::make(meeting, "app", 1, "abc ", std::nullopt, std::nullopt).id());
}

// A set of moments keeps one of two equal moments and both of two that
// differ in any one field; a moment at 0 and one at -0 are equal and so
// hash alike.
TEST(ExploreMoment, HashedSetsFollowEquality) {
    const ExploreMeeting meeting = meetingOf("M", 0);
    const ExploreMoment base = ExploreMoment::make(meeting, "app", 0.0, "abc", std::string("Ada"), 2.0);
    // Seven copies of the base, each then changed in one field. They also differ from one another,
    // so the set has to end with 1 + 7 = 8 entries.
    std::vector<ExploreMoment> variants(7, base);
    variants[0].meetingID = "N";
    variants[1].meetingTitle = "Other";
    variants[2].meetingStartedAt = Date{1};
    variants[3].sourceID = "mic";
    variants[4].text = "abd";
    variants[5].speaker.reset();
    variants[6].end = 3.0;
    std::unordered_set<ExploreMoment> set{base};
    ExploreMoment negativeZero = base;
    negativeZero.offset = -0.0;
    // Zero and negative zero compare equal but have different bit patterns, so a hash taken over
    // the raw bits would break the rule that equal values hash alike, and the set could then keep
    // both.
    ASSERT_EQ(negativeZero, base);
    EXPECT_EQ(std::hash<ExploreMoment>{}(negativeZero), std::hash<ExploreMoment>{}(base));
    set.insert(negativeZero);
    EXPECT_EQ(set.size(), 1u);
    for (const ExploreMoment& variant : variants) {
        set.insert(variant);
    }
    EXPECT_EQ(set.size(), 1u + variants.size());
}

TEST(ExploreMoment, MadeFromAMeetingUtteranceOrSentence) {
    const ExploreMeeting meeting = meetingOf("M", 100);
    const ExploreMoment made = ExploreMoment::make(meeting, "mic", 5, "x", "You", 3);
    EXPECT_EQ(made.meetingTitle, "Weekly sync") << "the cleaned title";
    EXPECT_EQ(made.meetingStartedAt, Date{100});
    EXPECT_EQ(made.end, 5) << "an end before the offset is raised to it";

    const ExploreUtterance utterance = line("u", 10, 20, "This is it", "Bo");
    // The time inside an utterance is interpolated by position in its text. "This is it" has 10
    // characters over 10 seconds, and the first "is" covers characters 2 to 4, so it runs from 10
    // + 2 = 12 to 10 + 4 = 14.
    const ExploreMoment sentence = ExploreMoment::of(meeting, utterance, "is");
    EXPECT_EQ(sentence.offset, 12) << "the first \"is\" lies inside \"This\"";
    EXPECT_EQ(sentence.end, 14);
    EXPECT_EQ(sentence.text, "is");
    EXPECT_EQ(sentence.speaker, "Bo");
    // A sentence that does not occur in the text has no position to interpolate, so the moment
    // falls back to the span of the whole utterance.
    const ExploreMoment missing = ExploreMoment::of(meeting, utterance, "nowhere");
    EXPECT_EQ(missing.offset, 10);
    EXPECT_EQ(missing.end, 20);
    // Without a sentence the utterance's own times are used, and the rule for a reversed end still
    // holds: 7 lies before 8 and is raised to 8.
    const ExploreMoment whole = ExploreMoment::of(meeting, line("v", 8, 7, "late", "Bo"));
    EXPECT_EQ(whole.offset, 8);
    EXPECT_EQ(whole.end, 8);

    // Fractions of a second are cut off, not rounded: 75.9 shows as 1:15. From an hour on, minutes
    // are padded to two digits: 3725 = 3600 + 2 * 60 + 5 gives 1:02:05.
    EXPECT_EQ(ExploreMoment::make(meeting, "app", 75.9, "", std::nullopt, std::nullopt).timestamp(), "1:15");
    EXPECT_EQ(ExploreMoment::make(meeting, "app", 3725, "", std::nullopt, std::nullopt).timestamp(), "1:02:05");
}

TEST(ExploreMeeting, ContextWindowsAndTalkTime) {
    // Handed over as c, a, b so that the order checked below can come only from the sort in make.
    const ExploreMeeting meeting = meetingOf(
        "M", 0, {line("c", 20, 25, "third", "Bo"), line("a", 0, 4, "first", "You"), line("b", 10, 12, "second", "Bo")});
    const auto ids = [](const std::vector<ExploreUtterance>& lines) {
        std::vector<std::string> result;
        for (const ExploreUtterance& utterance : lines) {
            result.push_back(utterance.id);
        }
        return result;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(meeting.utterances), (Ids{"a", "b", "c"})) << "sorted into utterance order";
    // 19.6 lies in the gap between the end of b at 12 and the start of c at 20. With a radius of 0
    // the result is the one utterance chosen as the centre.
    EXPECT_EQ(ids(meeting.context(19.6, 0)), Ids{"c"}) << "0.4 s before the third utterance";
    // An offset before the first utterance centres on that one; the radius of 1 then adds b, there
    // being nothing earlier to add.
    EXPECT_EQ(ids(meeting.context(-10, 1)), (Ids{"a", "b"}));
    // A radius larger than the meeting is cut at both ends instead of reaching past the list.
    EXPECT_EQ(ids(meeting.context(11, 5)), (Ids{"a", "b", "c"}));
    EXPECT_EQ(ids(meeting.context(11, 0)), Ids{"b"});
    // Talk time sums the durations per speaker: Bo has 5 + 2 = 7 seconds, You has 4.
    EXPECT_EQ(meeting.talkTime(), (std::map<std::string, double>{{"Bo", 7}, {"You", 4}}));
    EXPECT_TRUE(meeting.isTranscribed());
    ASSERT_EQ(meeting.prepared.folded.size(), 3u);
    // The caller supplies the buffer because the fold of an ASCII line is not stored and has to be
    // rebuilt when read.
    std::string scratch;
    EXPECT_EQ(meeting.foldedText(0, scratch), "first");

    const ExploreMeeting silent = meetingOf("N", 0);
    EXPECT_TRUE(silent.talkTime().empty());
    EXPECT_TRUE(silent.context(0, 3).empty());
    EXPECT_FALSE(silent.isTranscribed());
}

// A made meeting keeps the sentence ranges of most texts (one sentence, the
// whole text) as none; each utterance must still split as its text does.
TEST(ExploreMeeting, PreparedSentencesSplitAsTheTextsDo) {
    // Covers the places where range keeping could go wrong: several sentences with a double space
    // between them, no closing mark, spaces at either end, multi-byte letters, an invalid byte,
    // and a lone mark.
    const std::vector<std::string> texts{
        "We agreed on the budget.",
        "We agreed. Ship it!  Really?",
        "no break here",
        "Ship it.  ",
        "  Leading space. Then more.",
        "Caf\xc3\xa9 com leite? Sim.",
        "Broken \xff byte. Second one.",
        "!",
    };
    std::vector<ExploreUtterance> lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Rising start times keep the sorted utterances in the order of the texts, which the
        // checks on entries 0 and 1 at the end depend on.
        lines.push_back(line("u" + std::to_string(i), static_cast<double>(i), static_cast<double>(i) + 1, texts[i]));
    }
    const ExploreMeeting meeting = meetingOf("M", 0, lines);
    // Stops the test here if nothing was prepared, since the last two checks index straight into
    // the prepared sentences.
    ASSERT_TRUE(meeting.isPrepared());
    for (std::size_t i = 0; i < meeting.utterances.size(); ++i) {
        const std::string& text = meeting.utterances[i].text;
        EXPECT_EQ(meeting.sentences(i), ExploreLanguage::sentences(text)) << text;
    }
    EXPECT_TRUE(meeting.prepared.sentences[0].empty()) << "one sentence over the whole text keeps no range";
    EXPECT_EQ(meeting.prepared.sentences[1].size(), 3u);
}

// A meeting's folded texts and sentence ranges share one block each: every
// entry must come back as it went in, an empty one first, between others
// and last included, also after the spare room is given back.
TEST(ExploreMeeting, PreparedListsHandBackEachEntryAsPushed) {
    const std::vector<std::string> texts{"", "first", "", "caf\xc3\xa9 com leite", "x", ""};
    const std::vector<std::vector<text::ByteRange>> ranges{{}, {{0, 3}, {4, 9}}, {}, {{2, 5}}, {}};
    ExploreTextList folded;
    folded.reserve(texts.size(), 4);
    for (const std::string& text : texts) {
        folded.push_back(text);
    }
    ExploreRangeList sentences;
    for (const auto& entry : ranges) {
        sentences.push_back(entry);
    }
    // The order matters: the lists are read as filled first, then shrunk in place and read again,
    // so the second pass shows that moving to a tighter block keeps the entries' bounds.
    for (const bool shrunk : {false, true}) {
        SCOPED_TRACE(shrunk ? "shrunk" : "as filled");
        if (shrunk) {
            folded.shrink_to_fit();
            sentences.shrink_to_fit();
        }
        ASSERT_EQ(folded.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(folded[i], texts[i]) << "text " << i;
        }
        ASSERT_EQ(sentences.size(), ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            // Comparing the whole entry also catches a wrong bound: an empty entry must begin and
            // end at the same place, or it would show ranges of its neighbour.
            EXPECT_EQ(std::vector<text::ByteRange>(sentences[i].begin(), sentences[i].end()), ranges[i])
                << "ranges " << i;
        }
    }
}

// Only the folds of lines that are not ASCII are kept; every line, kept or
// not, must read as KeywordTrackers::fold of its text, and a list read back
// from the kept folds must equal the list they were written from.
TEST(ExploreFoldedTextList, EveryLineReadsAsItsFold) {
    // The sharp-s literal is split in two because e is a hex digit and would otherwise be read as
    // part of the escape before it.
    const std::vector<std::string> texts{
        "",
        "already lower case",
        "Mixed Case, with Punctuation 42!",
        "Caf\xc3\xa9 com leite",              // an accent
        "\xef\xbd\x83\xef\xbd\x81\xef\xbd\x86\xef\xbd\x85", // full-width letters
        "Stra\xc3\x9f" "e",                      // full case folding: "strasse"
        "\xcc\x81",                            // a lone mark folds to nothing
        "ALL CAPS",
    };
    ExploreFoldedTextList list;
    for (const std::string& text : texts) {
        list.push_back(text);
    }
    ASSERT_EQ(list.size(), texts.size());
    EXPECT_EQ(list.kept().size(), 3u) << "the accented, full-width and sharp-s lines; the lone mark folds to nothing";

    ExploreFoldedTextList readBack;
    std::size_t next = 0;
    std::string scratch;
    for (const std::string& text : texts) {
        // Rebuilds the list from folds handed in. For an ASCII text the given fold must be
        // dropped; were "ignored" stored, the comparison below would fail.
        readBack.push_back(text, text::isAscii(text) ? std::string_view("ignored") : list.at(next, text, scratch));
        ++next;
    }
    EXPECT_EQ(readBack, list);

    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        // Starts out non-empty so that a fold appended to the buffer, rather than replacing its
        // content, would show up.
        std::string lineScratch = "left over";
        EXPECT_EQ(list.at(i, texts[i], lineScratch), KeywordTrackers::fold(texts[i]));
    }
    std::string other;
    EXPECT_EQ(list.at(1, "\xc3\x89T\xc3\x89", other), "ete") << "a text the line was not made of is folded as asked";
}

TEST(ExploreTermList, ReadsAsTheSortedMapItWasMadeOf) {
    // The map sorts its keys as a, budget, launch date, zone, and the list must keep that order;
    // the index 2 expected for "launch date" follows from it. The entry for "a" has an empty
    // surface and no utterances.
    const std::map<std::string, ExploreTermList::Counted> counted{
        {"budget", {"budget", 5, {0, 3, 9}}},
        {"launch date", {"launch dates", 2, {4}}},
        {"a", {"", 1, {}}},
        // Positions no meeting has stay no utterance of it.
        {"zone", {"zone", 1, {-4, 7, std::int64_t{1} << 40}}},
    };
    const ExploreTermList list(counted);
    ASSERT_EQ(list.size(), counted.size());
    std::size_t i = 0;
    for (const auto& [key, term] : list) {
        SCOPED_TRACE(key);
        const auto& expected = *std::next(counted.begin(), static_cast<std::ptrdiff_t>(i++));
        EXPECT_EQ(key, expected.first);
        EXPECT_EQ(term.surface, expected.second.surface);
        EXPECT_EQ(term.count, expected.second.count);
    }
    EXPECT_EQ(std::vector<std::int32_t>(list.at("budget").utterances.begin(), list.at("budget").utterances.end()),
              (std::vector<std::int32_t>{0, 3, 9}));
    // Positions are narrowed to 32 bits. Both -4 and 2 to the power of 40 come back as -1, while
    // the valid 7 between them keeps its value and place.
    EXPECT_EQ(std::vector<std::int32_t>(list.at("zone").utterances.begin(), list.at("zone").utterances.end()),
              (std::vector<std::int32_t>{-1, 7, -1}));
    EXPECT_TRUE(list.at("a").utterances.empty());
    EXPECT_EQ(list.find("launch date")->second.surface, "launch dates");
    EXPECT_EQ(list.find("launch date").index(), 2u);
    // The absent keys fall before the first key, between two keys, and after the last. "launch" is
    // a prefix of a real key and "budgets" extends one, so landing near a key in sorted order must
    // not count as a match.
    for (const std::string_view absent : {"", "b", "launch", "zzz", "budgets"}) {
        EXPECT_FALSE(list.contains(absent)) << absent;
        EXPECT_EQ(list.find(absent), list.end()) << absent;
    }
    // Unlike find, which returns end for an absent key, at throws.
    EXPECT_THROW(list.at("nothing"), std::out_of_range);
    EXPECT_EQ(list, ExploreTermList(counted));
    EXPECT_NE(list, ExploreTermList({{"budget", {"budget", 5, {0, 3, 9}}}}));
    EXPECT_TRUE(ExploreTermList().empty());

    // Appended in key order only: a key equal to or before the last one is
    // refused and leaves the list as it was.
    ExploreTermList appended;
    const std::vector<std::int64_t> positions{1, 2};
    EXPECT_TRUE(appended.append("m", "m", 1, positions));
    // The refused call carries a different surface, so the final comparison would reveal it if it
    // had overwritten the first entry.
    EXPECT_FALSE(appended.append("m", "again", 1, positions));
    EXPECT_FALSE(appended.append("a", "a", 1, positions));
    EXPECT_TRUE(appended.append("n", "n", 2, {}));
    appended.shrink_to_fit();
    // Equality with a list built from just m and n shows that neither refused append left anything
    // behind, and that appending and building from a map give the same list.
    EXPECT_EQ(appended, ExploreTermList({{"m", {"m", 1, {1, 2}}}, {"n", {"n", 2, {}}}}));
}

TEST(ExploreMeeting, DisplayTitleCleansTheEventTitleOrTheMeetingsOwn) {
    ExploreMeeting meeting = meetingOf("M", 0);
    EXPECT_EQ(meeting.displayTitle(), "Weekly sync");
    // A calendar title takes precedence over the meeting's own and gets the same cleaning, here
    // with a bar as separator instead of a dash. It is set after make, so displayTitle has to read
    // the field's current value.
    meeting.calendarTitle = "Budget review | Google Chrome";
    EXPECT_EQ(meeting.displayTitle(), "Budget review");
    meeting.calendarTitle = " \t ";
    EXPECT_EQ(meeting.displayTitle(), "Weekly sync") << "a blank event title counts as none";
}

TEST(ExploreCorpus, NewestFirstIndexedAndLookedUp) {
    // a and b start at the same time, which forces the tie to be settled by id; b has no
    // utterances, so it counts as a meeting but not as a transcribed one.
    ExploreMeeting a = meetingOf("a", 50, {line("x", 0, 1, "hello")});
    ExploreMeeting b = meetingOf("b", 50);
    ExploreMeeting older = meetingOf("older", 10, {line("y", 30, 31, "late")});
    a.features.terms = {{"budget", {"budget", 5, {0}}}};
    older.features.terms = {{"budget", {"budget", 1, {0}}}, {"plan", {"plan", 1, {0}}}};
    // Passed oldest first, so the expected order has to come from the sort in of. The problem
    // strings are handed through unchanged.
    const ExploreCorpus corpus = ExploreCorpus::of({older, a, b}, {"older: problem"});
    std::vector<std::string> order;
    for (const auto& meeting : corpus.meetings()) {
        order.push_back(meeting->id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "older"})) << "equal starts: the greater id first";
    EXPECT_EQ(corpus.index(), (std::map<std::string, std::int64_t>{{"b", 0}, {"a", 1}, {"older", 2}}));
    EXPECT_EQ(corpus.problems(), std::vector<std::string>{"older: problem"});
    EXPECT_EQ(corpus.transcribedCount(), 2);
    ASSERT_NE(corpus.meeting("older"), nullptr);
    EXPECT_EQ(corpus.meeting("older")->startedAt, Date{10});
    EXPECT_EQ(corpus.meeting("missing"), nullptr);
    // Counts meetings, not occurrences: budget appears 5 times in a and once in older, which makes
    // 2, not 6.
    EXPECT_EQ(corpus.termDocumentFrequency(), (std::map<std::string, std::int64_t>{{"budget", 2}, {"plan", 1}}));
    // The moment carries the id of its meeting, which is how the corpus knows whose utterances to
    // search. Context of radius 2 still yields one line, as that meeting has no more.
    const ExploreMoment moment = ExploreMoment::make(*corpus.meeting("older"), "app", 30, "late", {}, {});
    ASSERT_EQ(corpus.context(moment, 2).size(), 1u);
    EXPECT_EQ(corpus.context(moment, 2)[0].id, "y");
}

TEST(ExploreCorpus, TwoMeetingsOfOneIdBothStayAndTheFirstIsFound) {
    const ExploreCorpus corpus = ExploreCorpus::of({meetingOf("same", 10), meetingOf("same", 20)}, {});
    ASSERT_EQ(corpus.meetings().size(), 2u);
    // The index has a single slot per id and keeps the lower position. The meeting that started at
    // 20 sorts first and takes 0; the one at 10 stays in the list but cannot be reached by id.
    EXPECT_EQ(corpus.index(), (std::map<std::string, std::int64_t>{{"same", 0}}));
    ASSERT_NE(corpus.meeting("same"), nullptr);
    EXPECT_EQ(corpus.meeting("same")->startedAt, Date{20}) << "the first in corpus order";
}

TEST(ExploreCorpus, TheEmptyCorpus) {
    const ExploreCorpus& empty = ExploreCorpus::empty();
    EXPECT_TRUE(empty.meetings().empty());
    EXPECT_TRUE(empty.problems().empty());
    EXPECT_TRUE(empty.index().empty());
    EXPECT_EQ(empty.transcribedCount(), 0);
    EXPECT_EQ(empty.meeting("any"), nullptr);
    EXPECT_TRUE(empty.termDocumentFrequency().empty());
    // A default moment matches no meeting here, and the answer is an empty context rather than an
    // error.
    EXPECT_TRUE(empty.context(ExploreMoment{}, 3).empty());
}

} // namespace
} // namespace mirvak
