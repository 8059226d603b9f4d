/*
 * Turns the typed text into sections of meeting and command rows and runs the chosen one.
 * prepare() builds the meeting candidates once on the executor; until they arrive, and while
 * recording, refresh() applies commands alone. Otherwise refresh() matches commands at once, ranks
 * meetings on the executor and joins both in applyResults() back on the GUI thread. generation_
 * tells a current answer from a superseded one, and rankingGeneration_ marks that one is awaited,
 * which makes performSelection() postpone a Return. Callbacks that can close the palette run from
 * copies, since they may destroy the model.
 */
#include "Mirvak/search-views/CommandPaletteModel.h"

#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/search-views/PaletteDateLabel.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace mirvak {

namespace {

bool isBlank(const std::string& text) { return text::trimmed(text).empty(); }

} // namespace

CommandPaletteModel::CommandPaletteModel(RecorderStore& store, PaletteReviewContext review,
                                         PaletteQueryInterpreter interpreter,
                                         std::function<void(const PaletteAction&)> performAction,
                                         std::function<void()> dismiss, Options options, QObject* parent)
    : QObject(parent), store_(store), review_(std::move(review)), interpreter_(std::move(interpreter)),
      performAction_(std::move(performAction)), dismiss_(std::move(dismiss)), options_(std::move(options)),
      interpreted_(PaletteQuery::plain("")), executor_(std::make_unique<SerialExecutor>()) {
    if (!options_.ranking) {
        // The memo is only touched on the model's serial executor; each
        // keystroke then tries the meetings the previous text matched.
        options_.ranking = [ranker = standardRanker(), memo = std::make_shared<PaletteMatchMemo>()](
                               const std::vector<PaletteCandidate>& candidates, const PaletteQuery& query, Date now,
                               std::size_t limit, std::stop_token stop) {
            return ranker.rank(candidates, query, now, limit, std::move(stop), memo.get());
        };
    }
    if (options_.locale.empty()) {
        options_.locale = PaletteDateLabel::userLocale();
    }
    lastSignature_ = commandStateSignature();
}

// The executor is the last member declared, hence the first destroyed: its thread is joined while
// the other members still exist.
CommandPaletteModel::~CommandPaletteModel() {
    // A ranking under way sees the stop between candidates; the executor
    // then joins its thread.
    rankingStop_.request_stop();
}

Date CommandPaletteModel::now() const { return options_.now ? options_.now() : Date::now(); }

PaletteCommandTable::State CommandPaletteModel::state() const {
    return options_.state ? options_.state() : PaletteCommandTable::State::of(store_);
}

void CommandPaletteModel::setQuery(std::string query) {
    if (query == query_) {
        return;
    }
    query_ = std::move(query);
    emit changed();
    refresh(true);
}

std::vector<PaletteRow> CommandPaletteModel::rows() const {
    std::vector<PaletteRow> rows;
    for (const PaletteSection& section : sections_) {
        rows.insert(rows.end(), section.rows.begin(), section.rows.end());
    }
    return rows;
}

std::optional<PaletteRow> CommandPaletteModel::selectedRow() const {
    std::optional<PaletteRow> first;
    for (const PaletteSection& section : sections_) {
        for (const PaletteRow& row : section.rows) {
            if (selectedID_ && row.id() == *selectedID_) {
                return row;
            }
            if (!first) {
                first = row;
            }
        }
    }
    return first;
}

std::optional<std::string> CommandPaletteModel::dateRangeLabel() const {
    if (!interpreted_.dateRange) {
        return std::nullopt;
    }
    return PaletteDateLabel::of(interpreted_, now(), interpreter_.calendar.timeZoneID(), options_.locale);
}

std::vector<std::string> CommandPaletteModel::commandStateSignature() const {
    return PaletteCommandTable::signature(state());
}

std::vector<PaletteCommand> CommandPaletteModel::commands() const {
    return PaletteCommandTable::build(state(), review_);
}

