/*
 * Runs find within one transcript and holds its matches, selection and status. search() starts a
 * short pause; when the timer fires, runPendingSearch() calls the search function, and its future
 * is handled back on the GUI thread. Each reset advances generation_, and an answer is published
 * only if its token still equals it, so a slow search cannot overwrite a newer state. The setters
 * emit changed() only when a value really changes.
 */
#include "Mirvak/review/TranscriptFindModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <unicode/locid.h>

#include <fmt/format.h>

#include <utility>

namespace mirvak {

// ICU's default locale follows the desktop's LANG. The C and POSIX
// locales become "en_US_POSIX", whose collation tells letter case apart;
// find ignores case in every locale, so those take the root rules.
std::string TranscriptFindModel::userLocale() {
    const std::string name = icu::Locale::getDefault().getName();
    return name == "en_US_POSIX" ? std::string() : name;
}

// Delegates with an empty search function, then fills it in once the finder exists. The function
// holds a plain pointer, valid because the model owns the finder.
TranscriptFindModel::TranscriptFindModel(QObject* parent)
    : TranscriptFindModel(SearchFunction{}, userLocale(), parent) {
    finder_ = std::make_unique<TranscriptFinder>();
    search_ = [finder = finder_.get()](std::shared_ptr<const std::vector<TranscriptUtterance>> passages,
                                       std::string query, std::string locale, std::stop_token cancellation) {
        return finder->search(std::move(passages), std::move(query), std::move(locale), std::move(cancellation));
    };
}

TranscriptFindModel::TranscriptFindModel(SearchFunction search, std::string locale, QObject* parent)
    : QObject(parent), search_(std::move(search)), locale_(std::move(locale)) {
    // Single shot, and start() on a running timer restarts it, so searches asked for in quick
    // succession run only once, after the last.
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    pauseTimer_.setInterval(pause);
    connect(&pauseTimer_, &QTimer::timeout, this, &TranscriptFindModel::runPendingSearch);
}

TranscriptFindModel::~TranscriptFindModel() {
    // The finder's thread stops before the model's state goes.
    running_.request_stop();
    if (finder_) {
        finder_->cancelAll();
    }
}

// Clears the old results but starts no search; the caller follows with search().
void TranscriptFindModel::setQuery(const std::string& query) {
    if (query == query_) {
        return;
    }
    query_ = query;
    // Must come before reset(): a search still in its pause ends only while its token equals
    // generation_, which reset() advances.
    cancelSearch();
    reset();
    emit changed();
}

void TranscriptFindModel::search(const TranscriptDocument* document) {
    cancelSearch();
    reset();
    // Blank text is only tested here; the query is passed on untrimmed.
    if (document == nullptr || text::trimmed(query_).empty()) {
        return;
    }
    PendingSearch pending;
    // A copy of the passages, shared with the search, so the document may change or go while the
    // search runs.
    pending.passages = std::make_shared<const std::vector<TranscriptUtterance>>(document->utterances);
    pending.query = query_;
    pending.revisionID = document->id;
    // Taken after reset() has advanced the counter: if that made it 5, the next reset makes it 6
    // and an answer with token 5 is ignored.
    pending.token = generation_;
    waiting_ = std::move(pending);
    setIsSearching(true);
    pauseTimer_.start();
}

void TranscriptFindModel::cancelSearch() {
    running_.request_stop();
    // A stop source cannot be rearmed once stopped, so a fresh one replaces it.
    running_ = std::stop_source();
    pauseTimer_.stop();
    if (waiting_) {
        // A search cancelled in its pause still ends as searches end.
        const std::int64_t token = waiting_->token;
        waiting_.reset();
        finishSearch(token);
    }
}

void TranscriptFindModel::runPendingSearch() {
    if (!waiting_) {
        return;
    }
    // Emptied before the search starts, so a later cancelSearch() takes it for running, not
    // waiting.
    PendingSearch pending = std::move(*waiting_);
    waiting_.reset();
    // Copies of a stop source share one state: a request on running_ reaches the token given to
    // the search and the check in the continuation.
    running_ = pending.stop;
    std::future<TranscriptFindResults> future =
        search_(pending.passages, pending.query, locale_, pending.stop.get_token());
    continueOnGuiThread(this, std::move(future),
                        [this, token = pending.token, revisionID = pending.revisionID,
                         stop = pending.stop](std::future<TranscriptFindResults> ready) {
                            try {
                                // Rethrows what the search threw, so failure and cancellation are
                                // sorted by the handlers below. Each of them falls through to
                                // finishSearch().
                                TranscriptFindResults results = ready.get();
                                if (!stop.stop_requested() && generation_ == token) {
                                    setResults(std::move(results), revisionID);
                                }
                            } catch (const CancellationError&) {
                                // Abandoned on purpose: nothing to tell.
                            } catch (const std::exception& error) {
                                if (!stop.stop_requested() && generation_ == token) {
                                    setProblem(problemPrefix + describe(error));
                                }
                            }
                            finishSearch(token);
                        });
}

void TranscriptFindModel::finishSearch(std::int64_t token) {
    if (generation_ == token) {
        setIsSearching(false);
    }
}

void TranscriptFindModel::move(bool backwards) {
    if (isSearching_ || results_.passageIDs.empty() || !selection_) {
        return;
    }
    const std::optional<std::string> next = results_.next(selection_->passageID, backwards);
    if (!next) {
        return;
    }
    // Counted even if the next match is the passage already selected, so that repeating the
    // command still shows as a new request.
    ++navigationRequest_;
    TranscriptFindSelection moved{selection_->revisionID, *next};
    if (moved != *selection_) {
        selection_ = std::move(moved);
    }
    emit changed();
}

void TranscriptFindModel::reset() {
    ++generation_;
    setResults(TranscriptFindResults::empty(), std::nullopt);
    setIsSearching(false);
    setProblem(std::nullopt);
}

void TranscriptFindModel::requestFocus() {
    // A counter rather than a flag: asking twice gives two distinct values, and nobody has to
    // reset it.
    ++focusRequest_;
    emit changed();
}

// The order of the tests is the priority: a problem hides everything else, and a running search
// hides the empty results it starts from. With the second of seven matches selected the text is "2
// of 7 matching passages".
std::string TranscriptFindModel::statusText() const {
    if (problem_) {
        return *problem_;
    }
    if (isSearching_) {
        return searchingText;
    }
    if (text::trimmed(query_).empty()) {
        return emptyQueryText;
    }
    const std::optional<std::int64_t> place =
        results_.position(selection_ ? std::optional<std::string>(selection_->passageID) : std::nullopt);
    if (place) {
        return fmt::format("{} of {} matching passages", *place, results_.passageIDs.size());
    }
    return noMatchesText;
}

// Results, their revision and the selection change together: the selection
// is always the first match of the results (or none).
void TranscriptFindModel::setResults(TranscriptFindResults results, std::optional<std::string> revisionID) {
    // Worked out before the results are moved from below.
    std::optional<TranscriptFindSelection> selection;
    if (revisionID && !results.passageIDs.empty()) {
        selection = TranscriptFindSelection{*revisionID, results.passageIDs.front()};
    }
    const bool different = results != results_ || revisionID != resultsRevisionID_;
    if (different) {
        results_ = std::move(results);
        resultsRevisionID_ = std::move(revisionID);
    }
    // Results are already stored here, so listeners see both together, and one call emits at most
    // once.
    if (selection != selection_) {
        selection_ = std::move(selection);
        emit changed();
    } else if (different) {
        emit changed();
    }
}

void TranscriptFindModel::setIsSearching(bool searching) {
    if (searching == isSearching_) {
        return;
    }
    isSearching_ = searching;
    emit changed();
}

void TranscriptFindModel::setProblem(std::optional<std::string> problem) {
    if (problem == problem_) {
        return;
    }
    problem_ = std::move(problem);
    emit changed();
}

} // namespace mirvak
