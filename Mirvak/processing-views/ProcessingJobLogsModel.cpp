#include "Mirvak/processing-views/ProcessingJobLogsModel.h"

#include <utility>

namespace mirvak {

ProcessingJobLogsModel::ProcessingJobLogsModel(QObject* parent) : QObject(parent) {}

void ProcessingJobLogsModel::requestLogs(const ProcessingJob& job) {
    if (isFinding() || job.state != ProcessingJobState::failed) {
        return;
    }
    problem_.reset();
    request_ = Request{Uuid::random(), job};
    emit changed();
}

bool ProcessingJobLogsModel::begin(const Uuid& requestID) {
    if (!isCurrent(requestID) || activeRequestID_) {
        return false;
    }
    activeRequestID_ = requestID;
    emit changed();
    return true;
}

void ProcessingJobLogsModel::finish(const Uuid& requestID) {
    activeRequestID_.reset();
    if (isCurrent(requestID)) {
        request_.reset();
    }
    emit changed();
}

void ProcessingJobLogsModel::clear() {
    if (!request_ && !problem_) {
        return;
    }
    request_.reset();
    problem_.reset();
    emit changed();
}

void ProcessingJobLogsModel::setProblem(std::optional<std::string> problem) {
    if (problem == problem_) {
        return;
    }
    problem_ = std::move(problem);
    emit changed();
}

} // namespace mirvak
