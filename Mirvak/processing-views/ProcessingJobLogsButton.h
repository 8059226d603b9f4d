#pragma once

#include "Mirvak/processing-views/ProcessingJobLogsModel.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"

#include <QWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <variant>
#include <vector>

class QLabel;
class QPushButton;

namespace mirvak {

class CatalogService;

// The "Show logs" control of one failed job in the processing settings'
// job list. A press starts a new request: its id becomes the model's
// request and active request, and the problem is cleared. When the lookup
// of the request still current finishes:
// - with files: they go to `reveal`, unchanged and in their order;
// - with none: the problem "No saved logs were found for this processing
//   job.";
// - with an error: the error's description as the problem.
// An answer to an earlier request (pressed again meanwhile) is dropped.
// The button is disabled without `commandsEnabled` and while a lookup runs.
//
// GUI thread only. The catalog service must outlive the control.
class ProcessingJobLogsButton : public QWidget {
    Q_OBJECT

public:
    using Files = std::vector<std::filesystem::path>;
    using LookupOutcome = std::variant<Files, std::exception_ptr>;
    // Finds a job's log files and answers once, on the GUI thread.
    using Lookup = std::function<void(const ProcessingJob& job, std::function<void(LookupOutcome)> answer)>;
    using Reveal = std::function<void(const Files& files)>;

    static constexpr const char* noLogsMessage = "No saved logs were found for this processing job.";

    // Without `lookup`, the service's saved worker logs of the job; without
    // `reveal`, the file manager (FileManagerReveal on the session bus).
    ProcessingJobLogsButton(ProcessingJob job, CatalogService& catalogService, bool commandsEnabled,
                            Lookup lookup = {}, Reveal reveal = {}, QWidget* parent = nullptr);

    // The control's state, made the first time it is needed and then kept
    // for the control's life.
    ProcessingJobLogsModel& model();

    // The list shows this control again for a (possibly changed) job: the
    // model with its request and problem stays.
    void update(ProcessingJob job, bool commandsEnabled);
    const ProcessingJob& job() const { return job_; }

    // What a click does.
    void showLogs();

private:
    void finished(const Uuid& requestID, LookupOutcome outcome);
    void render();

    ProcessingJob job_;
    CatalogService& catalogService_;
    bool commandsEnabled_;
    Lookup lookup_;
    Reveal reveal_;
    ProcessingJobLogsModel* model_ = nullptr;
    QPushButton* button_;
    QLabel* problem_;
};

} // namespace mirvak
