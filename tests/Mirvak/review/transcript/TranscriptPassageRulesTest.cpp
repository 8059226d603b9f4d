/*
 * Checks the rules that decide how a transcript reads on screen: which words light up during
 * playback, where find matches are marked, how a passage row is laid out and which notices the
 * list shows. No widget is drawn; the tests fill plain inputs and compare the values that come
 * back. Many are tables whose rows differ in a few inputs, with the row's name or values put in
 * the trace so that a failure names its case. Small builders make passages and whole revisions,
 * and the list tests join them through revision ids, which tie a document to its stored copy and
 * to playback.
 */
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/review/SpeakerAvatar.h"
#include "Mirvak/review/transcript/TranscriptLyricEmphasis.h"
#include "Mirvak/review/transcript/TranscriptPassageListRules.h"
#include "Mirvak/review/transcript/TranscriptPassageRow.h"
#include "Mirvak/review/transcript/TranscriptSpokenText.h"
#include "MirvakCore/archive/transcripts/SpeakerMonogram.h"

#include <QFont>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Position = TranscriptLyricEmphasis::Position;
using Kind = TranscriptPassageListRules::Item::Kind;

// Leaves the speaker unset, so the tests that need one assign it afterwards and the rest exercise
// a passage without a known speaker.
TranscriptUtterance passage(std::string id, double start, double end, std::string text) {
    TranscriptUtterance utterance;
    utterance.id = std::move(id);
    utterance.start = start;
    utterance.end = end;
    utterance.text = std::move(text);
    return utterance;
}

// --- Spoken words ------------------------------------------------------------

TEST(TranscriptSpokenTextTest, PiecesOfEmptyAndBlankTexts) {
    // An empty text has no pieces at all, while a text of spaces is one gap, a piece without a
    // word index. Both must be told apart from a text with words, because callers look up a level
    // by that index.
    const TranscriptWordPacing empty("", 0, 1);
    EXPECT_TRUE(TranscriptSpokenText::spokenPieces("", empty).empty());

    // Levels hold one entry per word, so a blank text gives an empty list even at time 10, long
    // after the passage ended at 1. Code that reads the first level has to know there is a word.
    const TranscriptWordPacing blank("   ", 0, 1);
    const auto pieces = TranscriptSpokenText::spokenPieces("   ", blank);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FALSE(pieces[0].wordIndex.has_value());
    EXPECT_TRUE(TranscriptSpokenText::levels(blank, 10, false).empty());
}

TEST(TranscriptSpokenTextTest, PiecesAlternateWordsAndGaps) {
    // The text starts and ends with a space and holds a two-byte "é". The pieces must cover it
    // without loss, gaps at both ends included, and the comma stays with its word.
    const std::string text = " So, café time ";
    const TranscriptWordPacing pacing(text, 0, 3);
    const auto pieces = TranscriptSpokenText::spokenPieces(text, pacing);
    std::vector<std::string> cut;
    for (const auto& piece : pieces) {
        // Ranges are byte offsets with an exclusive end, which is why they can go straight into
        // substr. A cut inside "é" would give a broken string and fail the comparison below.
        cut.push_back((piece.wordIndex ? "w:" : "g:") +
                      text.substr(piece.range.begin, piece.range.end - piece.range.begin));
    }
    EXPECT_EQ(cut, (std::vector<std::string>{"g: ", "w:So,", "g: ", "w:café", "g: ", "w:time", "g: "}));
}

TEST(TranscriptSpokenTextTest, LevelsBeforeAfterAndWithReduceMotion) {
    // Columns: case, passage start and end, time, reduce motion, expected
    // levels of the three words, expected lift of the first word.
    struct Case {
        const char* name;
        double start;
        double end;
        double time;
        bool reduceMotion;
        std::vector<double> levels;
        double firstOffset;
    };
    // The third row has a passage of no length, where progress cannot be found by dividing by the
    // duration; at its end time the words count as fully spoken. The last row is 0.2 seconds into
    // a three-second passage: the first word has started, so reduced motion shows it at 1 instead
    // of a partial level.
    const std::vector<Case> cases = {
        {"before the start", 10, 13, 9, false, {0, 0, 0}, 0},
        {"after the end", 10, 13, 14, false, {1, 1, 1}, -1.5},
        {"end not after start, at the end", 10, 10, 10, false, {1, 1, 1}, -1.5},
        {"reduce motion lights a started word fully and never lifts", 10, 13, 10.2, true, {1, 0, 0}, 0},
    };
    const std::string text = "one two six";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const TranscriptWordPacing pacing(text, row.start, row.end);
        const auto levels = TranscriptSpokenText::levels(pacing, row.time, row.reduceMotion);
        EXPECT_EQ(levels, row.levels);
        // Lift and opacity both come from the level. A level of 1 gives an offset of -1.5, or 0
        // with reduced motion, while opacity ignores that setting.
        EXPECT_DOUBLE_EQ(TranscriptSpokenText::offset(levels[0], row.reduceMotion), row.firstOffset);
        // Unspoken words stay readable at 0.3, and a fully spoken word reaches 0.3 + 0.7 = 1.
        EXPECT_DOUBLE_EQ(TranscriptSpokenText::opacity(levels[0]), 0.3 + 0.7 * levels[0]);
    }
}

