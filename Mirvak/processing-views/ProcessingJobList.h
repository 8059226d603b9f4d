#pragma once

#include "MirvakCore/archive/catalog/ProcessingJob.h"

#include <QGroupBox>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace mirvak {

class CatalogService;
class ProcessingCoordinator;
class ProcessingJobLogsButton;

// The "Processing jobs" group of the processing settings: the last 100
// jobs of the queue, the last one first, each with its kind and source,
// state, meeting folder and last error, and for a failed job "Retry" and
// its "Show logs" control. Rows are kept by job id, so a job that changes
// state keeps its row (and its control's request). The list keeps no state
// of its own beyond its rows; the coordinator's list is read on `refresh`.
class ProcessingJobList : public QGroupBox {
    Q_OBJECT

public:
    static constexpr std::size_t mostRows = 100;

    ProcessingJobList(ProcessingCoordinator& processing, CatalogService& catalogService, QWidget* parent = nullptr);

    // Rebuilds the rows from the coordinator's jobs.
    void refresh();

    // "Transcription", "Failed": a raw name with its first letter upper case.
    static QString word(std::string_view rawName);
    // The ids of the rows shown, top to bottom (for tests).
    std::vector<std::string> shownJobIDs() const;

private:
    class Row;

    ProcessingCoordinator& processing_;
    CatalogService& catalogService_;
    QVBoxLayout* column_;
    QLabel* empty_;
    std::map<std::string, Row*> rows_;
    std::vector<std::string> order_;
};

} // namespace mirvak
