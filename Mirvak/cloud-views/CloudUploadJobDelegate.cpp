/*
 * Measures and draws one upload row from the state of its job. rowHeight() adds up the blocks of
 * the row; sizeHint() reports the sum and buttonRects() counts back from its end to place the
 * buttons. paint() walks down the same blocks with a running y, so the height or condition of a
 * block has to change in both places together. buttons() decides which buttons a job has and in
 * what order, and rowHeight(), buttonRects() and paint() all follow it.
 */
#include "Mirvak/cloud-views/CloudUploadJobDelegate.h"

#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud-views/CloudUploadJobListModel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>

namespace mirvak {

namespace {

QFont titleFont(const QFont& base) {
    return textFont(base, TextStyle::callout, QFont::Medium);
}

QFont problemFont(const QFont& base) {
    return textFont(base, TextStyle::caption);
}

int buttonHeight(const QFont& font) {
    return QFontMetrics(font).height() + 10;
}

int buttonWidth(CloudUploadJobDelegate::Button button, const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(CloudUploadJobDelegate::title(button)) + 24;
}

// Gives null for an invalid index or one from another kind of model, such as a proxy. The pointer
// leads into the model's own storage, so it must not be kept beyond the next setJobs().
const CloudUploadJob* jobOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const CloudUploadJobListModel*>(index.model());
    return model && index.isValid() ? &model->jobAt(index.row()) : nullptr;
}

} // namespace

CloudUploadJobDelegate::CloudUploadJobDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

std::vector<CloudUploadJobDelegate::Button> CloudUploadJobDelegate::buttons(const CloudUploadJob& job) {
    std::vector<Button> shown;
    if (job.phase == CloudUploadPhase::failed) {
        shown.push_back(Button::retry);
    }
    if (isActive(job.phase)) {
        shown.push_back(Button::cancel);
    }
    // Independent of the phase: a failed job whose receipt names a local file gets "Retry" first
    // and then this one.
    if (job.receipt && job.receipt->localURL) {
        shown.push_back(Button::showCopy);
    }
    return shown;
}

QString CloudUploadJobDelegate::title(Button button) {
    switch (button) {
    case Button::retry:
        return "Retry";
    case Button::cancel:
        return "Cancel upload";
    case Button::showCopy:
        return "Show copy in File Manager";
    }
    return {};
}

int CloudUploadJobDelegate::rowHeight(const CloudUploadJob& job, const QFont& font) {
    // Each block after the title brings its own spacing. With a title 20 high, a status line of
    // 18, an upload bar, no problem and a button font 16 high: 4 + 20, + 5 + 18, + 5 + 6, + 5 +
    // 26, + 4 gives 93.
    int height = padding + QFontMetrics(titleFont(font)).height();
    height += spacing + CloudJobStatusLabel::lineHeight(font);
    if (job.phase == CloudUploadPhase::uploading) {
        height += spacing + progressHeight;
    }
    if (job.problem) {
        height += spacing + QFontMetrics(problemFont(font)).height();
    }
    if (!buttons(job).empty()) {
        height += spacing + buttonHeight(font);
    }
    return height + padding;
}

std::vector<QRect> CloudUploadJobDelegate::buttonRects(const CloudUploadJob& job, const QRect& rect,
                                                       const QFont& font) {
    std::vector<QRect> rects;
    const int height = buttonHeight(font);
    // Counted from the computed height, not from the bottom of rect, so the buttons follow the
    // blocks above them even in a taller rectangle. For the 93 pixel row above, placed at 100, the
    // top is 100 + 93 - 4 - 26 = 163.
    const int top = rect.top() + rowHeight(job, font) - padding - height;
    int x = rect.left();
    for (const Button button : buttons(job)) {
        const int width = buttonWidth(button, font);
        rects.emplace_back(x, top, width, height);
        // A first button 60 wide puts the second one 68 to the right of the row's edge. The
        // rectangles match buttons(job) index for index, and callers pair the two lists that way.
        x += width + 8;
    }
    return rects;
}

void CloudUploadJobDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const CloudUploadJob* job = jobOf(index);
    if (!job) {
        return;
    }
    // The view uses one painter for many rows, so the fonts and pens set here must not leak into
    // the next one.
    painter->save();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect rect = option.rect;
    int y = rect.top() + padding;

    const QFont title = titleFont(option.font);
    const QFontMetrics titleMetrics(title);
    painter->setFont(title);
    painter->setPen(roleColor(option.palette, ColorRole::primaryText));
    painter->drawText(QRect(rect.left(), y, rect.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(QString::fromStdString(job->meetingTitle), Qt::ElideRight, rect.width()));
    y += titleMetrics.height() + spacing;

    const int line = CloudJobStatusLabel::lineHeight(option.font);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    CloudJobStatusLabel::paint(*painter, QRect(rect.left(), y, rect.width(), line), *job, option.palette, option.font,
                               ratio);
    // No spacing is added here: each optional block below adds it before itself, so a block that
    // is left out leaves no gap.
    y += line;

    if (job->phase == CloudUploadPhase::uploading) {
        y += spacing;
        QStyleOptionProgressBar bar;
        bar.rect = QRect(rect.left(), y, rect.width(), progressHeight);
        bar.palette = option.palette;
        bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        bar.minimum = 0;
        bar.maximum = 1000;
        // The bar takes whole numbers, so the fraction is scaled to thousandths and cut off:
        // 0.4567 becomes 456.
        bar.progress = static_cast<int>(CloudJobStatusLabel::uploadFraction(*job) * 1000);
        bar.textVisible = false;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
        y += progressHeight;
    }
    if (job->problem) {
        y += spacing;
        const QFont caption = problemFont(option.font);
        const QFontMetrics metrics(caption);
        painter->setFont(caption);
        painter->setPen(roleColor(option.palette, ColorRole::secondaryText));
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(QString::fromStdString(*job->problem), Qt::ElideRight, rect.width()));
        y += metrics.height();
    }
    const std::vector<Button> shown = buttons(*job);
    // Placed by buttonRects() and not by y, so that the drawn buttons and the real ones from
    // CloudUploadJobButtons share the same rectangles.
    const std::vector<QRect> rects = buttonRects(*job, rect, option.font);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QStyleOptionButton button;
        button.rect = rects[i];
        button.text = CloudUploadJobDelegate::title(shown[i]);
        button.palette = option.palette;
        button.fontMetrics = QFontMetrics(option.font);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        // The painter may still hold the title or caption font, while the button widths were
        // measured with the row's base font.
        painter->setFont(option.font);
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
    painter->restore();
}

// A row without a job gets no height, in keeping with paint(), which draws nothing for it.
QSize CloudUploadJobDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CloudUploadJob* job = jobOf(index);
    // As wide as the list: the view stretches rows to its width.
    return {0, job ? rowHeight(*job, option.font) : 0};
}

} // namespace mirvak