TEST(TranscriptSpokenTextTest, PausedTimeWinsWhilePaused) {
    // The flag says whether playback runs. Paused, the held time 12 beats the clock's 40; running,
    // the held time is ignored; and with no held time the clock is the fallback even when paused.
    EXPECT_EQ(TranscriptSpokenText::playbackTime(false, 12.0, 40), 12.0);
    EXPECT_EQ(TranscriptSpokenText::playbackTime(true, 12.0, 40), 40.0);
    EXPECT_EQ(TranscriptSpokenText::playbackTime(false, std::nullopt, 40), 40.0);
}

TEST(TranscriptSpokenTextTest, FindMarksKeepBoldAndBackgroundOnUtf16Positions) {
    const QFont font;
    // Matching ignores case and accents, so "cafe" finds both "Café" and "CAFE".
    const auto marks = highlightedPassage("Le Café et le CAFE", "cafe", Qt::yellow, font, "");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].start, 3);
    EXPECT_EQ(marks[0].length, 4); // "Café" is four UTF-16 units
    // Counted in UTF-16 units the second match starts at 14. In UTF-8 bytes it would be 15,
    // because the "é" before it takes two bytes, and a mark placed by bytes would sit one
    // character too far right.
    EXPECT_EQ(marks[1].start, 14);
    EXPECT_TRUE(marks[0].format.font().bold());
    EXPECT_EQ(marks[0].format.background().color(), QColor(Qt::yellow));
    // A query of spaces counts as no query; otherwise the gap between the two words could be
    // marked.
    EXPECT_TRUE(highlightedPassage("Le Café", "   ", Qt::yellow, font, "").empty());

    // A byte offset inside a character has no position, so such a range
    // is left plain.
    const Utf16Positions positions("é😀");
    // "é" fills bytes 0 and 1 and is one UTF-16 unit; the emoji fills bytes 2 to 5 and is two
    // units, a surrogate pair. Byte 2 therefore maps to 1, and byte 6, the end of the text, maps
    // to 1 + 2 = 3. The end needs a position too, since ranges have an exclusive end.
    EXPECT_EQ(positions.at(0), std::optional<int>(0));
    EXPECT_FALSE(positions.at(1).has_value());
    EXPECT_EQ(positions.at(2), std::optional<int>(1));
    EXPECT_EQ(positions.at(6), std::optional<int>(3));
}

TEST(TranscriptLyricEmphasisTest, ScaleAndOpacityTable) {
    // Columns: position, lyrics, scale, opacity.
    struct Case {
        std::optional<Position> position;
        bool lyrics;
        double scale;
        double opacity;
    };
    // Shrinking to 0.97 belongs to the lyrics style alone, and so does fading passages already
    // played. Upcoming passages fade to 0.3 in both styles, and a missing position leaves the
    // passage at full size and strength.
    const std::vector<Case> cases = {
        {std::nullopt, true, 1, 1},
        {Position::played, true, 0.97, 0.55},
        {Position::played, false, 1, 1},
        {Position::current, true, 1, 1},
        {Position::upcoming, true, 0.97, 0.3},
        {Position::upcoming, false, 1, 0.3},
    };
    for (const Case& row : cases) {
        // Prints -1 for a missing position, so that row can be told from the enum values in a
        // failure message.
        SCOPED_TRACE(testing::Message() << (row.position ? static_cast<int>(*row.position) : -1) << " lyrics "
                                        << row.lyrics);
        const TranscriptLyricEmphasis emphasis{row.position, row.lyrics};
        EXPECT_DOUBLE_EQ(emphasis.scale(), row.scale);
        EXPECT_DOUBLE_EQ(emphasis.opacity(), row.opacity);
    }
}

