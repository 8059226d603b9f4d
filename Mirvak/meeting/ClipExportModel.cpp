/*
 * Exports a time range of a meeting as a clip in four steps: plan it, make a temporary folder,
 * render into that folder, and save the result at the destination. A shared `Run` carries the
 * state from step to step; each step yields a future whose continuation on the GUI thread starts
 * the next. Failures and abandoned runs leave the chain through `conclude`, which sees to the
 * folder's removal. `generation_` holds the token of the latest run to get a destination, so that
 * an older one cannot change the progress, problem or result shown. The range is kept as typed
 * text and parsed anew whenever it is needed.
 */
#include "Mirvak/meeting/ClipExportModel.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/ClipExporter.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/meeting/StartedCall.h"
#include "MirvakCore/artifacts/ClipPlanError.h"
#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/artifacts/ClipTimecode.h"
#include "MirvakCore/platform/Error.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Continuations of an export run on the GUI thread whether or not the
// model still exists, so that a run always removes its folder.
QObject* guiThread() {
    return QCoreApplication::instance();
}

} // namespace

// One export from the chosen file to its end.
struct ClipExportModel::Run {
    // Becomes null by itself when the model is destroyed; continuations test it, directly or
    // through `abandoned`, before they use the model.
    QPointer<ClipExportModel> model;
    // Compared with the model's `generation_` to tell whether this run is still the current one.
    Uuid token = Uuid::random();
    std::stop_token stop;
    fs::path destination;
    ClipTimeRange range;
    ClipFormat format = ClipFormat::audio;
    std::optional<std::string> microphoneID;
    std::optional<ClipPlan> plan;
    // Empty when no identity could be given for the destination; `save` passes it on unchanged.
    std::optional<ExportFileIdentity> destinationIdentity;
    // Set once the temporary folder exists. Until then there is nothing to remove, and
    // `removeTemporaryFolder` accepts that.
    std::optional<fs::path> folder;
    fs::path file;
    std::function<void()> done;

    // The caller gave up, or the model went with its sheet.
    bool abandoned() const { return stop.stop_requested() || !model; }
};

// The plan and save operations hold the service by reference, so it must outlive every call made
// through them.
ClipExportModel::Operations ClipExportModel::Operations::of(CatalogService& service) {
    Operations operations;
    operations.plan = [&service](const ArchiveEntry& entry, const fs::path& destination, ClipTimeRange range,
                                 ClipFormat format, std::optional<std::string> microphoneID, std::stop_token stop) {
        return service.planClipExport(entry, destination, range, format, std::move(microphoneID), std::move(stop));
    };
    operations.render = [](const ClipPlan& plan, const fs::path& file, Progress progress, std::stop_token stop) {
        // The plan, path and callbacks are captured by value because the thread runs on after this
        // function returns. An exception from the exporter is stored in the future and comes out
        // at `get`.
        return std::async(std::launch::async, [plan, file, progress = std::move(progress), stop] {
            ClipExporter::exportClip(plan, file, progress, stop);
        });
    };
    operations.save = [&service](const ArchiveEntry& entry, const fs::path& rendered, const fs::path& destination,
                                 std::optional<ExportFileIdentity> identityWhenChosen, std::stop_token stop) {
        return service.saveRenderedClip(entry, rendered, destination, identityWhenChosen, std::move(stop));
    };
    return operations;
}

ClipExportModel::ClipExportModel(ArchiveEntry entry, CatalogService& service, const ClipExportRequest& request,
                                 const std::string& preferredMicrophoneID, CurrentTime currentTime, QObject* parent)
    : ClipExportModel(std::move(entry), Operations::of(service), request, preferredMicrophoneID,
                      std::move(currentTime), parent) {}

