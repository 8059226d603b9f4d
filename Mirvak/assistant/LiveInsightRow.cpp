/*
 * Builds one row of widgets from a LiveInsight, entirely in the constructor: the kind and the
 * optional texts decide which widgets exist, and the others stay null behind their accessors. User
 * actions leave through the two callbacks. Ticking the checkbox or dismissing calls setStatus with
 * the new status, and the copy button calls copy; the row itself doesn't restyle in response.
 */
#include "Mirvak/assistant/LiveInsightRow.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/assistant/LiveInsightsPresentation.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// Makes a flat button from a theme icon, or from the fallback text if the theme has none. The
// fallback is also the accessible name, so a button showing only an icon can still be announced.
QToolButton* iconButton(QWidget* parent, const char* iconName, const QString& fallback, const QString& help) {
    auto* button = new QToolButton(parent);
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull()) {
        button->setText(fallback);
    } else {
        button->setIcon(icon);
    }
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(fallback);
    return button;
}

} // namespace

LiveInsightRow::LiveInsightRow(const LiveInsight& item, StatusAction setStatus, std::function<void()> copy,
                               QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignTop);

    const bool done = item.status == LiveInsight::Status::done;
    if (item.kind == LiveInsightKind::followUp) {
        checkbox_ = new QCheckBox(this);
        // Set before the signal is connected: otherwise building a row for an item already done
        // would emit toggled and report a status change nobody made.
        checkbox_->setChecked(done);
        checkbox_->setAccessibleName(QString::fromStdString(LiveInsightsPresentation::checkboxLabel(item)));
        connect(checkbox_, &QCheckBox::toggled, this, [setStatus](bool checked) {
            setStatus(checked ? LiveInsight::Status::done : LiveInsight::Status::open);
        });
        layout->addWidget(checkbox_, 0, Qt::AlignTop);
    }

    auto* block = new QVBoxLayout;
    block->setSpacing(3);
    text_ = new QLabel(QString::fromStdString(item.text), this);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (done) {
        QFont font = text_->font();
        font.setStrikeOut(true);
        text_->setFont(font);
        setTextColor(text_, QPalette::PlaceholderText);
    }
    block->addWidget(text_);
    // Detail and caption are both optional, and no label is made for a missing one, so it leaves
    // no gap. Callers of captionLabel must expect null.
    if (item.detail) {
        auto* detail = new QLabel(QString::fromStdString(*item.detail), this);
        detail->setWordWrap(true);
        setTextColor(detail, QPalette::PlaceholderText);
        block->addWidget(detail);
    }
    if (const auto caption = LiveInsightsPresentation::caption(item)) {
        caption_ = new QLabel(QString::fromStdString(*caption), this);
        QFont font = textFont(caption_->font(), TextStyle::caption);
        caption_->setFont(font);
        setTextColor(caption_, QPalette::PlaceholderText);
        block->addWidget(caption_);
    }
    // The stretch of 1 gives the text column the spare width, which pushes the buttons to the
    // right edge.
    layout->addLayout(block, 1);

    if (item.kind == LiveInsightKind::question) {
        copy_ = iconButton(this, "edit-copy", "Copy", "Copy the question");
        connect(copy_, &QToolButton::clicked, this, [copy] { copy(); });
        layout->addWidget(copy_, 0, Qt::AlignTop);
    }
    dismiss_ = iconButton(this, "window-close", "Dismiss",
                          QString::fromUtf8("Dismiss; it won\u2019t be suggested again in this meeting"));
    // Unlike the checkbox, which switches between done and open, this sends dismissed and offers
    // no way back from the row.
    connect(dismiss_, &QToolButton::clicked, this, [setStatus] { setStatus(LiveInsight::Status::dismissed); });
    layout->addWidget(dismiss_, 0, Qt::AlignTop);
}

} // namespace mirvak
