#include "Mirvak/processing-views/ProcessingJobLogsButton.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace mirvak {

namespace {

std::string describe(const std::exception_ptr& error) {
    return mirvak::describe(error, "The processing logs could not be read.");
}

} // namespace

ProcessingJobLogsButton::ProcessingJobLogsButton(ProcessingJob job, CatalogService& catalogService,
                                                 bool commandsEnabled, Lookup lookup, Reveal reveal, QWidget* parent)
    : QWidget(parent), job_(std::move(job)), catalogService_(catalogService), commandsEnabled_(commandsEnabled),
      lookup_(std::move(lookup)), reveal_(std::move(reveal)), button_(new QPushButton(tr("Show logs"), this)),
      problem_(new QLabel(this)) {
    if (!reveal_) {
        reveal_ = FileManagerReveal();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    layout->addWidget(problem_);
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    connect(button_, &QPushButton::clicked, this, &ProcessingJobLogsButton::showLogs);
    render();
}

ProcessingJobLogsModel& ProcessingJobLogsButton::model() {
    if (!model_) {
        model_ = new ProcessingJobLogsModel(this);
        connect(model_, &ProcessingJobLogsModel::changed, this, &ProcessingJobLogsButton::render);
    }
    return *model_;
}

void ProcessingJobLogsButton::update(ProcessingJob job, bool commandsEnabled) {
    job_ = std::move(job);
    commandsEnabled_ = commandsEnabled;
    render();
}

void ProcessingJobLogsButton::showLogs() {
    if (!commandsEnabled_ || model().activeRequestID()) {
        return;
    }
    const Uuid id = Uuid::random();
    model().setRequest(ProcessingJobLogsModel::Request{id, job_});
    model().setProblem(std::nullopt);
    model().setActiveRequestID(id);
    QPointer<ProcessingJobLogsButton> self(this);
    auto answer = [self, id](LookupOutcome outcome) {
        if (self) {
            self->finished(id, std::move(outcome));
        }
    };
    if (lookup_) {
        lookup_(job_, std::move(answer));
        return;
    }
    continueOnGuiThread(this, catalogService_.workerLogURLs(job_),
                        [answer = std::move(answer)](std::future<Files> files) {
                            try {
                                answer(files.get());
                            } catch (...) {
                                answer(std::current_exception());
                            }
                        });
}

void ProcessingJobLogsButton::finished(const Uuid& requestID, LookupOutcome outcome) {
    ProcessingJobLogsModel& state = model();
    if (state.activeRequestID() == requestID) {
        state.setActiveRequestID(std::nullopt);
    }
    if (!state.request() || state.request()->id != requestID) {
        return;
    }
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        state.setProblem(describe(*error));
        return;
    }
    const Files& files = std::get<Files>(outcome);
    if (files.empty()) {
        state.setProblem(std::string(noLogsMessage));
        return;
    }
    reveal_(files);
}

void ProcessingJobLogsButton::render() {
    const bool looking = model_ && model_->activeRequestID();
    button_->setEnabled(commandsEnabled_ && !looking);
    const auto& problem = model_ ? model_->problem() : std::optional<std::string>();
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
    problem_->setVisible(problem.has_value());
}

} // namespace mirvak