ClipExportModel::ClipExportModel(ArchiveEntry entry, Operations operations, const ClipExportRequest& request,
                                 const std::string& preferredMicrophoneID, CurrentTime currentTime, QObject* parent)
    : QObject(parent), entry_(std::move(entry)), context_(request.context), operations_(std::move(operations)),
      currentTime_(std::move(currentTime)), relay_(std::make_shared<Relay>(Relay{this})) {
    // Rounds outwards to whole seconds so that the requested range stays inside the offered one:
    // 61.7 to 64.2 becomes 61 to 65.
    startText_ = ClipTimecode::format(std::floor(request.range.start));
    endText_ = ClipTimecode::format(std::ceil(request.range.end));
    const Meeting& meeting = entry_.meeting;
    for (const Source& source : meeting.sources) {
        if (source.kind == "microphone") {
            microphones_.push_back(source);
        }
        // A video source counts only if some segment was recorded from it; a source without
        // segments leaves video unavailable.
        if (source.kind == "video" &&
            std::any_of(meeting.segments.begin(), meeting.segments.end(),
                        [&](const Segment& segment) { return segment.sourceID == source.id; })) {
            hasVideo_ = true;
        }
    }
    // A preferred microphone that this meeting lacks is dropped. The empty ID stands for no
    // particular microphone and is passed on as `nullopt`.
    const bool known = std::any_of(microphones_.begin(), microphones_.end(),
                                   [&](const Source& source) { return source.id == preferredMicrophoneID; });
    microphoneID_ = known ? preferredMicrophoneID : std::string();
}

ClipExportModel::~ClipExportModel() {
    // A queued progress report finds the model through the relay, so it must not find this one any
    // more. A run in progress is not stopped here; its next continuation sees the model gone and
    // removes the folder.
    relay_->model = nullptr;
}

template <class T>
void ClipExportModel::setField(T& field, T value) {
    // Emits only on a real change, so setting the same value again does not make listeners
    // refresh.
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit changed();
}

void ClipExportModel::setStartText(const std::string& text) {
    setField(startText_, text);
}

void ClipExportModel::setEndText(const std::string& text) {
    setField(endText_, text);
}

void ClipExportModel::setFormat(ClipFormat format) {
    setField(format_, format);
}

void ClipExportModel::setMicrophoneID(const std::string& id) {
    setField(microphoneID_, id);
}

// Checks only that both texts parse; order, bounds and length are left to `validationMessage`.
std::optional<ClipTimeRange> ClipExportModel::selectedRange() const {
    const std::optional<double> start = ClipTimecode::parse(startText_);
    if (!start) {
        return std::nullopt;
    }
    const std::optional<double> end = ClipTimecode::parse(endText_);
    if (!end) {
        return std::nullopt;
    }
    return ClipTimeRange{*start, *end};
}

// Reports the first problem found, from the text's format to the clip's length and then the video.
// The order matters: the later checks rely on both times having parsed and on the end following
// the start.
std::optional<std::string> ClipExportModel::validationMessage() const {
    const std::optional<double> start = ClipTimecode::parse(startText_);
    if (!start) {
        return startFormatMessage;
    }
    const std::optional<double> end = ClipTimecode::parse(endText_);
    if (!end) {
        return endFormatMessage;
    }
    if (*end <= *start) {
        return ClipPlanError::of(ClipPlanError::Kind::invalidRange).description();
    }
    const double duration = entry_.meeting.duration();
    // A start exactly at the end of the recording is refused too, as nothing would be left to
    // export.
    if (duration <= *start) {
        return ClipPlanError::of(ClipPlanError::Kind::outsideRecording).description();
    }
    // Measures only the part inside the recording, so an end past it is accepted: with a duration
    // of 600, a range of 590 to 650 counts as 10 seconds, and the limits below apply to those 10.
    const double length = std::min(*end, duration) - std::max(*start, 0.0);
    if (length < ClipPlanner::minimumDuration) {
        return ClipPlanError::tooShort(ClipPlanner::minimumDuration).description();
    }
    if (length > ClipPlanner::maximumDuration) {
        return ClipPlanError::tooLong(ClipPlanner::maximumDuration).description();
    }
    if (format_ == ClipFormat::video && !hasVideo_) {
        return ClipPlanError::of(ClipPlanError::Kind::videoUnavailable).description();
    }
    return std::nullopt;
}

std::optional<double> ClipExportModel::length() const {
    const std::optional<ClipTimeRange> range = selectedRange();
    if (!range || validationMessage()) {
        return std::nullopt;
    }
    // The planner trims the clip to where media lies: a range that starts
    // or ends in a pause comes out shorter, and the sheet says so.
    const std::optional<std::string> microphone =
        microphoneID_.empty() ? std::nullopt : std::optional<std::string>(microphoneID_);
    if (const auto covered = ClipPlanner::coveredRange(entry_.meeting, *range, format_, microphone)) {
        return covered->duration();
    }
    // Without a covered range from the planner, the length is that of the range clamped to the
    // recording, as in `validationMessage`.
    return std::min(range->end, entry_.meeting.duration()) - std::max(range->start, 0.0);
}

