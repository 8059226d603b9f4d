/*
 * Shows one cloud upload job as a single line, a tinted symbol followed by text that is shortened
 * when space runs out. The text, measuring and drawing functions work from the job passed to them,
 * and the widget calls them with the job it holds. A new job or a change of locale refreshes the
 * tool tip and accessible name, then asks for a new layout and a repaint. The measured width and
 * the drawing share the caption font, the symbol size and the spacing, so these have to change
 * together.
 */
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"

#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace mirvak {

namespace {

// Making a number format costs far more than using one: one per locale and
// thread. The empty key is ICU's default locale as it stands on each call,
// so a change of the locale is followed.
icu::NumberFormat* percentFormat(const std::string& locale) {
    const std::string key = locale.empty() ? std::string(icu::Locale::getDefault().getName()) : locale;
    // The map owns the formats, so callers must not delete the returned pointer or use it on
    // another thread.
    thread_local std::map<std::string, std::unique_ptr<icu::NumberFormat>> formats;
    auto found = formats.find(key);
    if (found == formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> format(
            icu::NumberFormat::createPercentInstance(icu::Locale(key.c_str()), status));
        // The failure is stored as a null entry, so the same locale is not tried again on this
        // thread and percentText uses its fallback.
        if (U_FAILURE(status)) {
            format.reset();
        } else {
            format->setMaximumFractionDigits(0);
        }
        found = formats.emplace(key, std::move(format)).first;
    }
    return found->second.get();
}

} // namespace

CloudJobStatusLabel::CloudJobStatusLabel(CloudUploadJob job, QWidget* parent)
    : QWidget(parent), job_(std::move(job)) {
    setObjectName("cloudJobStatusLabel");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    describe();
}

void CloudJobStatusLabel::setJob(CloudUploadJob job) {
    // An equal job changes nothing on screen, so layout and repaint are skipped.
    if (job == job_) {
        return;
    }
    job_ = std::move(job);
    describe();
    // The new text may be wider or narrower, which changes the size hint.
    updateGeometry();
    update();
}

QString CloudJobStatusLabel::text() const {
    return QString::fromStdString(lineText(job_));
}

void CloudJobStatusLabel::describe() {
    setToolTip(QString::fromStdString(toolTipText(job_)));
    setAccessibleName(QString::fromStdString(accessibleText(job_)));
}

double CloudJobStatusLabel::uploadFraction(const CloudUploadJob& job) {
    // A job without a package or with a size of zero has no meaningful share; returning here also
    // avoids a division by zero.
    if (!job.package || job.package->bytes <= 0) {
        return 0;
    }
    const double fraction =
        static_cast<double>(job.checkpoint.uploadedBytes) / static_cast<double>(job.package->bytes);
    // 300 of 1200 bytes gives 0.25; a count above the package size, such as 1300 of 1200, is held
    // at 1.
    return std::clamp(fraction, 0.0, 1.0);
}

