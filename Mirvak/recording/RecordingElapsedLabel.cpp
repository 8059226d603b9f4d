#include "Mirvak/recording/RecordingElapsedLabel.h"

#include "Mirvak/ui/DurationText.h"
#include "MirvakCore/artifacts/TimelineClockText.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <unicode/measfmt.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mirvak {

namespace {

// The clock to assistive technologies: its accessible name, and the
// elapsed minutes as its description.
class ElapsedAccessible : public QAccessibleWidget {
public:
    explicit ElapsedAccessible(RecordingElapsedLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description) {
            return static_cast<RecordingElapsedLabel*>(widget())->spoken();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("mirvak::RecordingElapsedLabel") && object && object->isWidgetType()) {
        return new ElapsedAccessible(static_cast<RecordingElapsedLabel*>(object));
    }
    return nullptr;
}

std::int64_t wholeMinutes(double elapsed) {
    if (!std::isfinite(elapsed) || elapsed <= 0) {
        return 0;
    }
    return static_cast<std::int64_t>(std::min(elapsed, maximumTimelineOffset) / 60);
}

std::string minutesText(std::int64_t minutes) {
    if (minutes == 0) {
        return "Less than a minute";
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureFormat format(icu::Locale::getDefault(), UMEASFMT_WIDTH_WIDE, status);
    std::optional<std::string> text =
        U_SUCCESS(status) ? durationText(format, DurationUnits::of(minutes * 60)) : std::nullopt;
    return text ? *text : std::to_string(minutes) + " min";
}

} // namespace

RecordingElapsedLabel::RecordingElapsedLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void RecordingElapsedLabel::setElapsed(double elapsed) {
    const QString clock = QString::fromStdString(timelineClockText(elapsed));
    if (text() != clock) {
        setText(clock);
    }
    const std::int64_t minutes = wholeMinutes(elapsed);
    if (minutes == spokenMinutes_) {
        return;
    }
    // The first description is there as the node first shows: nothing
    // to tell.
    const bool first = spokenMinutes_ < 0;
    spokenMinutes_ = minutes;
    spoken_ = QString::fromStdString(minutesText(minutes));
    if (!first) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

std::string RecordingElapsedLabel::spokenText(double elapsed) { return minutesText(wholeMinutes(elapsed)); }

} // namespace mirvak
