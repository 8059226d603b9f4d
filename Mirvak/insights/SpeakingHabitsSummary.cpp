/*
 * Keeps one current load and shows its outcome as one of three child widgets. The inputs and the
 * card's visibility decide when startLoad runs; its continuation on the GUI thread stores the
 * answer, and refresh then rebuilds the widget if what should be seen has changed. generation_ and
 * stop_ join the two halves: cancelLoad acts on both, so the answer of an earlier run is ignored.
 * Code that changes habits_, loading_ or theme_ has to call refresh afterwards, as nothing else
 * brings the screen in line.
 */
#include "Mirvak/insights/SpeakingHabitsSummary.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/insights/SpeakingHabitsContent.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "Mirvak/meeting/StartedCall.h"
#include "Mirvak/ui/SkeletonBlock.h"
#include "Mirvak/ui/SkeletonShimmer.h"
#include "Mirvak/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace mirvak {

namespace {

using Rules = SpeakingHabitsContentRules;
using Shown = SpeakingHabitsContentRules::Shown;

} // namespace

// The returned function shares ownership of the service, so the service lives at least as long as
// the function. A null service is accepted here and becomes an exception only when a load is
// tried.
SpeakingHabitsSummary::Load SpeakingHabitsSummary::of(std::shared_ptr<MeetingInsightsService> service) {
    return [service = std::move(service)](const Listing& entries, Date now, std::stop_token stop) {
        if (!service) {
            throw std::invalid_argument("no speaking-insights service");
        }
        return service->speakingHabits(entries, now, days, std::move(stop));
    };
}

SpeakingHabitsSummary::SpeakingHabitsSummary(Listing entries, std::int64_t revision, Load load, const Theme& theme,
                                             QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), revision_(revision), load_(std::move(load)), theme_(theme) {
    setObjectName("speakingHabitsSummary");
    setPalette(theme_.windowPalette());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Starts no load: this only builds the widget for the initial state, and the first showEvent
    // begins the work.
    refresh();
}

SpeakingHabitsSummary::~SpeakingHabitsSummary() { cancelLoad(); }

// The listing is replaced even under an unchanged revision, but only a new revision starts a load.
// If 5 becomes 6 before the first show, nothing runs here and showEvent loads 6 once.
void SpeakingHabitsSummary::setInputs(Listing entries, std::int64_t revision) {
    entries_ = std::move(entries);
    if (revision == revision_) {
        return;
    }
    revision_ = revision;
    if (shownOnce_) {
        startLoad();
    }
}

void SpeakingHabitsSummary::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    setPalette(theme_.windowPalette());
    refresh();
}

void SpeakingHabitsSummary::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shownOnce_ = true;
    // An empty loadedRevision_ differs from every number, so the first show loads. Showing the
    // card again at the same revision does not, even if that load failed.
    if (loadedRevision_ != revision_) {
        startLoad();
    }
}

void SpeakingHabitsSummary::startLoad() {
    cancelLoad();
    // A stop source stays stopped once asked; without a fresh one the new load would start out
    // cancelled.
    stop_ = std::stop_source();
    // Noted at the start, not on success, so that hiding and showing the card during a load does
    // not begin a second one.
    loadedRevision_ = revision_;
    // Read after cancelLoad has raised it: if that went from 3 to 4, this load keeps 4 and an
    // answer still under way with 3 no longer matches.
    const std::uint64_t generation = generation_;
    ++loadRuns_;
    // A refresh keeps the figures on screen; only without any does the
    // placeholder show.
    loading_ = !habits_.has_value();
    refresh();
    const std::stop_token token = stop_.get_token();
    std::future<SpeakingHabits> answer =
        startedCall<SpeakingHabits>([&] { return load_(entries_, Date::now(), token); });
    continueOnGuiThread(this, std::move(answer), [this, generation, token](std::future<SpeakingHabits> ready) {
        // A load that was stopped changes nothing: a newer one follows,
        // or the card is going.
        if (generation != generation_ || token.stop_requested()) {
            return;
        }
        // get() rethrows what the load threw. A failed reload therefore also drops the figures of
        // the load before it.
        try {
            habits_ = ready.get();
        } catch (...) {
            // The invitation stands for a failed load too; nothing to tell.
            // (A cancellation the card did not ask for is a failure: left
            // alone, the placeholder would stay for good.)
            habits_.reset();
        }
        loading_ = false;
        refresh();
    });
}

