#pragma once

#include "Mirvak/processing-views/ProcessingJobLogsModel.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"

#include <QWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <variant>
#include <vector>

class QPushButton;

namespace mirvak {

class CatalogService;
class ProblemLabel;

// The "Show logs" control of one failed job in the processing settings'
// job list. A press makes a request in the model ("Finding logs…"); the
// lookup of that request then runs, and when it ends while the request is
// still current:
// - with files: they go to `reveal`, once, unchanged and in their order;
// - with none: the problem "No saved logs were found for this processing
//   job.";
// - with an error: "Could not show logs: " and the error's description.
// A change of the job that makes it another job (id, request, state or
// attempts), commands turning off, or the control being hidden clears the
// request and the problem and drops the running lookup's answer.
//
// GUI thread only. The catalog service must outlive the control.
class ProcessingJobLogsButton : public QWidget {
    Q_OBJECT

public:
    using Files = std::vector<std::filesystem::path>;
    using LookupOutcome = std::variant<Files, std::exception_ptr>;
    // Finds a job's log files and answers once, on the GUI thread; a stop
    // requested on the token means the answer is no longer wanted.
    using Lookup = std::function<void(const ProcessingJob& job, std::stop_token stop,
                                      std::function<void(LookupOutcome)> answer)>;
    using Reveal = std::function<void(const Files& files)>;

    static constexpr const char* noLogsMessage = "No saved logs were found for this processing job.";
    static constexpr const char* failurePrefix = "Could not show logs: ";

    // Without `lookup`, the service's saved worker logs of the job; without
    // `reveal`, the file manager (FileManagerReveal on the session bus).
    ProcessingJobLogsButton(ProcessingJob job, CatalogService& catalogService, bool commandsEnabled,
                            Lookup lookup = {}, Reveal reveal = {}, QWidget* parent = nullptr);
    ~ProcessingJobLogsButton() override;

    ProcessingJobLogsModel& model() { return *model_; }

    // The list shows this control again for a (possibly changed) job.
    void update(ProcessingJob job, bool commandsEnabled);
    const ProcessingJob& job() const { return job_; }
    QPushButton* button() const { return button_; }

    // What a click does.
    void showLogs();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The part of a job that decides whether a request still belongs to it.
    static bool sameJob(const ProcessingJob& left, const ProcessingJob& right);
    // Serves the model's request when it belongs to the job shown.
    void run();
    void answered(const Uuid& requestID, LookupOutcome outcome);
    // Clears the model and stops the running lookup.
    void drop();
    void render();

    ProcessingJob job_;
    CatalogService& catalogService_;
    bool commandsEnabled_;
    Lookup lookup_;
    Reveal reveal_;
    ProcessingJobLogsModel* model_;
    std::stop_source running_;
    QPushButton* button_;
    ProblemLabel* problem_;
};

} // namespace mirvak
