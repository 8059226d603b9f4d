#pragma once

#include "Mirvak/review/transcript/TranscriptFindSelection.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptFindResults.h"
#include "MirvakCore/archive/transcripts/TranscriptFinder.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// Find in the transcript revision on screen, for one transcript panel.
//
// Each change of the query resets the model at once (results and selection
// go while the user types). The panel then calls search(document) whenever
// the revision on screen, the speaker filter or the query changes; the call
// abandons the previous search, waits out a 120-ms pause (a keystroke
// inside it abandons this one too) and hands the passages to the finder,
// which matches on its own thread. Its outcome is applied on the GUI thread
// only while the model's generation — raised by every reset — is the one
// the search began with, so a slow search never overwrites the results of
// the text now in the field. Cancellations are silent; any other failure
// becomes `problem()`, shown as the status.
//
// A model of the GUI thread; `changed()` is emitted only when an observed
// value really changes.
class TranscriptFindModel : public QObject {
    Q_OBJECT

public:
    // Matches `query` in the passages on another thread; the future holds
    // CancellationError once `cancellation` is requested.
    using SearchFunction = std::function<std::future<TranscriptFindResults>(
        std::shared_ptr<const std::vector<TranscriptUtterance>> passages, std::string query, std::string locale,
        std::stop_token cancellation)>;

    static constexpr std::chrono::milliseconds pause{120};
    static constexpr const char* searchingText = "Searching…";
    static constexpr const char* emptyQueryText = "Find in this revision";
    static constexpr const char* noMatchesText = "No matching passages";
    static constexpr const char* problemPrefix = "Could not search this transcript: ";
    static constexpr const char* previousHelp = "Previous matching passage (Ctrl+Shift+G)";
    static constexpr const char* nextHelp = "Next matching passage (Ctrl+G)";

    // The locale find matches in: the desktop's (ICU's default), the root
    // rules for the C and POSIX locales.
    static std::string userLocale();

    // Searches with a finder of its own, in the user's locale.
    explicit TranscriptFindModel(QObject* parent = nullptr);
    // Searches through `search` in `locale` (tests script the matcher).
    TranscriptFindModel(SearchFunction search, std::string locale, QObject* parent = nullptr);
    ~TranscriptFindModel() override;

    const std::string& query() const { return query_; }
    const TranscriptFindResults& results() const { return results_; }
    const std::optional<std::string>& resultsRevisionID() const { return resultsRevisionID_; }
    const std::optional<TranscriptFindSelection>& selection() const { return selection_; }
    bool isSearching() const { return isSearching_; }
    std::int64_t focusRequest() const { return focusRequest_; }
    std::int64_t navigationRequest() const { return navigationRequest_; }
    const std::optional<std::string>& problem() const { return problem_; }
    std::int64_t generation() const { return generation_; }

    // A different text resets the model; an equal one changes nothing.
    void setQuery(const std::string& query);
    // Starts searching `document` (none: nothing to search) for the query,
    // abandoning the search before it.
    void search(const TranscriptDocument* document);
    // Abandons the running search, as the panel does when it goes away.
    void cancelSearch();
    // The next match after the selection (backwards: the one before),
    // wrapping at either end. Nothing while searching or without matches.
    void move(bool backwards);
    // Forgets results, selection, searching state and problem; starts a new
    // generation.
    void reset();
    // Asks the find field to take the keyboard focus.
    void requestFocus();

    // The find bar's one-line status.
    std::string statusText() const;
    // Whether previous and next can act now.
    bool canMove() const { return !isSearching_ && !results_.passageIDs.empty(); }

signals:
    void changed();

private:
    struct PendingSearch {
        std::shared_ptr<const std::vector<TranscriptUtterance>> passages;
        std::string query;
        std::string revisionID;
        std::int64_t token = 0;
        std::stop_source stop;
    };

    void runPendingSearch();
    void finishSearch(std::int64_t token);
    void setResults(TranscriptFindResults results, std::optional<std::string> revisionID);
    void setIsSearching(bool searching);
    void setProblem(std::optional<std::string> problem);

    std::unique_ptr<TranscriptFinder> finder_;
    SearchFunction search_;
    std::string locale_;
    QTimer pauseTimer_;
    std::optional<PendingSearch> waiting_; // in its pause
    std::stop_source running_;             // in the finder

    std::string query_;
    TranscriptFindResults results_ = TranscriptFindResults::empty();
    std::optional<std::string> resultsRevisionID_;
    std::optional<TranscriptFindSelection> selection_;
    bool isSearching_ = false;
    std::int64_t focusRequest_ = 0;
    std::int64_t navigationRequest_ = 0;
    std::optional<std::string> problem_;
    std::int64_t generation_ = 0;
};

} // namespace mirvak
