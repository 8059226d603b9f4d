#include "Mirvak/explore-views/ExploreMomentRow.h"

#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore-views/ExploreMomentMenu.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExplorePlayButton.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/SelectOnPress.h"
#include "Mirvak/ui/TextStyle.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace mirvak {

namespace {

// The moment's text wraps, so its height follows its width. A list of many
// rows asks each row for its height at a few widths, many times over, and
// laying out the words is most of a row's cost: the answers are kept until
// the text's font changes. The minimum is one line of a few words.
template <class Label>
class MomentText : public Label {
public:
    using Label::Label;

    int heightForWidth(int width) const override {
        const auto found = heights_.find(width);
        if (found != heights_.end()) {
            return found->second;
        }
        if (heights_.size() > 16) {
            heights_.clear();
        }
        const int height = Label::heightForWidth(width);
        heights_.emplace(width, height);
        return height;
    }
    QSize minimumSizeHint() const override {
        return QSize(this->fontMetrics().averageCharWidth() * 8, this->fontMetrics().lineSpacing());
    }
    // A column's width and one line: the layout gives the text the row's
    // width and asks its height there, so measuring the text here would
    // only lay its words out once more.
    QSize sizeHint() const override {
        if (!hint_) {
            hint_ = QSize(widestHint, QFontMetrics(this->font()).lineSpacing());
        }
        return *hint_;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange) {
            heights_.clear();
            hint_.reset();
        }
        Label::changeEvent(event);
    }

private:
    static constexpr int widestHint = 480;
    mutable std::map<int, int> heights_;
    mutable std::optional<QSize> hint_;
};

// The caption line, drawn in one widget: the badge, then the speaker in
// medium weight, the meeting's title, its day and the timestamp, 6 points
// apart in the caption size. When the line is short, the meeting's title is
// cut first and then the line's end.
class CaptionLine : public QWidget {
public:
    struct Parts {
        std::optional<QString> badge;
        QColor badgeTint;
        std::optional<QString> speaker;
        std::optional<QString> meeting;
        std::optional<QString> day;
        std::optional<QString> timestamp;

        bool empty() const { return !badge && !speaker && !meeting && !day && !timestamp; }
        QStringList texts() const {
            QStringList texts;
            for (const auto* part : {&badge, &speaker, &meeting, &day, &timestamp}) {
                if (*part) {
                    texts << **part;
                }
            }
            return texts;
        }
    };

    CaptionLine(Parts parts, const QColor& color, QWidget* parent) : QWidget(parent), parts_(std::move(parts)), color_(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    const Parts& parts() const { return parts_; }

    // Measured once for the font: a list asks every row many times.
    QSize sizeHint() const override {
        measure();
        return sizes_->first;
    }
    QSize minimumSizeHint() const override {
        measure();
        return sizes_->second;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange) {
            sizes_.reset();
        }
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_);
        const double height = this->height();
        // What the title may take: the room the other parts leave.
        const double titleRoom = std::max(0.0, width() - widthWith(false) + ellipsisWidth());
        double x = 0;
        const auto gap = [&] { x += spacing; };
        if (parts_.badge) {
            const QSizeF size = ExploreBadge::size(*parts_.badge, badgeFont());
            ExploreBadge::paint(painter, QRectF(x, (height - size.height()) / 2, size.width(), size.height()),
                                *parts_.badge, parts_.badgeTint, badgeFont());
            x += size.width();
            gap();
        }
        painter.setPen(color_);
        const auto text = [&](const QString& shown, const QFont& font, std::optional<double> room) {
            const QFontMetricsF metrics(font);
            const QString fitted = room ? metrics.elidedText(shown, Qt::ElideRight, *room) : shown;
            painter.setFont(font);
            const double width = metrics.horizontalAdvance(fitted);
            painter.drawText(QRectF(x, 0, std::max(0.0, this->width() - x), height),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(fitted, Qt::ElideRight, std::max(0.0, this->width() - x)));
            x += width;
            gap();
        };
        if (parts_.speaker) {
            text(*parts_.speaker, speakerFont(), std::nullopt);
        }
        if (parts_.meeting) {
            text(*parts_.meeting, captionFont(), titleRoom);
        }
        if (parts_.day) {
            text(*parts_.day, captionFont(), std::nullopt);
        }
        if (parts_.timestamp) {
            text(*parts_.timestamp, captionFont(), std::nullopt);
        }
    }

