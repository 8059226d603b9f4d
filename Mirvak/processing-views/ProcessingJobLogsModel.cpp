#include "Mirvak/processing-views/ProcessingJobLogsModel.h"

#include <utility>

namespace mirvak {

ProcessingJobLogsModel::ProcessingJobLogsModel(QObject* parent) : QObject(parent) {}

void ProcessingJobLogsModel::setRequest(std::optional<Request> request) {
    // Requests are told apart by their ids alone: each press makes a new one.
    const bool same = request.has_value() == request_.has_value() && (!request || request->id == request_->id);
    if (same) {
        return;
    }
    request_ = std::move(request);
    emit changed();
}

void ProcessingJobLogsModel::setProblem(std::optional<std::string> problem) {
    if (problem == problem_) {
        return;
    }
    problem_ = std::move(problem);
    emit changed();
}

void ProcessingJobLogsModel::setActiveRequestID(std::optional<Uuid> id) {
    if (id == activeRequestID_) {
        return;
    }
    activeRequestID_ = std::move(id);
    emit changed();
}

} // namespace mirvak