std::string CloudJobStatusLabel::percentText(double fraction, const std::string& locale) {
    icu::NumberFormat* format = percentFormat(locale);
    if (!format) {
        // Plain fallback without locale rules: 0.256 becomes 25.6, rounds to 26 and gives "26%".
        return std::to_string(static_cast<long long>(std::round(fraction * 100))) + "%";
    }
    icu::UnicodeString text;
    format->format(fraction, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string CloudJobStatusLabel::lineText(const CloudUploadJob& job, const std::string& locale) {
    std::string text = displayName(job.destination) + ": " + job.statusText();
    if (job.phase == CloudUploadPhase::uploading) {
        text += " " + percentText(uploadFraction(job), locale);
    }
    return text;
}

std::string CloudJobStatusLabel::toolTipText(const CloudUploadJob& job) {
    // The problem replaces the status here, as the drawn line already shows the status.
    return job.problem ? *job.problem : job.statusText();
}

std::string CloudJobStatusLabel::accessibleText(const CloudUploadJob& job, const std::string& locale) {
    std::string text = lineText(job, locale);
    // The drawn line leaves the problem out, so it is added for those who hear the label instead
    // of seeing it.
    if (job.problem) {
        text += ". " + *job.problem;
    }
    return text;
}

const char* CloudJobStatusLabel::symbol(CloudUploadPhase phase) {
    switch (phase) {
    case CloudUploadPhase::uploaded:
        return "checkmark.icloud";
    case CloudUploadPhase::failed:
        return "exclamationmark.icloud";
    case CloudUploadPhase::pending:
    case CloudUploadPhase::preparing:
    case CloudUploadPhase::uploading:
    case CloudUploadPhase::cancelled:
        break;
    }
    return "icloud.and.arrow.up";
}

QColor CloudJobStatusLabel::symbolColor(CloudUploadPhase phase, const QPalette& palette) {
    return roleColor(palette, phase == CloudUploadPhase::failed ? ColorRole::concern : ColorRole::secondaryText);
}

QFont CloudJobStatusLabel::captionFont(const QFont& base) {
    return textFont(base, TextStyle::caption);
}

int CloudJobStatusLabel::lineHeight(const QFont& base) {
    return QFontMetrics(captionFont(base)).height() + 2;
}

int CloudJobStatusLabel::naturalWidth(const CloudUploadJob& job, const QFont& base) {
    const QFontMetrics metrics(captionFont(base));
    // The first height stands for the symbol, which paint draws as a square of that side.
    return metrics.height() + spacing + metrics.horizontalAdvance(QString::fromStdString(lineText(job)));
}

int CloudJobStatusLabel::paint(QPainter& painter, const QRect& rect, const CloudUploadJob& job,
                               const QPalette& palette, const QFont& base, qreal devicePixelRatio) {
    painter.save();
    const QFont caption = captionFont(base);
    const QFontMetrics metrics(caption);
    const int side = metrics.height();
    // Centres the symbol: in a row 20 high with a side of 14, it starts 3 below the top.
    const QRect symbolRect(rect.left(), rect.top() + (rect.height() - side) / 2, side, side);
    const QPixmap mark = SymbolIcon::tinted(symbol(job.phase), side, devicePixelRatio, symbolColor(job.phase, palette));
    int used = 0;
    // Without a pixmap the text starts at the left edge and no gap is left.
    if (!mark.isNull()) {
        painter.drawPixmap(symbolRect, mark);
        used = side + spacing;
    }
    // A rectangle narrower than the symbol would give a negative width, so it stops at zero.
    const QRect textRect(rect.left() + used, rect.top(), std::max(0, rect.width() - used), rect.height());
    const QString text = metrics.elidedText(QString::fromStdString(lineText(job)), Qt::ElideRight, textRect.width());
    painter.setFont(caption);
    painter.setPen(roleColor(palette, ColorRole::secondaryText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    // The painter belongs to the caller, who gets back the font and pen set before.
    painter.restore();
    // Returns the width taken by symbol and shortened text, never more than the rectangle, so a
    // caller can place something after it.
    return std::min(rect.width(), used + metrics.horizontalAdvance(text));
}

QSize CloudJobStatusLabel::sizeHint() const {
    return {naturalWidth(job_, font()), lineHeight(font())};
}

QSize CloudJobStatusLabel::minimumSizeHint() const {
    const QFontMetrics metrics(captionFont(font()));
    // Leaves room for the symbol and the ellipsis, the least that elided text needs.
    return {metrics.height() + spacing + metrics.horizontalAdvance(QStringLiteral("…")), lineHeight(font())};
}

void CloudJobStatusLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), job_, palette(), font(), devicePixelRatioF());
}

bool CloudJobStatusLabel::event(QEvent* event) {
    // The percentage follows the locale.
    if (event->type() == QEvent::LocaleChange) {
        describe();
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

} // namespace mirvak
