#include "Mirvak/processing-views/ProcessingJobList.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/processing-views/ProcessingJobLogsButton.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace mirvak {

// One job: its title line with state and "Retry", its folder line, its
// error and its log control, followed by a divider.
class ProcessingJobList::Row : public QWidget {
public:
    Row(ProcessingJobList& list, const ProcessingJob& job) : QWidget(&list), list_(list), job_(job) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(12);
        auto* column = new QVBoxLayout;
        column->setSpacing(5);
        outer->addLayout(column);

        auto* line = new QHBoxLayout;
        title_ = new QLabel(this);
        QFont headline = title_->font();
        headline.setBold(true);
        title_->setFont(headline);
        state_ = new QLabel(this);
        state_->setFont(textFont(font(), TextStyle::caption));
        retry_ = new QPushButton(tr("Retry"), this);
        line->addWidget(title_);
        line->addStretch(1);
        line->addWidget(state_);
        line->addWidget(retry_);
        column->addLayout(line);

        folder_ = settings_style::caption(QString(), this);
        folder_->setWordWrap(false);
        QFont small = textFont(folder_->font(), TextStyle::footnote);
        folder_->setFont(small);
        column->addWidget(folder_);

        error_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
        error_->setSelectable(true);
        error_->setWrapping(true);
        error_->setTextFont(textFont(font(), TextStyle::caption));
        column->addWidget(error_);

        logs_ = new ProcessingJobLogsButton(job, list.catalogService_, true, {}, {}, this);
        column->addWidget(logs_);

        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        outer->addWidget(divider);

        QObject::connect(retry_, &QPushButton::clicked, this, [this] {
            // The button does not wait: the coordinator reports through its
            // problem and the row follows its job list.
            list_.processing_.retry({job_.id});
        });
        update(job);
    }

    void update(const ProcessingJob& job) {
        job_ = job;
        const bool failed = job.state == ProcessingJobState::failed;
        title_->setText(word(toString(job.request.kind)) + QString::fromUtf8(" \u00b7 ") +
                        QString::fromStdString(job.request.sourceID));
        state_->setText(word(toString(job.state)));
        retry_->setVisible(failed);
        folder_->setText(
            QString::fromStdString(std::filesystem::path(job.request.directory).filename().string()));
        error_->setVisible(job.lastError.has_value());
        error_->setText(QString::fromStdString(job.lastError.value_or(std::string())));
        logs_->setVisible(failed);
        logs_->update(job, true);
    }

private:
    ProcessingJobList& list_;
    ProcessingJob job_;
    QLabel* title_;
    QLabel* state_;
    QPushButton* retry_;
    QLabel* folder_;
    ProblemLabel* error_;
    ProcessingJobLogsButton* logs_;
};

ProcessingJobList::ProcessingJobList(ProcessingCoordinator& processing, CatalogService& catalogService,
                                     QWidget* parent)
    : QGroupBox(tr("Processing jobs"), parent), processing_(processing), catalogService_(catalogService),
      column_(new QVBoxLayout(this)), empty_(settings_style::secondary(tr("No processing jobs yet"), this)) {
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(12);
    column_->addWidget(empty_);
    refresh();
}

QString ProcessingJobList::word(std::string_view rawName) {
    QString text = QString::fromUtf8(rawName.data(), static_cast<qsizetype>(rawName.size()));
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

std::vector<std::string> ProcessingJobList::shownJobIDs() const {
    return order_;
}

void ProcessingJobList::refresh() {
    const std::vector<ProcessingJob>& jobs = processing_.jobs();
    empty_->setVisible(jobs.empty());
    const std::size_t shown = std::min(jobs.size(), mostRows);
    std::vector<std::string> order;
    order.reserve(shown);
    std::map<std::string, Row*> kept;
    for (std::size_t index = 0; index < shown; ++index) {
        const ProcessingJob& job = jobs[jobs.size() - 1 - index];
        if (kept.count(job.id) != 0) {
            continue;
        }
        Row* row = nullptr;
        if (auto found = rows_.find(job.id); found != rows_.end()) {
            row = found->second;
            rows_.erase(found);
            row->update(job);
        } else {
            row = new Row(*this, job);
        }
        kept.emplace(job.id, row);
        order.push_back(job.id);
    }
    for (auto& [id, row] : rows_) {
        delete row;
    }
    rows_ = std::move(kept);
    if (order != order_) {
        // Rows keep their widgets; only their places in the column change.
        for (const std::string& id : order) {
            column_->removeWidget(rows_.at(id));
        }
        for (const std::string& id : order) {
            column_->addWidget(rows_.at(id));
        }
        order_ = std::move(order);
    }
}

} // namespace mirvak