// The stop is only a request and the work may run on for a while; the raised generation is what
// keeps its late answer out.
void SpeakingHabitsSummary::cancelLoad() {
    stop_.request_stop();
    ++generation_;
}

// Deleting a child widget also takes it out of the layout. The pointers are nulled because refresh
// and the accessors read them.
void SpeakingHabitsSummary::clearShown() {
    delete content_;
    delete placeholder_;
    delete invitation_;
    content_ = nullptr;
    placeholder_ = nullptr;
    invitation_ = nullptr;
}

void SpeakingHabitsSummary::refresh() {
    const Shown kind = shown();
    const bool same = shownKind_ == kind && shownTheme_ == theme_ && (kind != Shown::figures || shownHabits_ == habits_);
    if (same) {
        // Sent although no widget was rebuilt, since loading_ or loadRuns_ may have changed all
        // the same.
        emit changed();
        return;
    }
    clearShown();
    switch (kind) {
    case Shown::figures:
        content_ = new SpeakingHabitsContent(*habits_, theme_, this);
        layout()->addWidget(content_);
        break;
    case Shown::placeholder:
        placeholder_ = new SkeletonShimmer(
            QString::fromUtf8(Rules::placeholderLabel), [this](QWidget* parent) { return buildPlaceholder(parent); },
            this);
        placeholder_->setObjectName("speakingHabitsPlaceholder");
        layout()->addWidget(placeholder_);
        break;
    case Shown::invitation:
        invitation_ = new QLabel(QString::fromUtf8(Rules::invitation), this);
        invitation_->setObjectName("speakingHabitsInvitation");
        invitation_->setTextFormat(Qt::PlainText);
        // Free to grow downwards: the text wraps rather than being cut.
        invitation_->setWordWrap(true);
        setTextStyle(invitation_, TextStyle::callout);
        setTextColor(invitation_, roleColor(theme_, ColorRole::secondaryText));
        layout()->addWidget(invitation_);
        break;
    }
    // Shown at once rather than with the layout's next turn: a card that
    // is on screen shows its new state as soon as it has it.
    for (QWidget* shownNow : {static_cast<QWidget*>(content_), static_cast<QWidget*>(placeholder_),
                              static_cast<QWidget*>(invitation_)}) {
        if (shownNow) {
            shownNow->show();
        }
    }
    shownKind_ = kind;
    shownTheme_ = theme_;
    // The other two kinds do not depend on the figures, so nothing is kept for them to compare.
    shownHabits_ = kind == Shown::figures ? habits_ : std::nullopt;
    emit changed();
}

// Three metric columns (a label over a value) above three chips.
QWidget* SpeakingHabitsSummary::buildPlaceholder(QWidget* parent) {
    auto* shapes = new QWidget(parent);
    auto* stack = new QVBoxLayout(shapes);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    auto* metrics = new QHBoxLayout();
    metrics->setSpacing(24);
    for (int column = 0; column < 3; ++column) {
        auto* pair = new QVBoxLayout();
        pair->setSpacing(8);
        pair->addWidget(new SkeletonBlock(84, 10, 4, shapes), 0, Qt::AlignLeft);
        pair->addWidget(new SkeletonBlock(64, 20, 5, shapes), 0, Qt::AlignLeft);
        metrics->addLayout(pair);
    }
    metrics->addStretch(1);
    stack->addLayout(metrics);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    for (double width : {52.0, 44.0, 60.0}) {
        chips->addWidget(new SkeletonBlock(width, 20, 10, shapes), 0, Qt::AlignVCenter);
    }
    chips->addStretch(1);
    stack->addLayout(chips);
    return shapes;
}

} // namespace mirvak