// Returns false, without keeping or calling `done`, when an export is running or the input is
// invalid. True means only that the destination was asked for; the outcome arrives later through
// the fields and `done`.
bool ClipExportModel::exportClip(ChooseDestination chooseDestination, std::stop_token stop,
                                 std::function<void()> done) {
    const std::optional<ClipTimeRange> range = selectedRange();
    if (isExporting_ || !range || validationMessage()) {
        return false;
    }
    auto run = std::make_shared<Run>();
    run->model = this;
    run->stop = stop;
    // Range, format and microphone are copied now, so edits made while the destination is being
    // chosen do not affect this run.
    run->range = *range;
    run->format = format_;
    if (!microphoneID_.empty()) {
        run->microphoneID = microphoneID_;
    }
    run->done = std::move(done);
    // Clears the last outcome before asking, so an old problem or saved file is not shown beside
    // the new attempt.
    setField(problem_, std::optional<std::string>());
    setField(savedURL_, std::optional<fs::path>());
    const std::string name = ClipPlanner::suggestedFilename(entry_.meeting.title(), range->start, run->format);
    chooseDestination(name, [run](std::optional<fs::path> destination) {
        ClipExportModel* model = run->model.data();
        if (!model) {
            return;
        }
        // Nothing has been made yet and `isExporting_` is still unset, so a dismissed choice needs
        // no cleanup beyond telling the caller.
        if (!destination || run->stop.stop_requested()) {
            if (run->done) {
                run->done();
            }
            return;
        }
        run->destination = std::move(*destination);
        // Makes this the current run before its state is published; from here on, reports and
        // results with another token are ignored.
        model->generation_ = run->token;
        model->setField(model->isExporting_, true);
        // Has to go back to zero here, because `reportProgress` only ever raises the value.
        model->setField(model->progress_, 0.0);
        model->plan(run);
    });
    return true;
}

void ClipExportModel::plan(std::shared_ptr<Run> run) {
    std::future<ClipPlan> planned = startedCall<ClipPlan>([&] {
        return operations_.plan(entry_, run->destination, run->range, run->format, run->microphoneID, run->stop);
    });
    continueOnGuiThread(guiThread(), std::move(planned), [run](std::future<ClipPlan> ready) {
        try {
            run->plan = ready.get();
        } catch (...) {
            conclude(run, std::current_exception());
            return;
        }
        // Past this check the model is known to exist, which the call through `run->model` below
        // depends on. The later steps repeat the pattern.
        if (run->abandoned()) {
            conclude(run);
            return;
        }
        run->model->makeFolder(run);
    });
}

void ClipExportModel::makeFolder(std::shared_ptr<Run> run) {
    using Made = std::pair<std::optional<ExportFileIdentity>, fs::path>;
    // The destination as the user confirmed it, before anything is made
    // beside it: the final move refuses a destination changed since.
    std::future<Made> made = std::async(std::launch::async, [destination = run->destination] {
        std::optional<ExportFileIdentity> identity = exportFileIdentity(destination);
        return Made(std::move(identity), makeTemporaryFolder(destination));
    });
    continueOnGuiThread(guiThread(), std::move(made), [run](std::future<Made> ready) {
        try {
            Made result = ready.get();
            run->destinationIdentity = std::move(result.first);
            // Stored before the check for an abandoned run, so that `conclude` knows the folder
            // and can remove it.
            run->folder = std::move(result.second);
        } catch (...) {
            conclude(run, std::current_exception());
            return;
        }
        if (run->abandoned()) {
            conclude(run);
            return;
        }
        run->model->render(run);
    });
}

void ClipExportModel::render(std::shared_ptr<Run> run) {
    run->file = *run->folder / (run->format == ClipFormat::video ? "clip.mp4" : "clip.m4a");
    // Reports come from the render's thread; they reach the model, if it
    // still exists, as queued calls on the GUI thread.
    std::weak_ptr<Relay> relay = relay_;
    // Captures the relay weakly and the token by value: a report neither keeps the relay alive nor
    // counts for a later run.
    Progress progress = [relay, token = run->token](double value) {
        QMetaObject::invokeMethod(
            guiThread(),
            [relay, token, value] {
                const std::shared_ptr<Relay> target = relay.lock();
                if (target && target->model) {
                    target->model->reportProgress(value, token);
                }
            },
            Qt::QueuedConnection);
    };
    std::future<void> rendered =
        startedCall<void>([&] { return operations_.render(*run->plan, run->file, std::move(progress), run->stop); });
    continueOnGuiThread(guiThread(), std::move(rendered), [run](std::future<void> ready) {
        try {
            ready.get();
        } catch (...) {
            conclude(run, std::current_exception());
            return;
        }
        if (run->abandoned()) {
            conclude(run);
            return;
        }
        run->model->save(run);
    });
}

