/*
 * Shows the model's index state on one line and controls the run that prepares the index.
 * setArchive and showEvent lead to restart, which cancels the earlier run and hands the model the
 * entries with a fresh stop token; hiding or destroying the view leads to stop. preparedRevision_
 * is set by restart and emptied by stop, so an empty value means that the next show must start a
 * run. Drawing is separate: the model's changed signal and palette changes call redraw, which
 * reads the state from the model again.
 */
#include "Mirvak/search-views/SemanticIndexStatusView.h"

#include "Mirvak/search-views/SemanticSearchViewRules.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "Mirvak/ui/CircularProgressIndicator.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>

namespace mirvak {

SemanticIndexStatusView::SemanticIndexStatusView(SemanticSearchModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("semantic-index-status");
    const QFont caption = textFont(font(), TextStyle::caption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 12);
    row->setSpacing(8);
    // The spinner, the progress ring and the symbol take turns at the start of the line; redraw
    // shows at most one of them.
    spinner_ = new LoadingSpinner(12, this);
    progress_ = new CircularProgressIndicator(12, this);
    symbol_ = new QLabel(this);
    symbol_->setAccessibleName(QString());
    text_ = new QLabel(this);
    text_->setObjectName("semanticIndexStatusText");
    text_->setFont(caption);
    text_->setForegroundRole(QPalette::PlaceholderText);
    text_->setWordWrap(false);
    languages_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    languages_->setTextFont(caption);
    row->addWidget(spinner_);
    row->addWidget(progress_);
    row->addWidget(symbol_);
    row->addWidget(text_);
    row->addWidget(languages_);
    row->addStretch(1);
    connect(&model_, &SemanticSearchModel::changed, this, &SemanticIndexStatusView::redraw);
    redraw();
}

// Cancels the run through its token, which stays valid after run_ is gone because it shares the
// stop state.
SemanticIndexStatusView::~SemanticIndexStatusView() { stop(); }

void SemanticIndexStatusView::setArchive(std::shared_ptr<const std::vector<ArchiveEntry>> entries,
                                         std::int64_t archiveRevision) {
    // Null entries leave the revision as it was, so a later call with the same revision and real
    // entries is still accepted.
    if (revision_ != archiveRevision && entries) {
        entries_ = std::move(entries);
        revision_ = archiveRevision;
    }
    // A hidden view only keeps the entries, and showEvent starts the run later. If revision 7 is
    // prepared and 8 arrives while visible, a run starts; a second call with 8 starts none.
    if (isVisible() && preparedRevision_ != revision_) {
        restart();
    }
}

void SemanticIndexStatusView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window also shows the view, but minimising did not stop the run, so
    // the revision is still set and nothing restarts.
    if (!preparedRevision_) {
        restart();
    }
}

void SemanticIndexStatusView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only when it leaves the screen, not when its window is minimised.
    if (!event->spontaneous()) {
        stop();
    }
}

void SemanticIndexStatusView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol is tinted for the scheme.
    if (event->type() == QEvent::PaletteChange) {
        redraw();
    }
}

void SemanticIndexStatusView::restart() {
    run_.request_stop();
    // A stop source cannot be reset once a stop was requested, so each run needs a new one, made
    // after the old one was told to stop.
    run_ = std::stop_source();
    // Before any archive was given, 0 stands in, so that the value is set and marks the run as
    // started.
    preparedRevision_ = revision_.value_or(0);
    // entries_ is not null here: it starts as an empty vector and setArchive replaces it only with
    // non-null entries.
    model_.prepare(*entries_, run_.get_token());
}

void SemanticIndexStatusView::stop() {
    run_.request_stop();
    preparedRevision_.reset();
}

void SemanticIndexStatusView::redraw() {
    using Rules = SemanticSearchViewRules;
    const SemanticIndexState& state = model_.indexState();
    const Rules::StatusIndicator indicator = Rules::statusIndicator(state);
    spinner_->setVisible(indicator == Rules::StatusIndicator::spinner);
    progress_->setVisible(indicator == Rules::StatusIndicator::progress);
    const auto [value, total] = Rules::progressValue(state);
    progress_->setProgress(value, total);
    const bool warning = indicator == Rules::StatusIndicator::warning;
    symbol_->setVisible(indicator == Rules::StatusIndicator::sparkle || warning);
    // The symbol is as high as a line of the text beside it.
    const int side = text_->fontMetrics().height();
    // The colours are baked into the pixmap, so it must be made again after a palette change. A
    // window colour with a lightness below 128 counts as dark for the warning.
    const QPixmap pixmap = SymbolIcon::tinted(warning ? "exclamationmark.triangle.fill" : "sparkle.magnifyingglass",
                                              side, devicePixelRatioF(),
                                              warning ? ProblemLabel::symbolColor(palette().color(QPalette::Window).lightness() < 128)
                                                      : palette().color(QPalette::PlaceholderText));
    symbol_->setPixmap(pixmap);
    const QString text = QString::fromStdString(Rules::statusText(state));
    text_->setText(text);
    // Missing languages are worked out only once the index is ready; in other states the empty
    // string hides the label.
    const std::string missing = state.kind == SemanticIndexState::Kind::ready
                                    ? Rules::missingLanguagesText(Rules::missingLanguages(model_.availableLanguages()))
                                    : std::string();
    languages_->setText(QString::fromStdString(missing));
    languages_->setVisible(!missing.empty());
    // One element for screen readers: the line as it reads.
    setAccessibleName(missing.empty() ? text : text + " " + QString::fromStdString(missing));
}

} // namespace mirvak