void CommandPaletteModel::prepare() {
    if (prepared_) {
        return;
    }
    prepared_ = true;
    isPreparing_ = true;
    emit changed();
    // Only the fields a row reads are taken here: copying whole entries
    // (manifests with their segments) would hold the GUI thread.
    auto entries = std::make_shared<std::vector<PaletteMeeting::Basis>>();
    entries->reserve(store_.entries().size());
    for (const ArchiveEntry& entry : store_.entries()) {
        entries->push_back(PaletteMeeting::Basis::of(entry));
    }
    struct Prepared {
        std::map<std::string, PaletteMeeting> meetings;
        std::vector<PaletteCandidate> candidates;
    };
    // The task owns the basis list through the shared pointer and touches no member, so it needs
    // no lock against the GUI thread.
    std::future<Prepared> future = executor_->submit([entries](std::stop_token stop) {
        Prepared prepared;
        prepared.candidates.reserve(entries->size());
        for (const PaletteMeeting::Basis& basis : *entries) {
            if (stop.stop_requested()) {
                break;
            }
            PaletteMeeting meeting(basis);
            prepared.candidates.emplace_back(meeting.id, meeting.title, meeting.providerName, meeting.startedAt);
            prepared.meetings.insert_or_assign(meeting.id, std::move(meeting));
        }
        return prepared;
    });
    continueOnGuiThread(this, std::move(future), [this](std::future<Prepared> ready) {
        Prepared prepared;
        try {
            prepared = ready.get();
        } catch (const std::exception&) {
            // The executor was shut down with the palette: nothing to show.
            return;
        }
        meetings_ = std::move(prepared.meetings);
        // Shared and const: a ranking on the executor keeps its own reference and reads the list
        // without a lock.
        candidates_ = std::make_shared<const std::vector<PaletteCandidate>>(std::move(prepared.candidates));
        candidatesReady_ = true;
        isPreparing_ = false;
        emit changed();
        refresh(true);
    });
}

void CommandPaletteModel::refresh(bool resetsSelection) {
    const std::int64_t generation = ++generation_;
    // One reading of the clock serves both interpretation and ranking, so a date range and the
    // recency scores are measured from the same moment.
    const Date at = now();
    PaletteQuery interpreted = interpreter_.interpret(query_, at);
    std::vector<PaletteCommandMatch> matches = commandMatches(query_);
    // The executor runs one task at a time, so the old ranking has to end before the new one can
    // start. A stop source stays stopped once asked, hence the fresh one.
    rankingStop_.request_stop();
    rankingStop_ = std::stop_source();

    // Only commands are offered here. No ranking is awaited, so the mark is cleared and a pending
    // Return can be carried out by applyResults() right away; an older ranking still answering is
    // dropped by its generation.
    if (state().isRecording || !candidatesReady_) {
        rankingGeneration_.reset();
        setInterpreted(interpreted);
        applyResults({}, matches, interpreted, resetsSelection);
        return;
    }

    const std::size_t limit = interpreted.isEmpty() ? 5 : 50;
    rankingGeneration_ = generation;
    std::future<std::vector<PaletteRankedResult>> future = executor_->submit(
        [ranking = options_.ranking, candidates = candidates_, interpreted, at, limit,
         stop = rankingStop_.get_token()] { return ranking(*candidates, interpreted, at, limit, stop); });
    continueOnGuiThread(this, std::move(future),
                        [this, generation, interpreted, matches = std::move(matches),
                         resetsSelection](std::future<std::vector<PaletteRankedResult>> ready) {
                            // Typing a second letter while generation 7 ranks makes generation_ 8;
                            // the answer of 7 is then dropped. It must leave rankingGeneration_
                            // alone, as that now speaks for 8.
                            if (generation != generation_) {
                                ++droppedRankings_;
                                return;
                            }
                            rankingGeneration_.reset();
                            std::vector<PaletteRankedResult> results;
                            try {
                                results = ready.get();
                            } catch (const std::exception&) {
                                return;
                            }
                            setInterpreted(interpreted);
                            applyResults(results, matches, interpreted, resetsSelection);
                        });
}

// Called together with applyResults(), not when the text is typed, so the date label changes with
// the rows it describes.
void CommandPaletteModel::setInterpreted(PaletteQuery query) {
    if (query == interpreted_) {
        return;
    }
    interpreted_ = std::move(query);
    emit changed();
}