void ClipExportModel::save(std::shared_ptr<Run> run) {
    std::future<void> saved =
        startedCall<void>([&] {
            return operations_.save(entry_, run->file, run->destination, run->destinationIdentity, run->stop);
        });
    continueOnGuiThread(guiThread(), std::move(saved), [run](std::future<void> ready) {
        try {
            ready.get();
        } catch (...) {
            conclude(run, std::current_exception());
            return;
        }
        // The clip is at its destination: say so even when the caller gave
        // up meanwhile, or a file would exist that nobody was told of.
        ClipExportModel* model = run->model.data();
        if (model && model->generation_ == run->token) {
            model->setField(model->progress_, 1.0);
            model->setField(model->savedURL_, std::optional<fs::path>(run->destination));
        }
        conclude(run);
    });
}

// The common exit of all steps. Without a model there are no fields left to update, so only the
// folder is removed; otherwise the model ends the run, with or without an error.
void ClipExportModel::conclude(const std::shared_ptr<Run>& run, std::exception_ptr error) {
    ClipExportModel* model = run->model.data();
    if (!model) {
        removeTemporaryFolder(run->folder);
        return;
    }
    if (error) {
        model->fail(run, error);
    } else {
        model->finish(run);
    }
}

void ClipExportModel::fail(const std::shared_ptr<Run>& run, std::exception_ptr error) {
    // A cancellation is not shown as a problem, nor is an error that arrives after a stop request
    // or from a run that is no longer current. Cleanup follows in every case.
    if (!isCancellation(error) && !run->stop.stop_requested() && generation_ == run->token) {
        setField(problem_, std::optional<std::string>(problemPrefix + describe(error)));
    }
    finish(run);
}

void ClipExportModel::finish(const std::shared_ptr<Run>& run) {
    removeTemporaryFolder(run->folder);
    run->folder.reset();
    // Comes before `done`, so for the current run the callback already sees the export as ended
    // and can start another.
    endExport(run->token);
    if (run->done) {
        // Moved out and cleared before the call, so the callback runs at most once even if it
        // leads back here.
        std::function<void()> done = std::move(run->done);
        run->done = nullptr;
        done();
    }
}

void ClipExportModel::endExport(const Uuid& token) {
    // An older run that ends late must not mark the current export as finished.
    if (generation_ == token && isExporting_) {
        setField(isExporting_, false);
    }
}

void ClipExportModel::reportProgress(double value, const Uuid& token) {
    // Reports are queued, so one can arrive after its run has ended or been replaced; it is
    // dropped here.
    if (generation_ != token || !isExporting_) {
        return;
    }
    // Keeps the bar from moving backwards: a report of 0.5 after 0.6 leaves 0.6.
    setField(progress_, std::max(progress_, value));
}

fs::path ClipExportModel::makeTemporaryFolder(const fs::path& destination) {
    // Beside the destination, so that the final move is a rename on one
    // file system; mkdtemp makes it for the owner alone.
    std::string pattern = (destination.parent_path() / ".mirvak-clip-XXXXXX").string();
    // `mkdtemp` writes the chosen name over the X's in place, so `pattern` holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) != nullptr) {
        return fs::path(pattern);
    }
    std::error_code error;
    // Used when no folder can be made beside the destination, for instance in a directory that is
    // not writable. This one may lie on another file system than the destination.
    const fs::path fallback = fs::temp_directory_path(error) / ("MirvakClip-" + Uuid::random().text());
    if (error) {
        throw PosixError(error.value(), fallback.string(), "Find the temporary folder");
    }
    // Fails if the path already exists, so a folder made by someone else is not taken over; mode
    // 0700 keeps others out.
    if (::mkdir(fallback.c_str(), 0700) != 0) {
        throw PosixError(errno, fallback.string(), "Create the clip's temporary folder");
    }
    return fallback;
}

void ClipExportModel::removeTemporaryFolder(const std::optional<fs::path>& folder) {
    if (!folder) {
        return;
    }
    // Removal is best effort: the error code overload reports failure without throwing, so a
    // leftover folder does not keep the run from ending.
    std::error_code ignored;
    fs::remove_all(*folder, ignored);
}

} // namespace mirvak
