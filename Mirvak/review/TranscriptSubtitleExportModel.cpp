/*
 * Exports one transcript revision to a subtitle file, one run at a time. prepare() checks the
 * meeting and makes a request with a proposed filename; run() asks for a destination, chosen()
 * starts the write, and written() or fail() records the outcome. Every started run ends in
 * finish(), which clears its state. Callbacks carry the request's id, so an answer for another run
 * is ignored. cancel() withdraws the request, while stopRun() signals the stop token.
 */
#include "Mirvak/review/TranscriptSubtitleExportModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QPointer>

#include <algorithm>

namespace mirvak {

namespace {

bool allowedInFilename(char32_t c) {
    return text::isIdentifierCharacter(c) || c == U' ' || c == U'_' || c == U'-';
}

bool trimmedFromFilename(char32_t c) {
    return text::isWhitespace(c) || text::isLineBreak(c) || c == U'-';
}

} // namespace

// Makes one part of a filename. Any cluster with a code point that is not allowed becomes a single
// "-", then blanks and hyphens are trimmed from both ends: " - Notes -" gives "Notes". If nothing
// is left the fallback is used.
std::string TranscriptSubtitleExportModel::filenameComponent(std::string_view text, std::size_t limit,
                                                             const std::string& fallback) {
    std::string kept;
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    // Each pair of neighbouring boundaries encloses one cluster; index + 1 also keeps the loop
    // from running on an empty list.
    for (std::size_t index = 0; index + 1 < boundaries.size(); ++index) {
        const std::string_view cluster = text.substr(boundaries[index], boundaries[index + 1] - boundaries[index]);
        const std::u32string points = text::codePoints(cluster);
        // An invalid byte decodes to U+FFFD, a symbol, so it never survives.
        const bool allowed = text::isValidUtf8(cluster) && std::all_of(points.begin(), points.end(), allowedInFilename);
        const std::string_view piece = allowed ? cluster : std::string_view("-");
        // The limit counts UTF-8 bytes, and a cluster is kept whole or not at all: with limit 4,
        // "abcé" gives "abc", as the last letter needs two bytes.
        if (kept.size() + piece.size() > limit) {
            break;
        }
        kept += piece;
    }
    // What is left is valid UTF-8 made of allowed clusters and "-".
    std::u32string points = text::codePoints(kept);
    const auto first = std::find_if_not(points.begin(), points.end(), trimmedFromFilename);
    // base() turns the reverse position into one past the last kept character. If everything is
    // trimmed, first is the end and last the beginning, hence the test for >=.
    const auto last = std::find_if_not(points.rbegin(), points.rend(), trimmedFromFilename).base();
    if (first >= last) {
        return fallback;
    }
    return text::utf8(std::u32string_view(&*first, static_cast<std::size_t>(last - first)));
}

std::string TranscriptSubtitleExportModel::proposedFilename(const TranscriptDocument& document,
                                                            const ArchiveEntry& entry) {
    // The id stands in when the meeting does not list the source.
    std::string sourceName = document.sourceID;
    for (const Source& source : entry.meeting.sources) {
        if (source.id == document.sourceID) {
            sourceName = source.name;
            break;
        }
    }
    // The parts hold at most 64, 48 and 48 bytes, so with separators and extension the name stays
    // within 170, below the usual 255-byte limit of file systems.
    return filenameComponent(entry.meeting.title(), 64, "Meeting") + " - " +
           filenameComponent(sourceName, 48, "Transcript") + " - " + filenameComponent(document.id, 48, "Revision") +
           ".vtt";
}

TranscriptSubtitleExportModel::TranscriptSubtitleExportModel(QObject* parent) : QObject(parent) {}

TranscriptSubtitleExportModel::~TranscriptSubtitleExportModel() {
    // A chooser still waiting closes its dialog; the answer finds no model.
    if (runStop_) {
        runStop_->request_stop();
    }
}

void TranscriptSubtitleExportModel::prepare(const TranscriptDocument& document, const ArchiveEntry& entry) {
    if (isBusy()) {
        return;
    }
    bool dirty = store(problem_, {});
    // store() stands before the || so that it runs even when dirty is already true; the other way
    // round the old notice would stay.
    dirty = store(notice_, {}) || dirty;
    dirty = store(savedURL_, {}) || dirty;
    // The same meeting by its exact id: another letter case is another
    // meeting's revision.
    if (document.meetingID != entry.meeting.id()) {
        dirty = store(problem_, std::optional<std::string>(otherMeetingProblem)) || dirty;
        if (dirty) {
            emit changed();
        }
        return;
    }
    request_ = Request{Uuid::random(), document, entry, proposedFilename(document, entry)};
    emit changed();
}

void TranscriptSubtitleExportModel::run(const Uuid& requestID, ChooseDestination chooseDestination, Write write) {
    // A request can be run once: a second call during the run, or one with an outdated id, does
    // nothing.
    if (!request_ || request_->id != requestID || activeRequestID_) {
        return;
    }
    activeRequestID_ = requestID;
    runStop_.emplace();
    write_ = std::move(write);
    emit changed();
    // A listener of changed() may already have stopped the run, in which case no chooser opens.
    if (runStopped()) {
        fail(requestID, std::make_exception_ptr(CancellationError()));
        return;
    }
    // The answer comes once, for this run only, and never to a model that
    // has gone.
    QPointer<TranscriptSubtitleExportModel> self(this);
    // Shared by all copies of the answer, so calling any of them a second time has no effect.
    auto answered = std::make_shared<bool>(false);
    const Uuid runID = requestID;
    Answer answer = [self, answered, runID](std::optional<std::filesystem::path> location) {
        if (*answered || !self || self->activeRequestID_ != runID) {
            return;
        }
        *answered = true;
        self->chosen(runID, std::move(location));
    };
    try {
        chooseDestination(request_->filename, runStop_->get_token(), std::move(answer));
    } catch (...) {
        *answered = true;
        fail(runID, std::current_exception());
    }
}

void TranscriptSubtitleExportModel::chosen(const Uuid& runID, std::optional<std::filesystem::path> location) {
    if (runStopped()) {
        fail(runID, std::make_exception_ptr(CancellationError()));
        return;
    }
    // No location means the chooser was dismissed; no matching request means it was withdrawn
    // while the chooser was open. Both end as cancelled, not as a problem.
    if (!request_ || request_->id != runID || !location) {
        if (store(notice_, std::optional<std::string>(cancelledNotice))) {
            emit changed();
        }
        finish(runID);
        return;
    }
    std::future<void> writing;
    // The write may throw at once or through its future; both ways lead to fail().
    try {
        writing = write_(request_->document, request_->entry, *location, runStop_->get_token());
    } catch (...) {
        fail(runID, std::current_exception());
        return;
    }
    continueOnGuiThread(this, std::move(writing),
                        [this, runID, destination = *location](std::future<void> result) {
                            written(runID, destination, result);
                        });
}

void TranscriptSubtitleExportModel::written(const Uuid& runID, const std::filesystem::path& location,
                                            std::future<void>& result) {
    try {
        result.get();
    } catch (...) {
        fail(runID, std::current_exception());
        return;
    }
    // Saved even when cancelled meanwhile: the file is there.
    bool dirty = store(savedURL_, std::optional(location));
    dirty = store(notice_, std::optional(savedPrefix + location.filename().string())) || dirty;
    dirty = store(problem_, {}) || dirty;
    if (dirty) {
        emit changed();
    }
    finish(runID);
}

void TranscriptSubtitleExportModel::fail(const Uuid& runID, const std::exception_ptr& error) {
    // Read before finish() drops the stop source. Any error after a stop counts as a cancellation,
    // whatever its type.
    bool cancelled = runStopped();
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
    }
    bool dirty = false;
    if (!cancelled && request_ && request_->id == runID) {
        dirty = store(problem_, std::optional(failurePrefix + describe(error)));
    } else {
        // Stopped, or the request was withdrawn while the write ran.
        dirty = store(notice_, std::optional<std::string>(cancelledNotice));
    }
    if (dirty) {
        emit changed();
    }
    finish(runID);
}

// Comes last in each outcome, after the notice or problem is stored, because it frees the model
// for the next request.
void TranscriptSubtitleExportModel::finish(const Uuid& runID) {
    activeRequestID_.reset();
    runStop_.reset();
    write_ = nullptr;
    if (request_ && request_->id == runID) {
        request_.reset();
    }
    emit changed();
}

void TranscriptSubtitleExportModel::cancel() {
    if (!isBusy()) {
        return;
    }
    request_.reset();
    // With a run active the notice says cancelling, since the run itself goes on until its answer
    // or write comes back; without one the cancellation is complete.
    store(notice_, std::optional<std::string>(activeRequestID_ ? cancellingNotice : cancelledNotice));
    emit changed();
}

// Only signals. The run's state stays until the chooser or the write reacts.
void TranscriptSubtitleExportModel::stopRun() {
    if (runStop_) {
        runStop_->request_stop();
    }
}

bool TranscriptSubtitleExportModel::runStopped() const {
    return runStop_ && runStop_->stop_requested();
}

} // namespace mirvak