void CommandPaletteModel::followStore() {
    std::vector<std::string> signature = commandStateSignature();
    // A refresh cancels the ranking under way, so a store change that leaves the signature equal
    // must not cause one.
    if (signature == lastSignature_) {
        return;
    }
    lastSignature_ = std::move(signature);
    refresh(false);
}

std::vector<PaletteCommandMatch> CommandPaletteModel::commandMatches(const std::string& text) const {
    const std::vector<PaletteCommand> table = commands();
    std::vector<PaletteCommandMatch> matches;
    // Without text there is nothing to score: the common commands come in table order with score 0
    // and no highlighted ranges.
    if (isBlank(text)) {
        for (const PaletteCommand& command : table) {
            if (command.isCommon) {
                matches.push_back({command, {}, 0});
            }
        }
        return matches;
    }
    // The pointers lead into table, which outlives them in this call and is not changed. Of two
    // commands with the same id the first is kept.
    std::map<std::string, const PaletteCommand*> lookup;
    for (const PaletteCommand& command : table) {
        lookup.emplace(command.id, &command);
    }
    // Candidates follow the table, not the text, so typing on reuses them; they are rebuilt when
    // the recorder's state yields a different table.
    if (table != matchedTable_) {
        commandCandidates_.clear();
        commandCandidates_.reserve(table.size());
        for (const PaletteCommand& command : table) {
            commandCandidates_.emplace_back(command.id, command.title, command.keywords);
        }
        matchedTable_ = table;
    }
    const std::vector<PaletteRankedResult> ranked =
        standardRanker().rank(commandCandidates_, PaletteQuery::plain(text), now(), std::nullopt);
    for (const PaletteRankedResult& result : ranked) {
        if (auto found = lookup.find(result.id); found != lookup.end()) {
            matches.push_back({*found->second, result.titleRanges, result.score});
        }
    }
    return matches;
}

std::vector<PaletteRow> CommandPaletteModel::meetingRows(const std::vector<PaletteRankedResult>& results) const {
    std::vector<PaletteRow> rows;
    rows.reserve(results.size());
    for (const PaletteRankedResult& result : results) {
        if (auto found = meetings_.find(result.id); found != meetings_.end()) {
            rows.push_back(PaletteRow::meeting(found->second, result.titleRanges));
        }
    }
    return rows;
}

void CommandPaletteModel::applyResults(const std::vector<PaletteRankedResult>& results,
                                       const std::vector<PaletteCommandMatch>& matches, const PaletteQuery& query,
                                       bool resetsSelection) {
    std::vector<PaletteRankedResult> dated;
    std::vector<PaletteRankedResult> others;
    // Splits by reason, keeping the ranked order within each part. For a query with a date range,
    // the meetings that match by date go under the dated heading and the rest under their own.
    for (const PaletteRankedResult& result : results) {
        (result.reason == PaletteRankedResult::Reason::date ? dated : others).push_back(result);
    }

    std::vector<PaletteSection> sections;
    if (query.dateRange) {
        sections.push_back({PaletteSection::Kind::meetings,
                            "Meetings \u00b7 " +
                                PaletteDateLabel::of(query, now(), interpreter_.calendar.timeZoneID(), options_.locale),
                            meetingRows(dated)});
        if (!others.empty()) {
            sections.push_back({PaletteSection::Kind::otherMeetings, "Other matching meetings", meetingRows(others)});
        }
    } else if (!others.empty()) {
        sections.push_back(
            {PaletteSection::Kind::meetings, query.isEmpty() ? "Recent meetings" : "Meetings", meetingRows(others)});
    }
    // A date range no meeting falls into leaves its heading without rows; removed here, it is
    // neither shown nor compared.
    std::erase_if(sections, [](const PaletteSection& section) { return section.rows.empty(); });

    if (!matches.empty()) {
        PaletteSection commands{PaletteSection::Kind::commands, "Commands", {}};
        for (const PaletteCommandMatch& match : matches) {
            commands.rows.push_back(PaletteRow::command(match.command, match.titleRanges));
        }
        bool first = false;
        if (state().isRecording) {
            first = true;
        } else if (query.isEmpty() || query.dateRange) {
            first = false;
        } else {
            // A command about as good as the best meeting goes above it.
            const double best = matches.front().score + 0.25;
            // Relies on both lists starting with their best score. A best command at 0.6 gives
            // 0.85: it goes above a best meeting of 0.8 but below one of 0.9.
            first = results.empty() ? best >= 0 : results.front().score <= best;
        }
        sections.insert(first ? sections.begin() : sections.end(), std::move(commands));
    }

    bool notify = false;
    if (sections != sections_) {
        sections_ = std::move(sections);
        notify = true;
    }
    const std::vector<PaletteRow> all = rows();
    // The selection is kept by id, so it stays with its row when that moves. A typed query asks
    // for a reset and selects the top row.
    const bool keeps = !resetsSelection && selectedID_ &&
                       std::any_of(all.begin(), all.end(), [&](const PaletteRow& row) { return row.id() == *selectedID_; });
    if (!keeps) {
        std::optional<std::string> selection = all.empty() ? std::nullopt : std::optional(all.front().id());
        if (selection != selectedID_) {
            selectedID_ = std::move(selection);
            notify = true;
        }
    }
    if (notify) {
        emit changed();
    }
    emit resultsApplied();
    // Last, because performing can destroy this model. A Return pressed during a ranking survives
    // further typing and opens what the newest answer selects.
    if (submitPending_ && !rankingGeneration_) {
        submitPending_ = false;
        performSelection();
    }
}

