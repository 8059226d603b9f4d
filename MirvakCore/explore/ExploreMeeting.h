#pragma once

#include "MirvakCore/archive/library/manifest/CalendarAttendee.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/explore/ExploreBoardParts.h"
#include "MirvakCore/explore/ExploreDecisionConfidence.h"
#include "MirvakCore/explore/ExploreFeatures.h"
#include "MirvakCore/explore/ExploreFoldedTextList.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreQuoteSentence.h"
#include "MirvakCore/explore/ExploreRangeList.h"
#include "MirvakCore/explore/ExploreTopicMention.h"
#include "MirvakCore/explore/ExploreUtterance.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SharedText.h"
#include "MirvakCore/platform/Text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

struct ExploreMoment;

// One finished meeting as Explore sees it: what the boards, the keyword
// trackers, their alerts and the MCP server read of one meeting folder.
// Once built (`make`, or the loader) a meeting is not changed: corpora and
// caches share it through `std::shared_ptr<const ExploreMeeting>`.
struct ExploreMeeting {
    // The utterances' texts as the boards compare them, made once at load
    // so that no board folds or splits them again. Entry i belongs to
    // utterance i.
    struct PreparedText {
        // KeywordTrackers::fold of each text; read them with `foldedText`.
        ExploreFoldedTextList folded;
        // ExploreLanguage::sentenceSpans of each text; none for a whole-text one.
        ExploreRangeList sentences;
        // The sentences that announce a decision (DecisionLedger::classify),
        // in utterance and sentence order, each with its content words and
        // its moment: what the decision ledger needs of a meeting, worked
        // out once. A sentence said twice in one utterance shares the
        // moment and words of its first time.
        struct DecisionSentence {
            // 32 bits, beside the one-byte confidence: a meeting holds tens
            // of these for as long as Explore holds the library.
            std::uint32_t utterance = 0;
            ExploreDecisionConfidence confidence = ExploreDecisionConfidence::possible;
            // Left empty once the moment is made: the moment holds the
            // sentence then (see `wording`). A shared text, which takes a
            // quarter of a string's room while it is empty.
            SharedText sentence;
            // ExploreLanguage::contentWords of `sentence`; never null.
            std::shared_ptr<const ExploreLanguage::WordSet> words;
            // The sentence placed inside its utterance (ExploreMoment::of with
            // the meeting's display title), shared by every ledger; null on a
            // sentence put together by hand. Its id is not kept: the ledger
            // works out the ids of the decisions that head a thread, and a
            // meeting held for as long as Explore holds the library would
            // otherwise keep a long string per decision.
            std::shared_ptr<const ExploreMoment> moment;
            // The sentence: the moment's text when there is a moment, else
            // `sentence`.
            std::string_view wording() const;
            // Equal fields (the wording, not `sentence`), the words and
            // moments compared by value.
            bool operator==(const DecisionSentence& other) const;
        };
        std::vector<DecisionSentence> decisions;
        // The moment of a decision sentence of utterance `utterance` that
        // equals `moment`, else null: a whole utterance that is a decision
        // and also a reply or a person's line is held once.
        std::shared_ptr<const ExploreMoment> decisionMomentEqualTo(std::size_t utterance,
                                                                   const ExploreMoment& moment) const;
        // The decision claims of the summary, in its order, each at its
        // first piece of evidence: the same for the summary's decisions.
        struct SummaryDecision {
            std::shared_ptr<const ExploreLanguage::WordSet> words;
            std::shared_ptr<const ExploreMoment> moment;
            bool operator==(const SummaryDecision& other) const;
        };
        std::vector<SummaryDecision> summaryDecisions;
        // The quote candidates (QuoteBoard::sentences) and the topic counts
        // (TopicTrends::mentions) of the meeting; none for a meeting put
        // together field by field, whose boards work them out on each build.
        std::optional<std::vector<ExploreQuoteSentence>> quotes;
        std::optional<std::vector<ExploreTopicMention>> topics;
        // The questions, speakers and attendees of the meeting.
        ExploreBoardParts boards;
        bool operator==(const PreparedText&) const = default;
    };

