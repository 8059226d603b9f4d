#include "Mirvak/processing-views/ProcessingJobLogsButton.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/Error.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

ProcessingJobLogsButton::ProcessingJobLogsButton(ProcessingJob job, CatalogService& catalogService,
                                                 bool commandsEnabled, Lookup lookup, Reveal reveal, QWidget* parent)
    : QWidget(parent), job_(std::move(job)), catalogService_(catalogService), commandsEnabled_(commandsEnabled),
      lookup_(std::move(lookup)), reveal_(std::move(reveal)), model_(new ProcessingJobLogsModel(this)),
      button_(new QPushButton(SymbolIcon::icon("folder"), tr("Show logs"), this)),
      problem_(new ProblemLabel(QString(), "exclamationmark.triangle.fill", this)) {
    if (!reveal_) {
        reveal_ = FileManagerReveal();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    button_->setToolTip(tr("Reveal saved log files for this failed job in the file manager"));
    layout->addWidget(button_, 0, Qt::AlignLeft);
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    problem_->setTextFont(textFont(font(), TextStyle::caption));
    layout->addWidget(problem_);
    connect(button_, &QPushButton::clicked, this, &ProcessingJobLogsButton::showLogs);
    connect(model_, &ProcessingJobLogsModel::changed, this, &ProcessingJobLogsButton::render);
    render();
}

ProcessingJobLogsButton::~ProcessingJobLogsButton() {
    running_.request_stop();
}

bool ProcessingJobLogsButton::sameJob(const ProcessingJob& left, const ProcessingJob& right) {
    return left.id == right.id && left.request == right.request && left.state == right.state &&
           left.attempts == right.attempts;
}

void ProcessingJobLogsButton::update(ProcessingJob job, bool commandsEnabled) {
    const bool otherJob = !sameJob(job, job_);
    const bool turnedOff = commandsEnabled_ && !commandsEnabled;
    job_ = std::move(job);
    commandsEnabled_ = commandsEnabled;
    if (otherJob || turnedOff) {
        drop();
    }
    render();
}

void ProcessingJobLogsButton::showLogs() {
    if (!commandsEnabled_) {
        return;
    }
    model_->requestLogs(job_);
    run();
}

void ProcessingJobLogsButton::hideEvent(QHideEvent* event) {
    drop();
    QWidget::hideEvent(event);
}

void ProcessingJobLogsButton::drop() {
    running_.request_stop();
    model_->clear();
}

void ProcessingJobLogsButton::run() {
    if (!commandsEnabled_ || !model_->request() || !sameJob(model_->request()->job, job_)) {
        return;
    }
    const ProcessingJobLogsModel::Request request = *model_->request();
    if (!model_->begin(request.id)) {
        return;
    }
    running_ = std::stop_source();
    const std::stop_token stop = running_.get_token();
    QPointer<ProcessingJobLogsButton> self(this);
    auto answer = [self, id = request.id, stop](LookupOutcome outcome) {
        if (!self) {
            return;
        }
        if (stop.stop_requested()) {
            // Dropped: the job changed, commands went off or the control
            // was hidden; only the lookup's end is noted.
            self->model_->finish(id);
            return;
        }
        self->answered(id, std::move(outcome));
    };
    if (lookup_) {
        lookup_(request.job, stop, std::move(answer));
        return;
    }
    continueOnGuiThread(this, catalogService_.workerLogURLs(request.job, stop),
                        [answer = std::move(answer)](std::future<Files> files) {
                            try {
                                answer(files.get());
                            } catch (...) {
                                answer(std::current_exception());
                            }
                        });
}

void ProcessingJobLogsButton::answered(const Uuid& requestID, LookupOutcome outcome) {
    if (model_->isCurrent(requestID)) {
        if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
            if (!isCancellation(*error)) {
                model_->setProblem(failurePrefix + describe(*error));
            }
        } else if (const Files& files = std::get<Files>(outcome); files.empty()) {
            model_->setProblem(std::string(noLogsMessage));
        } else {
            reveal_(files);
        }
    }
    model_->finish(requestID);
}

void ProcessingJobLogsButton::render() {
    const bool finding = model_->isFinding();
    button_->setText(finding ? tr("Finding logs…") : tr("Show logs"));
    button_->setEnabled(commandsEnabled_ && !finding && job_.state == ProcessingJobState::failed);
    const auto& problem = model_->problem();
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
    problem_->setVisible(problem.has_value());
}

} // namespace mirvak
