#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/ExportFileReplacement.h"
#include "Mirvak/meeting/ClipExportRequest.h"
#include "MirvakCore/artifacts/ClipFormat.h"
#include "MirvakCore/artifacts/ClipPlan.h"
#include "MirvakCore/platform/Uuid.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class CatalogService;

// The clip export sheet's model, one per request: what the user edits
// (start and end as clock texts, format, microphone), its checks, and one
// export at a time from the chosen file to "Saved …".
//
// `exportClip`:
//  1. nothing while exporting or while the input does not validate;
//  2. the problem and the saved file cleared, then the destination asked
//     for with the suggested name (none, or a caller that gave up: idle);
//  3. a new generation; exporting, progress 0;
//  4. on the catalog service: the destination check, the meeting as it is
//     now and the plan;
//  5. the destination's identity taken (the file the user confirmed, or
//     none), then a temporary folder beside the destination (".mirvak-clip-XXXXXX",
//     0700, so that the final move is a rename), else "MirvakClip-<UUID>" in
//     the temporary directory; made off the GUI thread;
//  6. the render into "clip.mp4" or "clip.m4a" there, on a thread of its
//     own; progress comes back as queued calls, only growing and only for
//     the current generation;
//  7. on the catalog service: the destination check, then the protected
//     replacement that checks the meeting and destination again, and that
//     the destination is still the one taken in 5, and moves the rendered
//     file into place;
//  8. once moved: progress 1 and the saved file, also when the caller gave
//     up meanwhile (the file is there: the user is told of it);
//  9. always: the temporary folder removed, not exporting.
// The caller gives up through its stop token (Cancel Export, the sheet
// closing); it is looked at after the choice, after the plan, after the
// render and before the move. A failure shows "The clip could not be
// exported: …" unless the caller gave up or a newer export took over.
//
// Threading: GUI thread only. The plan and the move run on the catalog
// service's executor, the render on its own thread; the results come back
// through `continueOnGuiThread`.
class ClipExportModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* problemPrefix = "The clip could not be exported: ";
    static constexpr const char* startFormatMessage = "Enter the start as minutes:seconds, for example 12:34.";
    static constexpr const char* endFormatMessage = "Enter the end as minutes:seconds, for example 13:34.";

    using Progress = std::function<void(double)>;
    // The catalog service's plan and move and the render, unless a test
    // holds them.
    struct Operations {
        std::function<std::future<ClipPlan>(const ArchiveEntry&, const std::filesystem::path& destination,
                                            ClipTimeRange, ClipFormat, std::optional<std::string> microphoneID,
                                            std::stop_token)>
            plan;
        std::function<std::future<void>(const ClipPlan&, const std::filesystem::path& file, Progress,
                                        std::stop_token)>
            render;
        // The destination's identity when it was chosen (none: it was free)
        // must still hold when the clip is moved in.
        std::function<std::future<void>(const ArchiveEntry&, const std::filesystem::path& rendered,
                                        const std::filesystem::path& destination,
                                        std::optional<ExportFileIdentity> identityWhenChosen, std::stop_token)>
            save;

        static Operations of(CatalogService& service);
    };

    using CurrentTime = std::function<std::optional<double>()>;
    // Gets the suggested file name; answers with the chosen file, or none.
    using ChooseDestination =
        std::function<void(const std::string& name, std::function<void(std::optional<std::filesystem::path>)>)>;

    ClipExportModel(ArchiveEntry entry, CatalogService& service, const ClipExportRequest& request,
                    const std::string& preferredMicrophoneID, CurrentTime currentTime, QObject* parent = nullptr);
    ClipExportModel(ArchiveEntry entry, Operations operations, const ClipExportRequest& request,
                    const std::string& preferredMicrophoneID, CurrentTime currentTime, QObject* parent = nullptr);
    ~ClipExportModel() override;

    const std::string& startText() const { return startText_; }
    void setStartText(const std::string& text);
    const std::string& endText() const { return endText_; }
    void setEndText(const std::string& text);
    ClipFormat format() const { return format_; }
    void setFormat(ClipFormat format);
    const std::string& microphoneID() const { return microphoneID_; }
    void setMicrophoneID(const std::string& id);
    bool isExporting() const { return isExporting_; }
    double progress() const { return progress_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::filesystem::path>& savedURL() const { return savedURL_; }

    const ArchiveEntry& entry() const { return entry_; }
    const std::optional<std::string>& context() const { return context_; }
    bool hasVideo() const { return hasVideo_; }
    const std::vector<Source>& microphones() const { return microphones_; }
    const CurrentTime& currentTime() const { return currentTime_; }
    const Uuid& generation() const { return generation_; }

    // Both texts parsed; none when either does not parse.
    std::optional<ClipTimeRange> selectedRange() const;
    // Why the input cannot be exported; none when it can.
    std::optional<std::string> validationMessage() const;
    // The length the clip will have: the range as the planner trims it to
    // where media lies (its end at most the recording's end); none while
    // the input does not validate.
    std::optional<double> length() const;

    // Starts an export (see above); false when it does not start. `done`
    // runs once the export has ended, however it ended.
    bool exportClip(ChooseDestination chooseDestination, std::stop_token stop = {}, std::function<void()> done = {});

    // Applies a progress report of the export `token`: only while that
    // export is the current one and runs, and only when it grows.
    void reportProgress(double value, const Uuid& token);

    // A folder for the render beside `destination`, else in the temporary
    // directory; throws when neither can be made. Blocking: call it off the
    // GUI thread.
    static std::filesystem::path makeTemporaryFolder(const std::filesystem::path& destination);
    static void removeTemporaryFolder(const std::optional<std::filesystem::path>& folder);

signals:
    void changed();

private:
    struct Run;
    void plan(std::shared_ptr<Run> run);
    void makeFolder(std::shared_ptr<Run> run);
    void render(std::shared_ptr<Run> run);
    void save(std::shared_ptr<Run> run);
    // How a run ends: through its model when it still exists (a failure's
    // text, then `finish`), else only its folder removed.
    static void conclude(const std::shared_ptr<Run>& run, std::exception_ptr error = nullptr);
    void fail(const std::shared_ptr<Run>& run, std::exception_ptr error);
    void finish(const std::shared_ptr<Run>& run);
    void endExport(const Uuid& token);
    template <class T>
    void setField(T& field, T value);

    std::string startText_;
    std::string endText_;
    ClipFormat format_ = ClipFormat::audio;
    std::string microphoneID_;
    bool isExporting_ = false;
    double progress_ = 0;
    std::optional<std::string> problem_;
    std::optional<std::filesystem::path> savedURL_;

    ArchiveEntry entry_;
    std::optional<std::string> context_;
    bool hasVideo_ = false;
    std::vector<Source> microphones_;
    Operations operations_;
    CurrentTime currentTime_;
    Uuid generation_ = Uuid::random();

    // What progress reports from other threads reach the model through:
    // cleared when the model goes, read on the GUI thread only.
    struct Relay {
        ClipExportModel* model = nullptr;
    };
    std::shared_ptr<Relay> relay_;
};

} // namespace mirvak
