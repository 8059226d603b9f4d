#pragma once

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/platform/Uuid.h"

#include <QObject>

#include <optional>
#include <string>

namespace mirvak {

// The state of one failed job's "Show logs" control: the press waiting to
// be served (or being served), the problem shown under the control, and
// which request's lookup still runs. Lives on the GUI thread; every change
// of a field emits `changed`, and setting a field to the value it has
// emits nothing.
class ProcessingJobLogsModel : public QObject {
    Q_OBJECT

public:
    // One accepted press: its own id and the job as it was then.
    struct Request {
        Uuid id;
        ProcessingJob job;
    };

    // No request, no problem, no lookup running.
    explicit ProcessingJobLogsModel(QObject* parent = nullptr);

    const std::optional<Request>& request() const { return request_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<Uuid>& activeRequestID() const { return activeRequestID_; }
    // A request waits or a lookup runs.
    bool isFinding() const { return request_.has_value() || activeRequestID_.has_value(); }

    // A press for `job`: ignored while finding or for a job that has not
    // failed; otherwise the problem goes and a new request is made.
    void requestLogs(const ProcessingJob& job);
    // A lookup of `requestID` begins: false (and nothing changes) when
    // that request is no longer the current one or another lookup runs.
    bool begin(const Uuid& requestID);
    // Whether `requestID` is still the request waiting for its answer.
    bool isCurrent(const Uuid& requestID) const { return request_ && request_->id == requestID; }
    // The lookup of `requestID` has ended, whatever its outcome: no lookup
    // runs any more and that request, when still current, is done.
    void finish(const Uuid& requestID);
    // The job changed, commands were turned off or the control was hidden:
    // the request and the problem go. A running lookup keeps its id until
    // it ends, so that nothing new starts meanwhile.
    void clear();

    void setProblem(std::optional<std::string> problem);

signals:
    void changed();

private:
    std::optional<Request> request_;
    std::optional<std::string> problem_;
    std::optional<Uuid> activeRequestID_;
};

} // namespace mirvak
