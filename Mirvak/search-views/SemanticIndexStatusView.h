#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QLabel;

namespace mirvak {

class CircularProgressIndicator;
class LoadingSpinner;
class ProblemLabel;
class SemanticSearchModel;

// One line telling the state of the meaning index ("Preparing semantic
// index… 3/10 meetings", "Meaning search covers 12 passages in 3
// transcribed meetings."), with a missing language named in a problem
// label. It also keeps the index prepared: when it is shown, and whenever
// the archive's revision changes while it is, it asks the model to prepare
// the given entries, stopping the run it started before; hiding it stops
// its run. Redrawing with the same revision starts nothing. GUI thread
// only.
class SemanticIndexStatusView : public QWidget {
    Q_OBJECT

public:
    explicit SemanticIndexStatusView(SemanticSearchModel& model, QWidget* parent = nullptr);
    ~SemanticIndexStatusView() override;

    // Every meeting of the archive and its change counter; the rows are
    // kept (shared, never copied) only when the revision is new.
    void setArchive(std::shared_ptr<const std::vector<ArchiveEntry>> entries, std::int64_t archiveRevision);

    QLabel* textLabel() const { return text_; }
    ProblemLabel* languageProblem() const { return languages_; }
    CircularProgressIndicator* progress() const { return progress_; }
    // The revision the current preparation was started for.
    std::optional<std::int64_t> preparedRevision() const { return preparedRevision_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw();
    void restart();
    void stop();

    SemanticSearchModel& model_;
    std::shared_ptr<const std::vector<ArchiveEntry>> entries_ = std::make_shared<const std::vector<ArchiveEntry>>();
    std::optional<std::int64_t> revision_;
    std::optional<std::int64_t> preparedRevision_;
    std::stop_source run_;

    LoadingSpinner* spinner_ = nullptr;
    CircularProgressIndicator* progress_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
    ProblemLabel* languages_ = nullptr;
};

} // namespace mirvak
