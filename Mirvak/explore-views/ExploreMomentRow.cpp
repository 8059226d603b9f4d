#include "Mirvak/explore-views/ExploreMomentRow.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore-views/ExploreMomentMenu.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExplorePlayButton.h"
#include "Mirvak/ui/ElidedLabel.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace mirvak {

ExploreMomentRow::ExploreMomentRow(const Theme& theme, RecorderStore& store, ExploreMoment moment, Options options,
                                   QWidget* parent)
    : QWidget(parent), store_(store), moment_(std::move(moment)) {
    setObjectName("exploreMomentRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(10);
    play_ = new ExplorePlayButton(store_, moment_, true, this);
    row->addWidget(play_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    row->addLayout(column, 1);
    const QString text = QString::fromStdString(moment_.text);
    if (options.lineLimit) {
        auto* limited = new LineLimitedLabel(*options.lineLimit, this);
        limited->setText(text);
        text_ = limited;
    } else {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The row's menu, not the label's Copy and Select All.
        label->setContextMenuPolicy(Qt::NoContextMenu);
        label->installEventFilter(this);
        text_ = label;
    }
    text_->setObjectName("exploreMomentText");
    column->addWidget(text_);

    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    column->addLayout(caption);
    const QColor secondary = roleColor(theme, ColorRole::secondaryText);
    const auto captionLabel = [&](const QString& shown, bool elides, QFont::Weight weight) {
        // The meeting's title is cut at the row's end rather than pushing
        // the timestamp out; the rest keep their whole text.
        auto* label = new ElidedLabel(shown, this);
        if (!elides) {
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        }
        label->setFont(textFont(font(), TextStyle::caption, weight));
        setTextColor(label, secondary);
        caption->addWidget(label, elides ? 1 : 0, Qt::AlignVCenter);
        return label;
    };
    if (options.badge) {
        const QColor tint = options.badgeTint.value_or(Theme::toQColor(theme.accent()));
        badge_ = new ExploreBadge(QString::fromStdString(*options.badge), tint, this);
        caption->addWidget(badge_, 0, Qt::AlignVCenter);
    }
    if (moment_.speaker) {
        speaker_ = captionLabel(QString::fromStdString(*moment_.speaker), false, QFont::Medium);
    }
    if (options.showsMeeting) {
        meeting_ = captionLabel(QString::fromStdString(moment_.meetingTitle), true, QFont::Normal);
        meeting_->setObjectName("exploreMomentMeeting");
        captionLabel(QString::fromStdString(ExploreMomentRules::shortDate(moment_.meetingStartedAt)), false,
                     QFont::Normal)
            ->setObjectName("exploreMomentDate");
    }
    if (const auto stamp = ExploreMomentRules::captionTimestamp(moment_)) {
        timestamp_ = captionLabel(QString::fromStdString(*stamp), false, QFont::Normal);
        timestamp_->setObjectName("exploreMomentTimestamp");
    }
    if (!options.showsMeeting) {
        caption->addStretch(1);
    }

    // One element: the text and its caption read together.
    const QStringList captions = captionTexts();
    setAccessibleName(captions.isEmpty() ? text : text + ", " + captions.join(", "));
    setAccessibleDescription("Open in meeting");
}

QStringList ExploreMomentRow::captionTexts() const {
    QStringList texts;
    if (badge_) {
        texts << badge_->text();
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label == text_) {
            continue;
        }
        if (const auto* caption = qobject_cast<const ElidedLabel*>(label)) {
            texts << caption->fullText();
        }
    }
    return texts;
}

void ExploreMomentRow::open() {
    ExploreMomentActions::open(store_, moment_);
}

void ExploreMomentRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        open();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool ExploreMomentRow::eventFilter(QObject* watched, QEvent* event) {
    // The selectable text takes a double click for itself (a word); the
    // row's double click opens the moment there too.
    if (watched == text_ && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        open();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ExploreMomentRow::contextMenuEvent(QContextMenuEvent* event) {
    ExploreMomentMenu menu(store_, moment_, this);
    menu.exec(event->globalPos());
}

} // namespace mirvak