void CommandPaletteModel::move(int offset) {
    const std::vector<PaletteRow> all = rows();
    if (all.empty()) {
        if (selectedID_) {
            selectedID_.reset();
            emit changed();
        }
        return;
    }
    std::int64_t index = 0;
    if (selectedID_) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].id() == *selectedID_) {
                index = static_cast<std::int64_t>(i);
                break;
            }
        }
    }
    // Stops at the ends and does not wrap: with 4 rows, index 2 and offset 5 give 7, clamped to 3.
    // A selection that is not listed counts from row 0.
    const std::int64_t target = std::clamp<std::int64_t>(index + offset, 0, static_cast<std::int64_t>(all.size()) - 1);
    std::string id = all[static_cast<std::size_t>(target)].id();
    if (id != selectedID_) {
        selectedID_ = std::move(id);
        emit changed();
    }
}

void CommandPaletteModel::performSelection() {
    if (rankingGeneration_) {
        // Return during a ranking opens what the finished ranking selects.
        submitPending_ = true;
        return;
    }
    // selectedRow() hands over a copy, so perform() can refresh and replace the sections while it
    // still holds the row.
    if (std::optional<PaletteRow> row = selectedRow()) {
        perform(*row);
    }
}

void CommandPaletteModel::perform(const PaletteRow& row) {
    // The palette may close (and this model go) while the action runs, so
    // the action is run from copies.
    const auto run = [this](const PaletteAction& action) {
        const std::function<void(const PaletteAction&)> performAction = performAction_;
        // After this call no member may be touched. The action itself lives in the caller's
        // temporary, not in the model, so it is still valid below.
        dismiss();
        if (performAction) {
            performAction(action);
        }
    };
    if (const PaletteCommand* command = row.asCommand()) {
        // The table is built afresh because the recorder may have changed since the row was drawn.
        // A command counts only when both id and action still agree; otherwise the list is
        // refreshed and nothing runs.
        for (const PaletteCommand& current : commands()) {
            if (current.id == command->id && current.action == command->action) {
                run(current.action);
                return;
            }
        }
        refresh(false);
        return;
    }
    const PaletteMeeting& meeting = *row.asMeeting();
    if (state().isRecording) {
        refresh(false);
        return;
    }
    const std::vector<ArchiveEntry>& entries = store_.entries();
    // The meeting list was copied by prepare(), so an entry may have left the store since; it is
    // looked up before opening.
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const ArchiveEntry& entry) { return entry.meeting.id() == meeting.id; });
    if (!listed) {
        refresh(false);
        return;
    }
    run(PaletteAction::openMeeting(meeting.id));
}

void CommandPaletteModel::dismiss() {
    // The callback may destroy the model and with it dismiss_; the local copy keeps the function
    // alive until it returns.
    const std::function<void()> dismiss = dismiss_;
    if (dismiss) {
        dismiss();
    }
}

} // namespace mirvak
