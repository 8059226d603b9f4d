/*
 * Builds a scrolling-free stack of widgets for one meeting's sentiment: a caveat, problems, an
 * overall gauge with count chips, speaker rows and clickable moments. Setting a different
 * sentiment or theme throws the whole section away and builds a new one, so the row widgets take
 * their data at construction and have no setters. The gauge, chip and speaker row paint themselves
 * from those copies, while a moment row is a button filled with labels. Texts and numbers come
 * from SentimentReviewRules, and a click on a moment travels through a lambda to the play_
 * callback. The old section is released with deleteLater, because that callback may itself trigger
 * a rebuild.
 */
#include "Mirvak/insights/SentimentReviewView.h"

#include "Mirvak/insights/SentimentReviewRules.h"
#include "Mirvak/insights/SentimentSignalLook.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

using Rules = SentimentReviewRules;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QColor signalColor(const Theme& theme, SentimentSignal signal) {
    return Theme::toQColor(SentimentSignalLook::of(signal).color(theme));
}

// The track behind a gauge's value: the fourth text strength.
QColor quaternary(const QPalette& palette) { return roleColor(palette, ColorRole::tertiaryText, 0.6); }

QPixmap symbolPixmap(const std::string& symbol, int side, qreal ratio, const QColor& color) {
    return SymbolIcon::tinted(symbol, side, ratio, color);
}