    // Shared with the meeting's moments.
    SharedText id;
    std::string title;
    Date startedAt;
    double duration = 0;
    std::optional<std::string> calendarTitle;
    // The linked event's people other than the user: its attendees in the
    // event's order, then its organiser unless they list her
    // (ExploreCorpusLoader::eventPeople).
    std::vector<CalendarAttendee> attendees;
    // In utterance order: ascending start, equal starts by id (stable).
    std::vector<ExploreUtterance> utterances;
    // The newest summary of the whole meeting.
    std::optional<SummaryDocument> summary;
    std::vector<MomentMarker> moments;
    // Texts naming the parts of the folder that could not be read.
    std::vector<std::string> problems;
    // The saved action items that are not dismissed, in stored order.
    std::vector<ActionItem> actionItems;
    // Empty (no language, terms or entities) when language was not analysed.
    ExploreFeatures features;
    // Empty for a meeting put together field by field; `make` fills it.
    PreparedText prepared;

    // The meeting of these fields: the utterances sorted into utterance
    // order, `features` when given, else ExploreLanguage::features of the
    // sorted utterances with the names of the attendees, and the prepared
    // texts.
    static ExploreMeeting make(ExploreMeeting fields, std::optional<ExploreFeatures> features = std::nullopt);

    // The cleaned title (MeetingSeriesBuilder::cleanTitle) of the linked
    // event when it has a title that is more than white space, else of the
    // meeting's own title.
    std::string displayTitle() const;

    // Whether `prepared` belongs to these utterances (a meeting put together
    // field by field has no prepared texts).
    bool isPrepared() const { return prepared.folded.size() == utterances.size(); }
    // KeywordTrackers::fold of utterance `index`'s text: the prepared one,
    // or for a meeting put together field by field one folded into
    // `scratch`. Valid while the meeting and `scratch` are unchanged.
    std::string_view foldedText(std::size_t index, std::string& scratch) const;
    // ExploreLanguage::sentences of utterance `index`'s text, cut from the
    // prepared sentence ranges when the meeting has them.
    std::vector<std::string> sentences(std::size_t index) const;
    // The same sentences as views: into the utterance's text when the
    // meeting has the ranges and the text is valid UTF-8 (no copy), else
    // into `scratch`, which then holds them. Valid while the meeting and
    // `scratch` are unchanged.
    std::vector<std::string_view> sentenceViews(std::size_t index, std::vector<std::string>& scratch) const;
    // KeywordTrackers::fold of `sentence`, a sentence of utterance `index`:
    // the prepared fold of the utterance when the sentence is its whole
    // text, else folded into `scratch`.
    std::string_view foldedSentence(std::size_t index, std::string_view sentence, std::string& scratch) const;

    bool isTranscribed() const { return !utterances.empty(); }

    // The source id `id` as the meeting's lines share it, so that a moment
    // placed by a summary's citation holds no copy of its own; a source
    // without lines gets a text of its own.
    SharedText sourceNamed(std::string_view id) const;

    // Seconds spoken per speaker label: every utterance adds its end minus
    // its start, never less than 0, to its label.
    std::map<std::string, double> talkTime() const;

    // The utterances around `offset`: the last one starting at most half a
    // second after it (the first when none does) and `radius` utterances
    // on either side, as far as there are any. Empty without utterances.
    std::vector<ExploreUtterance> context(double offset, std::int64_t radius) const;

    // Sorts into utterance order.
    static void sortUtterances(std::vector<ExploreUtterance>& utterances);
    // Puts the ids and texts of the utterances in one block of their own,
    // in order, which the moments made of them then share.
    static void shareTexts(std::vector<ExploreUtterance>& utterances);

    bool operator==(const ExploreMeeting&) const = default;
};

} // namespace mirvak
