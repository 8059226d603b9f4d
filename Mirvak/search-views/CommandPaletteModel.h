#pragma once

#include "Mirvak/search-views/PaletteAction.h"
#include "Mirvak/search-views/PaletteCommand.h"
#include "Mirvak/search-views/PaletteCommandTable.h"
#include "Mirvak/search-views/PaletteMeeting.h"
#include "Mirvak/search-views/PaletteReviewContext.h"
#include "Mirvak/search-views/PaletteSection.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/search/PaletteCandidate.h"
#include "MirvakCore/search/PaletteQuery.h"
#include "MirvakCore/search/PaletteQueryInterpreter.h"
#include "MirvakCore/search/PaletteRanker.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class RecorderStore;
class SerialExecutor;

// A command of the table with the matched ranges of its title and its score.
struct PaletteCommandMatch {
    PaletteCommand command;
    std::vector<FuzzyRange> titleRanges;
    double score = 0;
};

// The state behind one open command palette: the typed query, its
// interpretation, the ranked sections of meetings and commands, the
// selected row, and performing the chosen row.
//
// Threading: a GUI-thread object. The two costly steps leave the GUI
// thread for the model's own serial executor: turning the archive entries
// into candidates (once, `prepare`) and ranking the meetings for a query.
// Their results come back as queued calls that find a closed palette's
// model gone and are dropped. Every refresh raises `generation` and cancels
// the ranking under way (its stop token is checked between candidates);
// only a result of the current generation is applied.
//
// Notification: `changed()` when the query, the sections, the selection,
// the preparing flag or the interpretation change to a different value.
class CommandPaletteModel : public QObject {
    Q_OBJECT

public:
    // Ranks meeting candidates; runs on the model's executor.
    using Ranking = std::function<std::vector<PaletteRankedResult>(
        const std::vector<PaletteCandidate>&, const PaletteQuery&, Date, std::size_t limit, std::stop_token)>;

    struct Options {
        std::function<Date()> now;                         // the system clock when empty
        Ranking ranking;                                   // `ranker` when empty
        std::function<PaletteCommandTable::State()> state; // read from the store when empty
        std::string locale;                                // ICU id for date labels; the user's when empty
    };

    CommandPaletteModel(RecorderStore& store, PaletteReviewContext review, PaletteQueryInterpreter interpreter,
                        std::function<void(const PaletteAction&)> performAction, std::function<void()> dismiss,
                        Options options = {}, QObject* parent = nullptr);
    ~CommandPaletteModel() override;

    // The ranker of meetings: recency 0.25 with a 21-day half-life,
    // keywords 0.6.
    static PaletteRanker standardRanker() { return PaletteRanker{0.25, 21, 0.6}; }

    const std::string& query() const { return query_; }
    // A different text refreshes with the selection reset.
    void setQuery(std::string query);
    const std::vector<PaletteSection>& sections() const { return sections_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    bool isPreparing() const { return isPreparing_; }
    const PaletteQuery& interpreted() const { return interpreted_; }
    RecorderStore& store() const { return store_; }
    const PaletteReviewContext& review() const { return review_; }

    std::vector<PaletteRow> rows() const;
    // The row whose id is `selectedID`, else the first row; none without rows.
    std::optional<PaletteRow> selectedRow() const;
    // The label of the interpreted date range; none without one.
    std::optional<std::string> dateRangeLabel() const;
    std::vector<std::string> commandStateSignature() const;
    // The command table for the recorder's state and the review context.
    std::vector<PaletteCommand> commands() const;

    // Loads the meetings once, off the GUI thread, then refreshes.
    void prepare();
    // Re-interprets the query and rebuilds the sections, at once or when the
    // meeting ranking answers.
    void refresh(bool resetsSelection);
    // Refreshes (keeping the selection) when the recorder's state that the
    // commands depend on changed since the last look.
    void followStore();
    // Moves the selection by `offset` rows, clamped to the list.
    void move(int offset);
    // Performs the selected row, after the ranking under way has answered.
    void performSelection();
    // Performs `row` when it still applies; refreshes the list otherwise.
    void perform(const PaletteRow& row);
    void dismiss();

    // Rankings dropped because a later query superseded them.
    std::int64_t droppedRankings() const { return droppedRankings_; }
    bool isRanking() const { return rankingGeneration_.has_value(); }

signals:
    void changed();
    // After sections were applied (also when they did not change).
    void resultsApplied();

private:
    std::vector<PaletteCommandMatch> commandMatches(const std::string& text) const;
    void applyResults(const std::vector<PaletteRankedResult>& results, const std::vector<PaletteCommandMatch>& matches,
                      const PaletteQuery& query, bool resetsSelection);
    std::vector<PaletteRow> meetingRows(const std::vector<PaletteRankedResult>& results) const;
    PaletteCommandTable::State state() const;
    void setInterpreted(PaletteQuery query);
    Date now() const;

    RecorderStore& store_;
    PaletteReviewContext review_;
    PaletteQueryInterpreter interpreter_;
    std::function<void(const PaletteAction&)> performAction_;
    std::function<void()> dismiss_;
    Options options_;
    std::string query_;
    std::vector<PaletteSection> sections_;
    std::optional<std::string> selectedID_;
    bool isPreparing_ = false;
    PaletteQuery interpreted_;
    std::map<std::string, PaletteMeeting> meetings_;
    std::shared_ptr<const std::vector<PaletteCandidate>> candidates_;
    bool prepared_ = false;
    bool candidatesReady_ = false;
    std::int64_t generation_ = 0;
    std::optional<std::int64_t> rankingGeneration_; // the ranking under way
    std::stop_source rankingStop_;
    bool submitPending_ = false;
    std::vector<std::string> lastSignature_;
    // The command table last matched and its candidates: folding the
    // titles and keywords is the costly part, and the table seldom changes.
    mutable std::vector<PaletteCommand> matchedTable_;
    mutable std::vector<PaletteCandidate> commandCandidates_;
    std::int64_t droppedRankings_ = 0;
    std::unique_ptr<SerialExecutor> executor_;
};

} // namespace mirvak