QLabel* textLabel(const QString& text, const QFont& font, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names, problems and evidence are data; plain text keeps Qt from reading markup-like
    // characters in them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary) {
        // Uses a palette role instead of a fixed colour, so the label follows later palette
        // changes by itself.
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

// Draws a valence gauge into `rect`: the 6-high bar over the width the
// value text leaves, then the text 6 to its right.
constexpr double gaugeSpacing = 6;
constexpr double barHeight = 6;

// Shared by the overall gauge and the speaker rows so both look the same. With a rect 130 wide and
// a text width of 30, the bar gets 130 - 6 - 30 = 94; a valence of +0.5 then fills 23.5 from the
// centre at 47. The painter's state is saved and restored, so the caller's pen, font and hints
// survive.
void paintGauge(QPainter& painter, const QRectF& rect, const Theme& theme, const QPalette& palette, double valence,
                const QFont& caption) {
    const QString text = qt(Rules::valenceText(valence));
    const QFontMetricsF metrics(caption);
    // Room for the widest value, so that gauges of one width line up.
    const double textWidth = std::ceil(std::max({metrics.horizontalAdvance(text),
                                                 metrics.horizontalAdvance(qt(Rules::valenceText(-1))),
                                                 metrics.horizontalAdvance(qt(Rules::valenceText(1)))}));
    // Held at 0 because a rect narrower than the text would otherwise give a negative bar width.
    const double barWidth = std::max(0.0, rect.width() - gaugeSpacing - textWidth);
    const QRectF track(rect.left(), rect.center().y() - barHeight / 2, barWidth, barHeight);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    back.addRoundedRect(track, barHeight / 2, barHeight / 2);
    painter.fillPath(back, quaternary(palette));
    // The gauge shares its two colours with the concern and excitement
    // signals: negative leans to concern, positive to excitement.
    const Rules::Bar value = Rules::bar(valence, barWidth);
    // Zero is not negative, so its 2-wide capsule takes the excitement colour.
    const QColor fill = signalColor(theme, value.negative ? SentimentSignal::concern : SentimentSignal::excitement);
    QPainterPath front;
    front.addRoundedRect(QRectF(track.left() + value.x, track.top(), value.width, barHeight), barHeight / 2,
                         barHeight / 2);
    painter.fillPath(front, fill);
    // Painted after the value, so the centre mark stays visible on top of a capsule that starts or
    // ends there.
    painter.fillRect(QRectF(track.left() + Rules::centreLine(barWidth), track.top(), 1, barHeight),
                     roleColor(palette, ColorRole::secondaryText));
    painter.setFont(caption);
    painter.setPen(roleColor(palette, ColorRole::secondaryText));
    // One unit wider than the measured text, so that rounding can't clip the last glyph. The text
    // is left-aligned, so the slack falls on its right.
    painter.drawText(QRectF(track.right() + gaugeSpacing, rect.top(), textWidth + 1, rect.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
}

// The caption is usually the taller part, but the bar must fit even with a very small font.
double gaugeHeight(const QFont& caption) { return std::max(barHeight, std::ceil(QFontMetricsF(caption).height())); }

// One valence on a gauge, 90 to 140 wide: one element for assistive
// technology, named "Average valence" with the value text.
class ValenceGauge : public QWidget {
public:
    static constexpr int minimumWidth = 90;
    static constexpr int maximumWidth = 140;

    // Theme and valence are copied and the texts are fixed here; a new value needs a new gauge,
    // which the view's rebuild supplies.
    ValenceGauge(const Theme& theme, double valence, QWidget* parent) : QWidget(parent), theme_(theme), valence_(valence) {
        setObjectName("valenceGauge");
        setMinimumWidth(minimumWidth);
        setMaximumWidth(maximumWidth);
        // The height is fixed to the hint, while the width may move between the minimum and
        // maximum set above.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        const std::string value = Rules::valenceText(valence);
        setToolTip(qt(Rules::gaugeHelp(value)));
        setAccessibleName(Rules::gaugeName);
        setAccessibleDescription(qt(value));
    }
    QSize sizeHint() const override {
        // Derived from the widget's current font at each call, with the same caption style that
        // paintEvent uses, so the measured and painted heights agree.
        return {maximumWidth, static_cast<int>(gaugeHeight(textFont(font(), TextStyle::caption)))};
    }
    QSize minimumSizeHint() const override { return {minimumWidth, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintGauge(painter, QRectF(rect()), theme_, palette(), valence_, textFont(font(), TextStyle::caption));
    }

private:
    Theme theme_;
    double valence_;
};

// A signal's count beside its symbol, in the signal's colour from one
// moment on, else in the secondary colour.
class CountChip : public QWidget {
public:
    static constexpr double symbolSpacing = 4;

    CountChip(const Theme& theme, SentimentSignal signal, std::int64_t count, QWidget* parent)
        : QWidget(parent), theme_(theme), signal_(signal), count_(count) {
        setObjectName("sentimentCountChip");
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The chip shows only a symbol and a number, so the full phrase, such as "2 concern
        // moments", is given both as tooltip and to assistive technology.
        const QString help = qt(Rules::chipHelp(signal, count));
        setToolTip(help);
        setAccessibleName(help);
    }
    std::int64_t count() const { return count_; }
    QColor color() const {
        // Read at paint time, so the secondary colour follows the current palette, while the
        // signal's colour comes from the copied theme.
        return count_ >= 1 ? signalColor(theme_, signal_) : roleColor(palette(), ColorRole::secondaryText);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const double side = std::ceil(metrics.height());
        // Must cover what paintEvent draws: a square symbol as high as the font, the gap, then the
        // digits. Rounded up, because the size policy is fixed and a width cut down to a whole
        // number could clip the count.
        return {static_cast<int>(std::ceil(side + symbolSpacing + metrics.horizontalAdvance(QString::number(count_)))),
                static_cast<int>(side)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor shown = color();
        const int side = static_cast<int>(std::ceil(QFontMetricsF(font()).height()));
        const QPixmap symbol = symbolPixmap(SentimentSignalLook::of(signal_).systemImage, side, devicePixelRatioF(), shown);
        double x = 0;
        // Without a pixmap the count moves to the left edge instead of leaving a hole where the
        // symbol would be.
        if (!symbol.isNull()) {
            // The source rect is in the pixmap's own pixels and the target in widget units, so a
            // high-resolution pixmap is scaled to the same square.
            painter.drawPixmap(QRectF(0, 0, side, side), symbol, QRectF(symbol.rect()));
            x = side + symbolSpacing;
        }
        painter.setFont(font());
        painter.setPen(shown);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::number(count_));
    }

private:
    Theme theme_;
    SentimentSignal signal_;
    std::int64_t count_;
};

// One speaker: name, a flexible space, the dominant signal's count, the
// speaking time and a 130-wide gauge, drawn as one element.
class SpeakerRow : public QWidget {
public:
    static constexpr double spacing = 10;
    static constexpr double flexibleMinimum = 8;
    static constexpr double speakerGaugeWidth = 130;
    static constexpr double symbolSpacing = 4;

    // The signal and time texts are computed once here because painting, measuring and the
    // accessible name all use them; only the font-dependent widths are measured again later.
    SpeakerRow(const Theme& theme, const SpeakerSentiment& speaker, QWidget* parent)
        : QWidget(parent), theme_(theme), speaker_(speaker), signal_(Rules::speakerSignal(speaker)),
          time_(Rules::speakingTime(speaker.speakingSeconds)) {
        setObjectName("sentimentSpeakerRow");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The row has no child widgets for a screen reader to find, so everything drawn goes into
        // one name, for example "S, 3 concern, 45s, Average valence +0.25". The signal part is
        // left out when there is none.
        std::string name = speaker.name;
        if (signal_) {
            name += ", " + signal_->second;
        }
        name += ", " + time_ + ", " + Rules::gaugeName + " " + Rules::valenceText(speaker.valence);
        setAccessibleName(qt(name));
    }
    QSize sizeHint() const override {
        // Asks for the whole name plus the fixed pieces to its right; with less width, paintEvent
        // shortens the name and leaves the rest whole.
        return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(qt(speaker_.name)) + trailingWidth())),
                rowHeight()};
    }
    // Keeps about 40 units for the name, enough for a few letters before the ellipsis.
    QSize minimumSizeHint() const override { return {static_cast<int>(std::ceil(trailingWidth() + 40)), rowHeight()}; }
    // Pinned to the right edge, so the gauges of all rows line up whatever the names are. Painting
    // and the tooltip's hit test share this rect and can't drift apart.
    QRectF gaugeRect() const { return QRectF(width() - speakerGaugeWidth, 0, speakerGaugeWidth, height()); }

protected:
    // The gauge is painted, not a child widget, so it can't carry a tooltip of its own. The event
    // is answered by position: over the gauge the valence is explained, elsewhere an open tooltip
    // is hidden. Both cases return true to keep the default handling from running.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            if (gaugeRect().contains(help->pos())) {
                QToolTip::showText(help->globalPos(), qt(Rules::gaugeHelp(Rules::valenceText(speaker_.valence))), this);
            } else {
                QToolTip::hideText();
                event->ignore();
            }
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont caption = textFont(font(), TextStyle::caption);
        const QFontMetricsF captionMetrics(caption);
        const QRectF gauge = gaugeRect();
        paintGauge(painter, gauge, theme_, palette(), speaker_.valence, caption);
        // From here on `right` is the free edge and moves leftwards past each piece. In a row 400
        // wide the gauge starts at 270, so the edge is 260; a time 30 wide takes 230 to 260 and
        // leaves 220. A signal with text 50 and symbol 14 then starts at 220 - 50 - 14 - 4 = 152,
        // which leaves the name 152 - 8 = 144.
        double right = gauge.left() - spacing;
        painter.setFont(caption);
        painter.setPen(roleColor(palette(), ColorRole::secondaryText));
        const double timeWidth = std::ceil(captionMetrics.horizontalAdvance(qt(time_)));
        painter.drawText(QRectF(right - timeWidth, 0, timeWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         qt(time_));
        right -= timeWidth + spacing;
        if (signal_) {
            const QColor color = signalColor(theme_, signal_->first);
            const double textWidth = std::ceil(captionMetrics.horizontalAdvance(qt(signal_->second)));
            const int side = static_cast<int>(std::ceil(captionMetrics.height()));
            // The symbol's room is reserved even if its pixmap turns out to be null, so the text
            // stays where trailingWidth expects it.
            const double left = right - textWidth - side - symbolSpacing;
            const QPixmap symbol = symbolPixmap(SentimentSignalLook::of(signal_->first).systemImage, side,
                                                devicePixelRatioF(), color);
            if (!symbol.isNull()) {
                painter.drawPixmap(QRectF(left, (height() - side) / 2.0, side, side), symbol, QRectF(symbol.rect()));
            }
            painter.setPen(color);
            painter.drawText(QRectF(right - textWidth, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                             qt(signal_->second));
            right = left;
        }
        // The name comes last because it gets whatever the other pieces leave. The floor of 0
        // covers a row squeezed below its minimum, where the edge would go negative.
        const double room = std::max(0.0, right - flexibleMinimum);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QString name = QFontMetricsF(font()).elidedText(qt(speaker_.name), Qt::ElideRight, room);
        painter.drawText(QRectF(0, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    }

private:
    // Adds up the pieces that paintEvent places to the right of the name, and both size hints rest
    // on it. A piece added or resized there has to be changed here too, or names would be
    // shortened in a row that was given its preferred width.
    double trailingWidth() const {
        const QFontMetricsF caption(textFont(font(), TextStyle::caption));
        double width = flexibleMinimum + spacing + std::ceil(caption.horizontalAdvance(qt(time_))) + spacing +
                       speakerGaugeWidth;
        if (signal_) {
            width += std::ceil(caption.height()) + symbolSpacing + std::ceil(caption.horizontalAdvance(qt(signal_->second))) +
                     spacing;
        }
        return width;
    }
    int rowHeight() const {
        // The name uses the row's font and the gauge the caption font; the taller one decides.
        return static_cast<int>(std::max(std::ceil(QFontMetricsF(font()).height()),
                                         gaugeHeight(textFont(font(), TextStyle::caption))));
    }

    Theme theme_;
    SpeakerSentiment speaker_;
    std::optional<std::pair<SentimentSignal, std::string>> signal_;
    std::string time_;
};

// A flagged moment as a borderless button over its whole row: the signal's
// symbol, the timestamp in the accent colour, the title line above the
// evidence.
class MomentRow : public QPushButton {
public:
    static constexpr int symbolWidth = 20;
    static constexpr int timestampWidth = 40;

    // The button itself has no text; its content is a layout of labels put on top of it. Tooltip
    // and accessible name therefore have to be set explicitly, and the size functions below ask
    // the layout.
    MomentRow(const Theme& theme, const SentimentMeetingSummary::Moment& moment, QWidget* parent)
        : QPushButton(parent) {
        setObjectName("sentimentMomentRow");
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const std::string timestamp = Rules::timestamp(moment.utterance.start);
        const std::string title = Rules::momentTitle(moment);
        const std::string evidence = Rules::momentEvidence(moment);
        setToolTip(qt(Rules::momentHelp(moment)));
        // The title can be empty, and then the timestamp stands alone without a trailing space.
        setAccessibleName(qt(timestamp + (title.empty() ? "" : " " + title)));
        setAccessibleDescription(qt(evidence));

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        const QFont callout = textFont(font(), TextStyle::callout);
        // Without a signal no symbol widget is made and no blank column is kept, so the timestamp
        // starts at the row's left edge.
        if (const std::optional<SentimentSignal> signal = moment.utterance.signal()) {
            const SentimentSignalLook& look = SentimentSignalLook::of(*signal);
            auto* symbol = new QLabel(this);
            symbol->setObjectName("sentimentMomentSymbol");
            symbol->setFixedWidth(symbolWidth);
            symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            const int side = static_cast<int>(std::ceil(QFontMetricsF(callout).height()));
            const QPixmap pixmap = symbolPixmap(look.systemImage, side, devicePixelRatioF(), signalColor(theme, *signal));
            if (pixmap.isNull()) {
                // A symbol that can't be drawn is replaced by the first letter of the signal's
                // title, so the column still tells signals apart.
                symbol->setText(qt(look.title).left(1));
            } else {
                symbol->setPixmap(pixmap);
            }
            symbol->setAccessibleName(qt(look.title));
            row->addWidget(symbol, 0, Qt::AlignTop);
        }
        auto* time = textLabel(qt(timestamp), font(), false, this);
        time->setObjectName("sentimentMomentTime");
        // A minimum and not a fixed width: short times such as "0:05" and "12:34" share one
        // column, while an hour-long "1:02:03" may grow past it.
        time->setMinimumWidth(timestampWidth);
        setTextColor(time, Theme::toQColor(theme.accent()));
        row->addWidget(time, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout();
        lines->setSpacing(2);
        auto* heading = textLabel(qt(title), textFont(font(), TextStyle::callout, QFont::Medium), false, this);
        heading->setObjectName("sentimentMomentTitle");
        heading->setWordWrap(true);
        // A moment of an unnamed speaker without a signal has no title.
        heading->setVisible(!title.empty());
        lines->addWidget(heading);
        auto* because = textLabel(qt(evidence), textFont(font(), TextStyle::caption), true, this);
        because->setObjectName("sentimentMomentEvidence");
        because->setWordWrap(true);
        lines->addWidget(because);
        row->addLayout(lines, 1);
        // The whole rectangle takes the click.
        for (QWidget* child : findChildren<QWidget*>()) {
            // Labels would otherwise be the ones under the pointer, showing their own cursor and
            // tooltip handling. The loop has to run after the last child is created; a label added
            // later would not be covered.
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    // QPushButton works out its size from its own text and icon, which are empty here, so the row
    // would collapse to a small button without these overrides.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    // The title and evidence wrap, so a narrower row needs more height; passing the question on to
    // the layout lets the surrounding stack give it.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    // Plain: no bezel; a faint wash while pressed and the focus ring.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The base class's painting is not called, so pressed and focused states have to be drawn
        // here or they would be invisible. The labels are child widgets and paint themselves above
        // the wash.
        if (isDown()) {
            QPainterPath wash;
            wash.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(wash, roleColor(palette(), ColorRole::primaryText, 0.06));
        }
        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
};

} // namespace

// The outer layout is made once and outlives the sections; rebuild relies on it being there
// already.
SentimentReviewView::SentimentReviewView(Theme theme, MeetingSentiment sentiment, Play play, QWidget* parent)
    : QWidget(parent), theme_(theme), sentiment_(std::move(sentiment)), play_(std::move(play)) {
    setObjectName("sentimentReview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void SentimentReviewView::setSentiment(const MeetingSentiment& sentiment) {
    // Equal data keeps the existing widgets, so repeated updates don't cost a rebuild or take the
    // keyboard focus from a row.
    if (sentiment == sentiment_) {
        return;
    }
    sentiment_ = sentiment;
    rebuild();
}

void SentimentReviewView::setTheme(const Theme& theme) {
    // Colours are baked into the row widgets when they are made, so a changed theme needs new rows
    // and not just a repaint.
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    rebuild();
}

// Replaces the section in one pass: detach the old one, fill a new one from sentiment_ and theme_,
// then put it into the layout. Callers must store the new state first, since everything is read
// from the members.
void SentimentReviewView::rebuild() {
    ++builds_;
    // A moment's click may lead here: the old rows go once the click has
    // returned.
    if (section_) {
        // Hiding and detaching take the old section off the screen and out of the layout at once,
        // so it never shares space with its successor. Only its destruction waits for the event
        // loop.
        section_->hide();
        section_->setParent(nullptr);
        section_->deleteLater();
    }
    // These pointers lead into the old section and would dangle once it is deleted.
    moments_.clear();
    section_ = new ReviewSection(Rules::title, Rules::symbol, ThemedColor::paletteEntry(1), this);
    section_->setObjectName("sentimentSection");
    QVBoxLayout* stack = section_->content();
    stack->setSpacing(14);
    QWidget* host = section_;
    // Text styles are derived from the section's font, so the texts scale with whatever font the
    // section has.
    const QFont base = host->font();

    auto* caveat = textLabel(Rules::caveat, textFont(base, TextStyle::caption), true, host);
    caveat->setObjectName("sentimentCaveat");
    caveat->setWordWrap(true);
    stack->addWidget(caveat);

    for (const std::string& problem : sentiment_.problems) {
        auto* label = new ProblemLabel(qt(problem), Rules::problemSymbol, host);
        label->setObjectName("sentimentProblem");
        label->setTextFont(textFont(base, TextStyle::caption));
        label->setSelectable(true);
        label->setWrapping(true);
        // Its height for the section's width: a wrapping problem would
        // otherwise claim the height of its narrowest form.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        stack->addWidget(label);
    }

    // Without a summary the section ends after the caveat and the problems, so a failed analysis
    // can still be explained.
    if (sentiment_.summary) {
        const SentimentMeetingSummary& summary = *sentiment_.summary;
        auto* overview = new QHBoxLayout();
        overview->setSpacing(14);
        overview->addWidget(new ValenceGauge(theme_, summary.overview.valence, host), 0, Qt::AlignVCenter);
        for (const SentimentSignal signal : allSentimentSignals) {
            // A chip is made for zero counts as well, so the chips keep their places from meeting
            // to meeting; a zero only turns the chip to the secondary colour.
            auto* chip = new CountChip(theme_, signal, Rules::count(summary.overview.flaggedCounts[signal]), host);
            chip->setFont(textFont(base, TextStyle::callout));
            overview->addWidget(chip, 0, Qt::AlignVCenter);
        }
        // Takes the spare width, so the gauge and chips stay together at the left.
        overview->addStretch(1);
        stack->addLayout(overview);

        // With no speakers the heading is left out too, unlike the moments below, whose heading
        // stays and is followed by a sentence saying there are none.
        if (!summary.speakers.empty()) {
            auto* speakers = new QVBoxLayout();
            speakers->setSpacing(8);
            auto* heading = textLabel(Rules::speakersHeading, textFont(base, TextStyle::subheadline, QFont::DemiBold),
                                      false, host);
            heading->setObjectName("sentimentSpeakersHeading");
            speakers->addWidget(heading);
            for (const SpeakerSentiment& speaker : summary.speakers) {
                speakers->addWidget(new SpeakerRow(theme_, speaker, host));
            }
            stack->addLayout(speakers);
        }

        auto* moments = new QVBoxLayout();
        moments->setSpacing(8);
        auto* heading =
            textLabel(Rules::momentsHeading, textFont(base, TextStyle::subheadline, QFont::DemiBold), false, host);
        heading->setObjectName("sentimentMomentsHeading");
        moments->addWidget(heading);
        if (summary.moments.empty()) {
            auto* none = textLabel(Rules::noMoments, textFont(base, TextStyle::callout), true, host);
            none->setObjectName("sentimentNoMoments");
            moments->addWidget(none);
        }
        for (const SentimentMeetingSummary::Moment& moment : summary.moments) {
            auto* row = new MomentRow(theme_, moment, host);
            // The moment is captured by value because the callback may replace sentiment_, which
            // would destroy the summary this loop refers to. With the view as context object, the
            // connection ends when the view goes.
            connect(row, &QPushButton::clicked, this, [this, moment] {
                // The callback may be empty; a click then does nothing instead of throwing
                // std::bad_function_call.
                if (play_) {
                    play_(moment);
                }
            });
            // Kept in the summary's order, so an index here matches the same index in
            // summary.moments until the next rebuild. The section owns the rows; this list only
            // points to them.
            moments_.push_back(row);
            moments->addWidget(row);
        }
        stack->addLayout(moments);

        if (!summary.acousticAvailable) {
            auto* note = textLabel(Rules::wordsOnly, textFont(base, TextStyle::caption), true, host);
            note->setObjectName("sentimentWordsOnly");
            note->setWordWrap(true);
            stack->addWidget(note);
        }
    }
    // Added only once it is filled, so the layout first sees the finished section.
    layout()->addWidget(section_);
    // On screen: shown at once, not on the layout's next turn. Hidden, it
    // shows with the view.
    if (isVisible()) {
        section_->show();
    }
}

} // namespace mirvak
