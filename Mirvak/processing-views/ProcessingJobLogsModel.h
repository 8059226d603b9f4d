#pragma once

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/platform/Uuid.h"

#include <QObject>

#include <optional>
#include <string>

namespace mirvak {

// The state of one failed job's "Show logs" control: the request it serves,
// the problem it shows, and which request's lookup still runs. Lives on the
// GUI thread; every change of a field emits `changed`, and setting a field
// to the value it has emits nothing.
class ProcessingJobLogsModel : public QObject {
    Q_OBJECT

public:
    // One press of the control: its own id and the job it asks about.
    struct Request {
        Uuid id;
        ProcessingJob job;
    };

    // No request, no problem, no lookup running.
    explicit ProcessingJobLogsModel(QObject* parent = nullptr);

    const std::optional<Request>& request() const { return request_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<Uuid>& activeRequestID() const { return activeRequestID_; }

    void setRequest(std::optional<Request> request);
    void setProblem(std::optional<std::string> problem);
    void setActiveRequestID(std::optional<Uuid> id);

signals:
    void changed();

private:
    std::optional<Request> request_;
    std::optional<std::string> problem_;
    std::optional<Uuid> activeRequestID_;
};

} // namespace mirvak