private:
    static constexpr double spacing = 6;

    // The widget's own font is the body text the styles derive from.
    QFont captionFont() const { return textFont(font(), TextStyle::caption); }
    QFont badgeFont() const { return textFont(font(), TextStyle::caption2, QFont::DemiBold); }
    QFont speakerFont() const { return textFont(font(), TextStyle::caption, QFont::Medium); }
    double ellipsisWidth() const { return QFontMetricsF(captionFont()).horizontalAdvance(QStringLiteral("…")); }
    int lineHeight() const {
        double height = QFontMetricsF(speakerFont()).height();
        if (parts_.badge) {
            height = std::max(height, ExploreBadge::size(*parts_.badge, badgeFont()).height());
        }
        return static_cast<int>(std::ceil(height));
    }
    // The parts' widths and gaps, the title whole or as its ellipsis.
    double widthWith(bool wholeTitle) const {
        double width = 0;
        int count = 0;
        if (parts_.badge) {
            width += ExploreBadge::size(*parts_.badge, badgeFont()).width();
            ++count;
        }
        const QFontMetricsF metrics(captionFont());
        if (parts_.speaker) {
            width += QFontMetricsF(speakerFont()).horizontalAdvance(*parts_.speaker);
            ++count;
        }
        if (parts_.meeting) {
            width += wholeTitle ? metrics.horizontalAdvance(*parts_.meeting) : ellipsisWidth();
            ++count;
        }
        for (const auto* part : {&parts_.day, &parts_.timestamp}) {
            if (*part) {
                width += metrics.horizontalAdvance(**part);
                ++count;
            }
        }
        return width + spacing * std::max(0, count - 1) + 1;
    }

    void measure() const {
        if (!sizes_) {
            const int height = lineHeight();
            sizes_.emplace(QSize(static_cast<int>(std::ceil(widthWith(true))), height),
                           QSize(static_cast<int>(std::ceil(widthWith(false))), height));
        }
    }

    Parts parts_;
    QColor color_;
    mutable std::optional<std::pair<QSize, QSize>> sizes_;
};

} // namespace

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
        auto* limited = new MomentText<LineLimitedLabel>(*options.lineLimit, this);
        limited->setText(text);
        text_ = limited;
    } else {
        auto* label = new MomentText<QLabel>(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        SelectOnPress::install(label);
        // The row's menu, not the label's Copy and Select All.
        label->setContextMenuPolicy(Qt::NoContextMenu);
        label->installEventFilter(this);
        text_ = label;
    }
    text_->setObjectName("exploreMomentText");
    column->addWidget(text_);

    CaptionLine::Parts parts;
    parts.badge = options.badge ? std::optional<QString>(QString::fromStdString(*options.badge)) : std::nullopt;
    parts.badgeTint = options.badgeTint.value_or(Theme::toQColor(theme.accent()));
    if (moment_.speaker) {
        parts.speaker = QString::fromStdString(*moment_.speaker);
    }
    if (options.showsMeeting) {
        parts.meeting = QString::fromStdString(moment_.meetingTitle);
        parts.day = QString::fromStdString(ExploreMomentRules::shortDate(moment_.meetingStartedAt));
    }
    if (const auto stamp = ExploreMomentRules::captionTimestamp(moment_)) {
        parts.timestamp = QString::fromStdString(*stamp);
    }
    if (!parts.empty()) {
        auto* caption = new CaptionLine(std::move(parts), roleColor(theme, ColorRole::secondaryText), this);
        caption->setObjectName("exploreMomentCaption");
        caption_ = caption;
        column->addWidget(caption_);
    }

    // One element: the text and its caption read together.
    const QStringList captions = captionTexts();
    setAccessibleName(captions.isEmpty() ? text : text + ", " + captions.join(", "));
    setAccessibleDescription("Open in meeting");
}

QStringList ExploreMomentRow::captionTexts() const {
    return caption_ ? static_cast<const CaptionLine*>(caption_)->parts().texts() : QStringList();
}

std::optional<QColor> ExploreMomentRow::badgeTint() const {
    if (caption_ == nullptr) {
        return std::nullopt;
    }
    const CaptionLine::Parts& parts = static_cast<const CaptionLine*>(caption_)->parts();
    return parts.badge ? std::optional<QColor>(parts.badgeTint) : std::nullopt;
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