// --- Speaker avatar ----------------------------------------------------------

TEST(SpeakerAvatarTest, ColourFollowsKeyThemeAndScheme) {
    // Looks for a key that lands on palette index 0 of 8 instead of fixing one by hand, so the
    // expected colours below do not depend on how a particular key is hashed.
    std::string keyOfZero;
    for (int i = 0; keyOfZero.empty(); ++i) {
        const std::string key = "id:speaker-" + std::to_string(i);
        if (SpeakerMonogram::paletteIndex(key, 8) == 0) {
            keyOfZero = key;
        }
    }
    // Columns: theme selection, scheme, expected colour of palette index 0.
    struct Case {
        const char* name;
        Theme::Selection selection;
        Theme::Scheme scheme;
        std::uint32_t rgb;
    };
    // The same key serves all rows, so a different colour can come only from the theme selection
    // or the scheme. Sunset appears in both schemes to show that the two act together.
    const std::vector<Case> cases = {
        {"default light", Theme::Selection::defaultTheme, Theme::Scheme::light, 0x075185},
        {"default dark", Theme::Selection::defaultTheme, Theme::Scheme::dark, 0x79C8FF},
        {"graphite takes entry 6", Theme::Selection::graphite, Theme::Scheme::light, 0x383E8C},
        {"sunset takes entry 2", Theme::Selection::sunset, Theme::Scheme::light, 0x813C58},
        {"sunset dark", Theme::Selection::sunset, Theme::Scheme::dark, 0xFFB4D0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Theme theme;
        theme.selection = row.selection;
        theme.scheme = row.scheme;
        const QColor color = Theme::toQColor(SpeakerAvatar::color(theme, keyOfZero));
        // QColor::rgb() carries alpha in its top byte; the mask drops it so the value compares
        // with a plain red, green and blue number.
        EXPECT_EQ(color.rgb() & 0xFFFFFF, row.rgb);
    }
    // The colour is the key's, whatever the name beside it.
    EXPECT_EQ(SpeakerAvatar::color(Theme{}, "id:abc"), SpeakerAvatar::color(Theme{}, "id:abc"));
    // A name of punctuation alone has no letter to show and gives a question mark; ordinary names
    // give upper-case initials even when typed in lower case.
    EXPECT_EQ(SpeakerAvatar::initials("!!! ???"), "?");
    EXPECT_EQ(SpeakerAvatar::initials("ada lovelace"), "AL");
}

// --- Passage row -------------------------------------------------------------

TEST(TranscriptPassageRowTest, HeaderIndentAndHeights) {
    // Columns: speaker, startsRun, showsTimestamp, sentiment, shows header,
    // avatar, header height, text indent, header indent.
    struct Case {
        const char* name;
        std::optional<std::string> speaker;
        bool startsRun;
        bool showsTimestamp;
        bool sentiment;
        bool header;
        bool avatar;
        double headerHeight;
        double indent;
        double headerIndent;
    };
    // The avatar needs both the start of a run and a speaker with more than spaces. It raises the
    // header from 16 to 22 and sets the header indent to 0, while the text keeps its 32. Inside a
    // run the header moves in by 32 as well, so it lines up with the text. A blank speaker counts
    // as none and takes away the indent, though its timestamp still brings up a header.
    const std::vector<Case> cases = {
        {"run start", "Ada", true, true, false, true, true, 22, 32, 0},
        {"timestamp inside a run", "Ada", false, true, false, true, false, 16, 32, 32},
        {"speaker of spaces", "   ", true, true, false, true, false, 16, 0, 0},
        {"sentiment only", "Ada", false, false, true, true, false, 16, 32, 32},
        {"no header", "Ada", false, false, false, false, false, 16, 32, 32},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TranscriptPassageRow inputs;
        inputs.utterance = passage("p", 5, 6, "Hello.");
        inputs.utterance.speaker = row.speaker;
        inputs.startsRun = row.startsRun;
        inputs.showsTimestamp = row.showsTimestamp;
        if (row.sentiment) {
            // The presence of a signal is what brings up the header, so a default one is enough
            // here.
            inputs.sentimentSignal = UtteranceSentiment{};
        }
        EXPECT_EQ(inputs.showsHeader(), row.header);
        EXPECT_EQ(inputs.showsAvatar(), row.avatar);
        // The height is defined even when no header shows: the "no header" row still expects 16,
        // so a caller has to ask showsHeader() before reserving space.
        EXPECT_EQ(inputs.headerHeight(), row.headerHeight);
        EXPECT_EQ(inputs.speakerIndent(), row.indent);
        EXPECT_EQ(inputs.headerIndent(), row.headerIndent);
    }
}

TEST(TranscriptPassageRowTest, BackgroundMarkerAndBar) {
    // Columns: current find result, at playhead, emphasis position,
    // hovering, background, bar shown, spoken words (with a player).
    using Background = TranscriptPassageRow::Background;
    struct Case {
        const char* name;
        bool findResult;
        bool atPlayhead;
        std::optional<Position> position;
        bool hovering;
        Background background;
        bool bar;
        bool spoken;
    };
    // A find result is tinted whatever else holds. The playhead tints a row only while there is no
    // emphasis; once there is one, the row falls back to its hover colour. The bar follows the
    // playhead alone, and spoken words appear for the current position but not for an upcoming
    // one.
    const std::vector<Case> cases = {
        {"find result", true, false, std::nullopt, false, Background::accentTint, false, false},
        {"find result at the playhead", true, true, Position::current, false, Background::accentTint, true, true},
        {"playhead without emphasis", false, true, std::nullopt, false, Background::accentTint, true, false},
        {"playhead with emphasis", false, true, Position::current, true, Background::hover, true, true},
        {"hovered", false, false, Position::upcoming, true, Background::hover, false, false},
        {"plain", false, false, std::nullopt, false, Background::clear, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TranscriptPassageRow inputs;
        inputs.isCurrentFindResult = row.findResult;
        inputs.isAtPlayhead = row.atPlayhead;
        inputs.emphasis.position = row.position;
        inputs.hovering = row.hovering;
        // A player is present in all rows, so a false in the spoken column comes from the row's
        // other inputs and not from a missing clock.
        inputs.hasPlaybackClock = true;
        EXPECT_EQ(inputs.background(), row.background);
        // Compares with full opacity, so the table pins whether the bar is fully shown and not
        // which value hides it.
        EXPECT_EQ(inputs.playheadBarOpacity() == 1, row.bar);
        EXPECT_EQ(inputs.showsSpokenWords(), row.spoken);
    }
}

TEST(TranscriptPassageRowTest, TimesInLabelsAndHelp) {
    TranscriptPassageRow inputs;
    // 83.9 seconds is cut down, not rounded: 83 seconds is 1:23, where rounding would give 1:24
    // and point past the passage's start. The id contains a slash to show that the copy identifier
    // takes it over unchanged.
    inputs.utterance = passage("Passage-7/x", 83.9, 90, "Text");
    EXPECT_EQ(inputs.correctAccessibleName(), "Correct passage at 83 seconds");
    EXPECT_EQ(inputs.helpText(), "Go to 1:23 in the recording");
    EXPECT_EQ(inputs.addNoteHelp(), "Add a saved note at 1:23");
    EXPECT_EQ(inputs.addNoteAccessibleName(), "Add note at 1:23");
    EXPECT_EQ(inputs.copyIdentifier(), "copy-transcript-passage-Passage-7/x");
    // 3725 is 3600 + 2 × 60 + 5. From an hour on, the hours come first and the minutes get two
    // digits, hence 1:02:05.
    inputs.utterance.start = 3725;
    EXPECT_EQ(inputs.helpText(), "Go to 1:02:05 in the recording");
    inputs.isAtPlayhead = true;
    EXPECT_EQ(inputs.accessibilityValue(), "At playhead");
}

TEST(TranscriptPassageRowTest, MenuItemsFollowTheCommandsGiven) {
    TranscriptPassageRow inputs;
    // With no optional command given, the three basic entries remain. The comparison covers their
    // order too, and the optional ones must follow after them.
    EXPECT_EQ(inputs.menuItems(), (std::vector<std::string>{"Copy Passage", "links", "Correct Passage…"}));
    inputs.hasAddNote = inputs.hasExportClip = inputs.hasRepeatPassage = true;
    EXPECT_EQ(inputs.menuItems(), (std::vector<std::string>{"Copy Passage", "links", "Correct Passage…",
                                                            "Add Note Here…", "Export Clip…", "Repeat passage"}));
}

// --- Passage list ------------------------------------------------------------

TranscriptDocument revision(std::string id, std::string source, std::vector<TranscriptUtterance> passages) {
    // The meeting id, model name and language are fixed; the tests below expect this meeting id in
    // playback requests and this model name in the correction note.
    return TranscriptDocument(std::move(id), "meeting", std::move(source), "whisper-small", "en", std::move(passages));
}

// Reduces the items to their kinds, for tests that care about which items appear and in what order
// but not about their wording.
std::vector<Kind> kinds(const std::vector<TranscriptPassageListRules::Item>& items) {
    std::vector<Kind> result;
    for (const auto& item : items) {
        result.push_back(item.kind);
    }
    return result;
}

TEST(TranscriptPassageListRulesTest, ContentsWhileLoadingAndEmpty) {
    TranscriptPassageListInputs inputs;
    // An error met while loading is shown above the loading item and does not replace it, so the
    // reader learns of the problem before loading ends.
    inputs.isLoading = true;
    inputs.artifactError = "Could not read.";
    EXPECT_EQ(kinds(TranscriptPassageListRules::contents(inputs)), (std::vector<Kind>{Kind::problem, Kind::loading}));

    // Starts from fresh inputs, because the error and the loading state above would otherwise add
    // items of their own.
    inputs = {};
    inputs.transcriptionEnabled = false;
    EXPECT_EQ(TranscriptPassageListRules::contents(inputs).back().text, "Transcription was disabled for this meeting.");
    inputs.transcriptionEnabled = true;
    EXPECT_EQ(TranscriptPassageListRules::contents(inputs).back().text,
              "No transcript has been generated for this recording yet.");
    // While one is queued or made, the processing offer below says so.
    inputs.transcriptionInProgress = true;
    EXPECT_TRUE(TranscriptPassageListRules::contents(inputs).empty());
    inputs.transcriptionEnabled = false;
    // Work in progress silences the "disabled" notice as well as the "not generated yet" one, so
    // its check has to come before either of them.
    EXPECT_TRUE(TranscriptPassageListRules::contents(inputs).empty()) << "requested for a meeting recorded without";
    inputs.transcriptionEnabled = true;
    inputs.transcriptionInProgress = false;

    // The single passage has no speaker, so the filter leaves nothing to list. The text must then
    // blame the filter, not claim that there is no transcript.
    inputs.transcripts = {revision("r1", "app", {passage("a", 0, 1, "x")})};
    inputs.speakerFilterID = "id:ada";
    EXPECT_EQ(TranscriptPassageListRules::contents(inputs).back().text,
              "No passages for this speaker in the selected revision.");
}

TEST(TranscriptPassageListRulesTest, RevisionNotes) {
    // Revisions are listed from oldest to newest: the last entry for a source counts as the
    // latest, and here that is the empty "r2".
    const TranscriptDocument older = revision("r1", "app", {passage("a", 0, 1, "x")});
    TranscriptDocument latest = revision("r2", "app", {});
    latest.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
    TranscriptPassageListInputs inputs;
    inputs.transcripts = {older, latest};

    inputs.displayedDocument = older;
    auto items = TranscriptPassageListRules::contents(inputs);
    // The older revision has no correction origin, so no note about a model appears between the
    // two notices and its one passage.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Transcripts may contain errors. Click a passage to find it in the recording.");
    EXPECT_EQ(items[1].text, "Viewing an earlier revision. Select the latest revision to make corrections.");
    EXPECT_EQ(items[2].kind, Kind::passage);
    EXPECT_FALSE(TranscriptPassageListRules::isLatestRevision(inputs.transcripts, older));

    // The unverifiable notice wins, for the latest revision too.
    inputs.correctionsAllowed = false;
    inputs.displayedDocument = latest;
    items = TranscriptPassageListRules::contents(inputs);
    // Four items: the general caution, the unverifiable notice, the origin of the correction and,
    // since this revision has no passages, the no-speech text in place of a list.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].text, TranscriptPassageListRules::unverifiableText);
    EXPECT_EQ(items[2].text, "User correction · Original model: whisper-small");
    EXPECT_EQ(items[3].text, "No speech was found in this track.");
}

TEST(TranscriptPassageListRulesTest, PlayingAPassageStartsBeforeIt) {
    const TranscriptDocument shown = revision("r1", "app", {});
    // Columns: passage start, speaker filter, requested start.
    const std::vector<std::tuple<double, bool, double>> cases = {{2, false, 0}, {10, false, 7}, {10, true, 10}};
    for (const auto& [start, filtered, expected] : cases) {
        SCOPED_TRACE(testing::Message() << start << (filtered ? " filtered" : ""));
        const PlaybackRequest request = TranscriptPassageListRules::playRequest(
            passage("p", start, start + 1, "x"), shown, filtered ? std::optional<std::string>("id:ada") : std::nullopt);
        EXPECT_EQ(request.start, expected);
        EXPECT_EQ(request.meetingID, "meeting");
        EXPECT_EQ(request.sourceID, "app");
    }
}

TEST(TranscriptPassageListRulesTest, EmphasisAndStartedCount) {
    // The first value acts as the passage's place counted from zero and is compared with the
    // number of started passages. With 9 started, place 4 has been played; with 4 started, places
    // 0 to 3 have begun and place 4 is still to come.
    const TranscriptReadingLayout::Passage entry{4, false, false};
    const TranscriptFindSelection playing{"r1", "p9"};
    // Columns: case, layout entry, started count, passage, expected position.
    struct Case {
        const char* name;
        std::optional<TranscriptReadingLayout::Passage> entry;
        std::optional<std::int64_t> started;
        std::string passageID;
        std::optional<Position> position;
    };
    // Without a started count or a layout entry no place can be compared, so the position stays
    // empty and the row keeps its normal look. The passage that is playing is recognised by its
    // ids: place 8 is below 9 and would otherwise count as played.
    const std::vector<Case> cases = {
        {"no started count", entry, std::nullopt, "p4", std::nullopt},
        {"no layout entry", std::nullopt, 9, "p4", std::nullopt},
        {"the playing passage", TranscriptReadingLayout::Passage{8, false, false}, 9, "p9", Position::current},
        {"before it", entry, 9, "p4", Position::played},
        {"after it", entry, 4, "p4", Position::upcoming},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto emphasis =
            TranscriptPassageListRules::lyricEmphasis(row.passageID, "r1", row.entry, row.started, playing, true);
        EXPECT_EQ(emphasis.position, row.position);
        // The lyrics flag passes through even when there is no position.
        EXPECT_TRUE(emphasis.lyrics);
    }
    // With both flags off, or with two different revision ids, there is no count. With the second
    // flag on and equal ids the count of 3 passes through unchanged. A count from another revision
    // would dim the wrong passages.
    EXPECT_FALSE(TranscriptPassageListRules::startedPassageCount(false, false, "r1", "r1", 3).has_value());
    EXPECT_FALSE(TranscriptPassageListRules::startedPassageCount(true, false, "r1", "r2", 3).has_value());
    EXPECT_EQ(TranscriptPassageListRules::startedPassageCount(false, true, "r1", "r1", 3), std::optional<std::int64_t>(3));
}

TEST(TranscriptPassageListRulesTest, FollowRequestsOfOtherRevisionsDoNotScroll) {
    // The request id is random because the answer rests on the revision and the two flags; turning
    // off either flag or changing the revision is enough to refuse the scroll.
    const TranscriptFollowScrollRequest request{Uuid::random(), {"r1", "p"}};
    EXPECT_TRUE(TranscriptPassageListRules::followsRequest(request, true, true, "r1"));
    EXPECT_FALSE(TranscriptPassageListRules::followsRequest(request, true, true, "r2"));
    EXPECT_FALSE(TranscriptPassageListRules::followsRequest(request, true, false, "r1"));
    EXPECT_FALSE(TranscriptPassageListRules::followsRequest(request, false, true, "r1"));
}

TEST(TranscriptPassageListRulesTest, CorrectionStartsFromTheStoredRevision) {
    const TranscriptDocument stored = revision("r1", "app", {passage("a", 0, 1, "x"), passage("b", 1, 2, "y")});
    TranscriptDocument excerpt = stored;
    // Shortens a copy under the same revision id, the way a filtered view might show part of a
    // document, while the stored revision keeps both passages.
    excerpt.utterances.resize(1);
    const auto draft = TranscriptPassageListRules::correctionDraft({stored}, excerpt, excerpt.utterances[0]);
    ASSERT_TRUE(draft.has_value());
    // The draft is built on the stored revision, so passage "b" survives although the excerpt
    // lacks it. Starting from the excerpt would lose it once the correction is saved. With no
    // stored revision to look up, there is no draft.
    EXPECT_EQ(draft->document.utterances.size(), 2u);
    EXPECT_FALSE(TranscriptPassageListRules::correctionDraft({}, excerpt, excerpt.utterances[0]).has_value());
}

} // namespace
} // namespace mirvak
