/*
 * Loads a meeting's statistics while the widget is shown and turns the answer into a section, a
 * failure line or nothing. Showing the widget starts a load, as do new inputs while it is visible;
 * hiding or destroying it cancels. The answer arrives later on the GUI thread, where a generation
 * number and the stop token decide whether it still counts. An accepted one updates the stored
 * result, from which the child widgets are then rebuilt.
 */
#include "Mirvak/meeting/MeetingInsightsView.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/meeting/MeetingInsightsContent.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "Mirvak/meeting/PanelParts.h"
#include "Mirvak/meeting/StartedCall.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/platform/Error.h"

#include <QVBoxLayout>

namespace mirvak {

// The returned function owns a share of the service, which therefore lives at least as long as the
// view holds its load.
MeetingInsightsView::Load MeetingInsightsView::of(std::shared_ptr<MeetingInsightsService> service) {
    return [service = std::move(service)](const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts,
                                          std::stop_token stop) {
        return service->insights(meeting, transcripts, std::move(stop));
    };
}

// Starts no load; that waits for the first show event. The failure label is made once and hidden,
// while the section is created and deleted as results come and go.
MeetingInsightsView::MeetingInsightsView(Theme theme, Meeting meeting, std::vector<TranscriptDocument> transcripts,
                                         Load load, Play play, QWidget* parent)
    : QWidget(parent), theme_(theme), meeting_(std::move(meeting)), transcripts_(std::move(transcripts)),
      load_(std::move(load)), play_(std::move(play)) {
    setObjectName("meetingInsights");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    problemLabel_ = new ProblemLabel(QString(), "exclamationmark.triangle", this);
    problemLabel_->setObjectName("insightsProblem");
    problemLabel_->setTextFont(textFont(font(), TextStyle::callout));
    problemLabel_->setForegroundRole(QPalette::PlaceholderText);
    problemLabel_->setWrapping(true);
    problemLabel_->setSelectable(true);
    problemLabel_->hide();
    layout->addWidget(problemLabel_);
}

MeetingInsightsView::~MeetingInsightsView() {
    cancelLoad();
}

void MeetingInsightsView::setInputs(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts) {
    // The review reports every change it makes; only another meeting or
    // another list of revisions is news here.
    bool same = meeting.id() == meeting_.id() && transcripts.size() == transcripts_.size();
    // Order counts: ids a, b against b, a are another list, though the sizes match.
    for (std::size_t i = 0; same && i < transcripts.size(); ++i) {
        same = transcripts[i].id == transcripts_[i].id;
    }
    if (same) {
        return;
    }
    // Stored before the load starts, as startLoad() builds its key from these members. A hidden
    // view just keeps them for its next showing.
    meeting_ = meeting;
    transcripts_ = transcripts;
    if (isVisible()) {
        startLoad();
    }
}

void MeetingInsightsView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    refresh();
}

void MeetingInsightsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startLoad();
}

void MeetingInsightsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelLoad();
}

std::vector<std::string> MeetingInsightsView::loadKey() const {
    std::vector<std::string> key{meeting_.id()};
    for (const TranscriptDocument& transcript : transcripts_) {
        key.push_back(transcript.id);
    }
    return key;
}

void MeetingInsightsView::startLoad() {
    std::vector<std::string> key = loadKey();
    // The key stays set after its load has ended, so neither a finished nor a failed load is
    // repeated for the same inputs until hiding clears it.
    if (runningKey_ == key || !load_) {
        return;
    }
    stop_.request_stop();
    // A stop request cannot be taken back, so the new load needs a fresh source; the old load
    // keeps its stopped token.
    stop_ = std::stop_source();
    runningKey_ = std::move(key);
    const std::uint64_t generation = ++generation_;
    ++loadRuns_;
    const std::stop_token token = stop_.get_token();
    std::future<std::optional<MeetingInsights>> answer = startedCall<std::optional<MeetingInsights>>(
        [&] { return load_(meeting_, transcripts_, token); });
    continueOnGuiThread(this, std::move(answer),
                        [this, generation, token](std::future<std::optional<MeetingInsights>> ready) {
                            // If load 1 is running and new inputs start load 2, the late answer of
                            // 1 finds generation 2 and is dropped, even when it was calculated in
                            // full.
                            if (generation != generation_ || token.stop_requested()) {
                                return;
                            }
                            try {
                                // get() rethrows what the load threw, so an earlier problem is
                                // cleared only once a value has arrived.
                                insights_ = ready.get();
                                problem_.reset();
                            } catch (const CancellationError&) {
                                return;
                            } catch (...) {
                                // Dropping the old result takes its section down in refresh(),
                                // which makes room for the failure line.
                                insights_.reset();
                                problem_ = problemPrefix + describe(std::current_exception());
                            }
                            refresh();
                        });
}

// Raising the generation also discards an answer that was ready before the stop request. The last
// result is kept, so the section is still there when the view is shown again.
void MeetingInsightsView::cancelLoad() {
    stop_.request_stop();
    runningKey_.reset();
    ++generation_;
}

void MeetingInsightsView::refresh() {
    const bool showsSection = insights_ && !insights_->isEmpty();
    if (showsSection) {
        // Building again only on a change keeps the existing widgets when a reload brings equal
        // numbers.
        if (!shown_ || shown_->first != *insights_ || !(shown_->second == theme_)) {
            // Deleting the section takes the content inside it along, so both pointers are
            // replaced below.
            delete section_;
            section_ = new ReviewSection(title, symbol, ThemedColor::paletteEntry(1), this);
            section_->setObjectName("insightsSection");
            content_ = new MeetingInsightsContent(theme_, *insights_, play_, section_);
            section_->content()->addWidget(content_);
            layout()->addWidget(section_);
            shown_ = std::make_pair(*insights_, theme_);
        }
    } else if (section_) {
        delete section_;
        section_ = nullptr;
        content_ = nullptr;
        shown_.reset();
    }
    problemLabel_->setText(problem_ ? QString::fromStdString(*problem_) : QString());
    problemLabel_->setVisible(!showsSection && problem_.has_value());
    // Emitted on every refresh, even when no widget was replaced.
    emit changed();
}

} // namespace mirvak
