/*
 * Shows a block of labels for each track in the recorder's health report and keeps the blocks up
 * to date. redraw gathers the reports, the active entry's sources and the uptime from the store,
 * has row and progress turn them into plain Row values, and touches the widgets only when these
 * differ from the last ones drawn. Rows and blocks are paired by position, so a block may come to
 * stand for another track. Both the store's changed signal and a one-second timer, which runs only
 * while the view is shown, lead to redraw.
 */
#include "Mirvak/recording/HealthView.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/MeasurementText.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// Draws a named symbol in a fixed 16 by 16 square. The colour is looked up from the palette at
// each paint, so it is not stored, and only a name that differs from the current one asks for a
// repaint.
class Symbol : public QWidget {
public:
    explicit Symbol(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
    void setName(const std::string& name) {
        if (name != name_) {
            name_ = name;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        RecordingStyle::drawSymbol(painter, name_, QRectF(rect()), roleColor(palette(), ColorRole::primaryText, 0.75));
    }

private:
    std::string name_;
};

} // namespace

// One track's block of labels, kept while the track stays in the report.
struct HealthView::Block : QWidget {
    // Creates the labels without a track's texts; present fills them in. They are children of the
    // block, so deleting the block deletes them too.
    explicit Block(QWidget* parent) : QWidget(parent) {
        setObjectName("recording-health-track");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* top = new QHBoxLayout();
        top->setSpacing(8);
        symbol = new Symbol(this);
        top->addWidget(symbol);
        name = new QLabel(this);
        name->setObjectName("recording-health-name");
        // Track names are data: as plain text, a name containing "<b>" is shown literally and not
        // interpreted as markup.
        name->setTextFormat(Qt::PlainText);
        QFont medium = name->font();
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        top->addWidget(name);
        top->addStretch(1);
        status = new QLabel(this);
        status->setObjectName("recording-health-status");
        status->setFont(textFont(font(), TextStyle::caption));
        top->addWidget(status);
        column->addLayout(top);
        progress = new QLabel(this);
        progress->setObjectName("recording-health-progress");
        QFont caption = textFont(font(), TextStyle::caption);
        caption.setStyleHint(QFont::Monospace);
        progress->setFont(caption);
        setTextColor(progress, ColorRole::secondaryText);
        column->addWidget(progress);
        error = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
        error->setObjectName("recording-health-error");
        error->setTextFont(textFont(font(), TextStyle::caption));
        error->setWrapping(true);
        error->setSelectable(true);
        column->addWidget(error);
    }

    void present(const Row& row) {
        symbol->setName(row.symbol);
        name->setText(QString::fromStdString(row.name));
        status->setText(QString::fromStdString(row.status));
        setTextColor(status, row.hasError ? ColorRole::primaryText : ColorRole::secondaryText);
        progress->setText(QString::fromStdString(row.progress));
        // A block without an error hides the label and leaves its old text in place, so visibility
        // has to be set on every call.
        error->setVisible(row.error.has_value());
        if (row.error) {
            error->setText(QString::fromStdString(*row.error));
        }
    }

    // Not owned through these pointers; the Qt parent set in the constructor deletes the widgets.
    Symbol* symbol;
    QLabel* name;
    QLabel* status;
    QLabel* progress;
    ProblemLabel* error;
};

HealthView::HealthView(RecorderStore& store, QWidget* parent) : QFrame(parent), store_(store) {
    setObjectName("recording-health");
    setFrameShape(QFrame::StyledPanel);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 14, 14, 14);
    column_->setSpacing(18);
    auto* waiting = new QWidget(this);
    waiting->setObjectName("recording-health-waiting");
    auto* waitingRow = new QHBoxLayout(waiting);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    waitingRow->setSpacing(8);
    auto* symbol = new Symbol(waiting);
    symbol->setName("waveform");
    waitingRow->addWidget(symbol);
    waitingRow->addWidget(new QLabel(waitingText, waiting));
    waitingRow->addStretch(1);
    waiting_ = waiting;
    column_->addWidget(waiting_);
    // Only configured here; showEvent starts it and hideEvent stops it.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &HealthView::redraw);
    connect(&store_, &RecorderStore::changed, this, &HealthView::redraw);
    // Comes last because redraw uses waiting_ and column_.
    redraw();
}

// With 12 seconds written, 10 committed and 3,400,000 bytes, an English locale gives "Recorded
// 12.0 sec · Saved 10.0 sec (3.4 MB)".
std::string HealthView::progress(const TrackHealth& track) {
    return "Recorded " + MeasurementText::seconds(track.writtenThrough) + "  \u00B7  Saved " +
           MeasurementText::seconds(track.committedThrough) + " (" + MeasurementText::byteCount(track.committedBytes) +
           ")";
}

// Depends on nothing but its arguments, so equal input gives equal rows, which the comparison in
// redraw relies on.
HealthView::Row HealthView::row(const TrackHealth& track, const std::vector<Source>& sources, double now) {
    Row result;
    result.symbol = track.id == "meeting_view" ? "macwindow" : "waveform";
    result.name = track.id;
    for (const Source& source : sources) {
        if (source.id == track.id) {
            result.name = source.name;
            break;
        }
    }
    result.status = track.status(now);
    result.hasError = track.error.has_value();
    result.progress = progress(track);
    result.error = track.error;
    return result;
}

void HealthView::redraw() {
    // The environment's uptime function, when set, takes the place of the host clock. One reading
    // serves all rows, so their statuses refer to the same moment.
    const double now = store_.environment().uptime ? store_.environment().uptime() : hostUptime();
    const std::optional<ArchiveEntry> entry = store_.activeEntry();
    // Without an active entry there are no sources, and the tracks are shown by their ids.
    const std::vector<Source> sources = entry ? entry->meeting.sources : std::vector<Source>();
    std::vector<Row> rows;
    for (const TrackHealth& track : store_.health()) {
        rows.push_back(row(track, sources, now));
    }
    // Also taken by the first redraw when no track is reported: both lists are empty, and the
    // waiting row stays as the constructor left it.
    if (rows == rows_ && blocks_.size() == rows.size()) {
        return;
    }
    rows_ = std::move(rows);
    waiting_->setVisible(rows_.empty());
    while (blocks_.size() > rows_.size()) {
        // Deleting the widget also takes it out of the layout. Going from three rows to one
        // removes the last two blocks; the first is filled again below.
        delete blocks_.back();
        blocks_.pop_back();
    }
    while (blocks_.size() < rows_.size()) {
        blocks_.push_back(new Block(this));
        column_->addWidget(blocks_.back());
    }
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        blocks_[index]->present(rows_[index]);
    }
}

// Statuses may have aged while the timer was stopped, so the view is redrawn at once and does not
// wait a second for the first tick.
void HealthView::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    timer_->start();
    redraw();
}

void HealthView::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    timer_->stop();
}

} // namespace mirvak
