/*
 * Lays out one widget window and turns mouse input into signals. Each new content replaces the
 * whole body, which is built from the helpers below according to the family; the large family is
 * rebuilt with fewer rows until it fits. Between contents only the recording clock changes:
 * building the status line leaves its label in timer_, and updateClock rewrites that label's text.
 * Clicks leave as linkActivated or intentTriggered, and the view itself opens and runs nothing.
 */
#include "widgets/RecorderWidgetView.h"

#include "MirvakCore/surfaces/MirvakDeepLink.h"
#include "widgets/RecorderWidgetSymbols.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace mirvak {

namespace {

// The platform text styles as pixel sizes and weights.
struct TextStyle {
    // Pixels rather than points, so the text keeps its proportion to the window, whose size is
    // fixed in pixels too.
    int pixelSize;
    QFont::Weight weight;
};
constexpr TextStyle headline{15, QFont::DemiBold};
constexpr TextStyle subheadline{13, QFont::Normal};
constexpr TextStyle caption{12, QFont::Normal};
constexpr TextStyle caption2{11, QFont::Normal};

const QColor primaryColour(28, 28, 30);
const QColor secondaryColour(99, 99, 102);
const QColor recordingRed(215, 38, 38);
const QColor backgroundColour(244, 244, 247);
const QColor borderColour(214, 214, 220);

constexpr int margin = 14;
constexpr int cornerRadius = 18;

// A given weight replaces the style's own: fontOf(caption) is 12 pixels normal, fontOf(caption,
// QFont::DemiBold) 12 pixels semi-bold. The typeface stays the application's default.
QFont fontOf(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt) {
    QFont font;
    font.setPixelSize(style.pixelSize);
    font.setWeight(weight.value_or(style.weight));
    return font;
}

// The label has no parent yet; it gets one when its layout is installed on a widget, and is
// deleted with that widget.
QLabel* label(const QString& text, TextStyle style, const QColor& colour,
              std::optional<QFont::Weight> weight = std::nullopt) {
    auto* result = new QLabel(text);
    result->setFont(fontOf(style, weight));
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    // QLabel would otherwise guess the format and could render a text that looks like HTML as
    // markup.
    result->setTextFormat(Qt::PlainText);
    return result;
}

// A one-line text cut with "…" at the end when its space is too narrow.
class ElidedLabel : public QFrame {
public:
    // The text is only painted, so assistive tools learn it, uncut, through the accessible name.
    // The member is read here because the parameter has already been moved from.
    ElidedLabel(QString text, const QFont& font, QColor colour) : text_(std::move(text)), colour_(colour) {
        setFont(font);
        setAccessibleName(text_);
        // Ignored lets the layout hand over whatever width is left, so a long text cannot push its
        // neighbours out of the row; the height stays that of one line.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("…")), fontMetrics().height()}; }

protected:
    // The cut is worked out at each paint from the current width, so a resize needs no handling of
    // its own.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(colour_);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
    QColor colour_;
};

// A meeting row: a link without button chrome.
class MeetingRow : public QFrame {
public:
    // A callback takes the place of a signal, so the class needs no Q_OBJECT.
    explicit MeetingRow(std::function<void()> open) : open_(std::move(open)) { setCursor(Qt::PointingHandCursor); }

protected:
    // QWidget ignores a press by default, and it would then travel up to the view and count as a
    // click on the background. Accepting it also makes the release come to this row.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // Opens on release, not on press: a press that slides off the row before the button is let go
    // does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            open_();
        }
    }

private:
    std::function<void()> open_;
};

// Text and background colour are set together, so a dark desktop palette cannot put light text on
// the white capsule.
QString buttonStyle() {
    return QStringLiteral(
        "QPushButton { border: 1px solid rgb(196,196,204); border-radius: 11px; background: white;"
        " padding: 2px 10px; min-height: 18px; color: rgb(28,28,30); }"
        "QPushButton:pressed { background: rgb(226,226,232); }");
}

// A bordered capsule with its symbol and, where it has one, its text.
QPushButton* controlButton(const RecorderWidgetControl& control) {
    // Builds the button without connecting it; makeControls does that. The accessibility label
    // doubles as the tooltip, because a button with only a symbol shows no word to explain itself.
    auto* button = new QPushButton;
    button->setObjectName(QString::fromStdString(control.objectName));
    button->setAccessibleName(QString::fromStdString(control.accessibilityLabel));
    button->setToolTip(QString::fromStdString(control.accessibilityLabel));
    button->setFont(fontOf(caption, QFont::DemiBold));
    button->setStyleSheet(buttonStyle());
    button->setCursor(Qt::PointingHandCursor);
    // Keeps the button out of keyboard focus, so no focus mark stays on it after a click.
    button->setFocusPolicy(Qt::NoFocus);
    const QIcon icon = symbolIcon(control.symbol);
    QString text = QString::fromStdString(control.text);
    // With a theme icon the text only follows it. Without one the fallback character goes into the
    // text: "stop.fill" with the text "Stop" becomes "■ Stop", and with no text just "■".
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(14, 14));
        if (!text.isEmpty()) {
            // The style sets the icon against the text.
            text.prepend(QStringLiteral(" "));
        }
    } else {
        const QString fallback = symbolFallbackText(control.symbol);
        text = text.isEmpty() ? fallback : fallback + QStringLiteral(" ") + text;
    }
    button->setText(text);
    // Tests the control's own text, since the button's may by now hold the fallback character.
    if (control.text.empty()) {
        // A symbol alone sits in a frame at least 14 wide and 16 high.
        button->setMinimumWidth(38);
    }
    return button;
}

// Returned unconnected: whoever places the link must connect its click.
QToolButton* openAppLink() {
    auto* link = new QToolButton;
    link->setObjectName(QStringLiteral("openAppLink"));
    link->setAccessibleName(QStringLiteral("Open Mirvak"));
    link->setToolTip(QStringLiteral("Open Mirvak"));
    link->setAutoRaise(true);
    link->setFixedSize(24, 24);
    link->setCursor(Qt::PointingHandCursor);
    link->setFocusPolicy(Qt::NoFocus);
    link->setStyleSheet(QStringLiteral("QToolButton { border: none; color: rgb(99,99,102); }"));
    const QIcon icon = symbolIcon("arrow.up.forward.app");
    if (!icon.isNull()) {
        link->setIcon(icon);
        link->setIconSize(QSize(14, 14));
    } else {
        link->setText(symbolFallbackText("arrow.up.forward.app"));
        link->setFont(fontOf(caption, QFont::DemiBold));
    }
    return link;
}

QWidget* brandLabel() {
    auto* brand = new QWidget;
    auto* row = new QHBoxLayout(brand);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const QIcon icon = symbolIcon("record.circle");
    auto* symbol = new QLabel;
    // The icon's 15 pixels match the headline's size, so the symbol and the name beside it are
    // equally large; the fallback character uses the headline font for the same reason.
    if (!icon.isNull()) {
        symbol->setPixmap(icon.pixmap(QSize(15, 15)));
    } else {
        symbol->setText(symbolFallbackText("record.circle"));
        symbol->setFont(fontOf(headline));
    }
    row->addWidget(symbol);
    auto* name = label(QStringLiteral("Mirvak"), headline, primaryColour);
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(name);
    brand->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return brand;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgb(220,220,226);"));
    return line;
}

} // namespace

// The window stays empty until the first setContent. The fixed size matters beyond looks: the row
// fitting in setContent and the small family's body height are both computed from height().
RecorderWidgetView::RecorderWidgetView(RecorderWidgetFamily family, QWidget* parent)
    : QWidget(parent), family_(family) {
    const RecorderWidgetSize size = windowSize(family);
    setFixedSize(size.width, size.height);
    setWindowTitle(QStringLiteral("Mirvak Recorder"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
}

// Replaces the body, never patches it. The content is also kept, because updateClock needs it on
// later ticks.
void RecorderWidgetView::setContent(const RecorderWidgetContent& content) {
    content_ = content;
    if (body_ != nullptr) {
        layout()->removeWidget(body_);
        delete body_;
        body_ = nullptr;
        // The label was a child of the deleted body; a pointer left behind would be used by the
        // next updateClock.
        timer_ = nullptr;
    }
    std::size_t rows = content.rowLimit();
    // The body has no parent while it is measured, so a trial that is too tall can simply be
    // deleted.
    QWidget* body = build(content, rows);
    if (family_ == RecorderWidgetFamily::large) {
        // The most rows whose ideal height fits, one at least.
        const int available = height() - 2 * margin;
        // At 382 pixels high, 382 − 28 leaves 354. If the bodies with five and four rows are
        // taller than that and the one with three is not, three stay. A single row is kept even
        // when it does not fit.
        while (rows > 1 && body->sizeHint().height() > available) {
            delete body;
            // Cleared before building again, because build sets the pointer only for a recording
            // that has a start time.
            timer_ = nullptr;
            --rows;
            body = build(content, rows);
        }
    }
    // The limit can exceed what there is to list: with a limit of 5 and two visible meetings, 2
    // rows are shown.
    shownRows_ = std::min(rows, content.visibleMeetings().size());
    body_ = body;
    // Adding the body to the layout makes it a child of this view, which then owns it. AlignTop
    // keeps it at its own height instead of stretching it over the window.
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 0, Qt::AlignTop);
    // The clock label is created empty; this fills it at once instead of at the next tick.
    updateClock(content.date);
    update();
}

// Does nothing before the first content or when the body has no clock. A content without a timer
// text empties the label.
void RecorderWidgetView::updateClock(Date now) {
    if (timer_ == nullptr || !content_) {
        return;
    }
    timer_->setText(QString::fromStdString(content_->timerText(now).value_or("")));
}

// Returns a body without a parent, which the caller must add to a layout or delete. Its one effect
// on the view's fields is to set timer_. The family comes from the view and the data from the
// content; rowCount matters only to the medium and large families.
QWidget* RecorderWidgetView::build(const RecorderWidgetContent& content, std::size_t rowCount) {
    auto* body = new QWidget;
    body->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    const WidgetRecorderState state = content.effectiveState();
    // Makes a click handler that holds its own copy of the address, since the rows and controls it
    // comes from are temporary and gone by the time of a click.
    const auto open = [this](const std::string& url) {
        return [this, url = QString::fromStdString(url)] { emit linkActivated(url); };
    };
    const QString browse = QString::fromStdString(MirvakDeepLink::browse().string());

    // This helper and those below capture by reference, which holds because they run only during
    // this call. The handlers they connect live on, and so copy what they need.
    const auto makeHeader = [&] {
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(brandLabel());
        header->addStretch(1);
        auto* link = openAppLink();
        connect(link, &QToolButton::clicked, this, [this, browse] { emit linkActivated(browse); });
        header->addWidget(link);
        return header;
    };

    // The given style sets the size of the text, except in the unavailable state, which uses the
    // caption size in each family.
    const auto makeStatus = [&](TextStyle style) -> QWidget* {
        auto* status = new QWidget;
        status->setObjectName(QStringLiteral("statusLine"));
        auto* row = new QHBoxLayout(status);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        const QString text = QString::fromStdString(content.statusText());
        switch (state) {
        case WidgetRecorderState::idle:
        case WidgetRecorderState::paused:
            row->addWidget(label(text, style, secondaryColour));
            break;
        case WidgetRecorderState::recording:
            row->addWidget(label(text, style, recordingRed, QFont::DemiBold));
            // A recording without a start time shows its red text alone, and timer_ stays null.
            if (content.timerStart()) {
                timer_ = label(QString(), style, primaryColour);
                timer_->setObjectName(QStringLiteral("recordingTimer"));
                timer_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                row->addWidget(timer_);
            }
            break;
        case WidgetRecorderState::unavailable: {
            // Up to two lines, with the whole width to itself.
            auto* refresh = label(text, caption, secondaryColour);
            refresh->setWordWrap(true);
            refresh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            row->addWidget(refresh, 1);
            // Leaves before the trailing stretch is added, which would share the width with the
            // label and make it wrap sooner.
            return status;
        }
        }
        row->addStretch(1);
        return status;
    };

    // Stretched buttons divide the row equally between them; otherwise they keep their natural
    // widths and a stretch ends the row. The medium family relies on that stretch being the last
    // item.
    const auto makeControls = [&](bool stretched) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (const RecorderWidgetControl& control : content.controls()) {
            QPushButton* button = controlButton(control);
            // The intent takes precedence over the address; a control with neither gets a button
            // that does nothing.
            if (control.intent) {
                connect(button, &QPushButton::clicked, this,
                        [this, intent = *control.intent] { emit intentTriggered(intent); });
            } else if (control.url) {
                connect(button, &QPushButton::clicked, this, open(*control.url));
            }
            if (stretched) {
                button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                row->addWidget(button, 1);
            } else {
                button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                row->addWidget(button);
            }
        }
        if (!stretched) {
            row->addStretch(1);
        }
        return row;
    };

    // An empty list is replaced by one line of text, so the space below the divider is not left
    // blank.
    const auto makeMeetings = [&](std::size_t limit) -> QWidget* {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("meetingList"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        const auto meetingRows = content.rows(limit);
        if (meetingRows.empty()) {
            rows->addWidget(label(QStringLiteral("No recent meetings"), caption, secondaryColour));
            return list;
        }
        for (std::size_t index = 0; index < meetingRows.size(); ++index) {
            const RecorderWidgetMeetingRow& meeting = meetingRows[index];
            auto* row = new MeetingRow(open(meeting.url));
            // Numbered by position from 0, not by meeting, so the name of a given meeting's row
            // changes as newer ones arrive.
            row->setObjectName(QStringLiteral("meetingRow%1").arg(index));
            row->setAccessibleName(QString::fromStdString(meeting.title));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            line->setSpacing(8);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(new ElidedLabel(QString::fromStdString(meeting.title), fontOf(subheadline, QFont::Medium),
                                             primaryColour));
            auto* subline = new QHBoxLayout;
            subline->setSpacing(4);
            auto* date = label(QString::fromStdString(meeting.date), caption2, secondaryColour);
            // The date keeps its full width; when space is short, the processing text beside it is
            // cut instead.
            date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            subline->addWidget(date);
            if (meeting.processing) {
                subline->addWidget(label(QStringLiteral("\u00b7"), caption2, secondaryColour));
                subline->addWidget(new ElidedLabel(QString::fromStdString(*meeting.processing), fontOf(caption2),
                                                   secondaryColour),
                                   1);
            } else {
                // Takes the place of the processing text, so the date stays at the left edge.
                subline->addStretch(1);
            }
            texts->addLayout(subline);
            // The texts take all the width the duration leaves, so a long title is cut while the
            // duration stays whole.
            line->addLayout(texts, 1);
            auto* duration = label(QString::fromStdString(meeting.duration), caption, secondaryColour);
            duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(duration);
            rows->addWidget(row);
        }
        return list;
    };

    switch (family_) {
    case RecorderWidgetFamily::small:
        column->setSpacing(8);
        column->addLayout(makeHeader());
        column->addWidget(makeStatus(subheadline));
        column->addStretch(1);
        // The window leaves 170 − 28 = 142 pixels; two buttons 6 apart get 68 each where their
        // texts allow it.
        column->addLayout(makeControls(true));
        // The small family fills the window so that the controls sit at the
        // bottom.
        body->setMinimumHeight(height() - 2 * margin);
        break;
    case RecorderWidgetFamily::medium: {
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* brandAndStatus = new QVBoxLayout;
        brandAndStatus->setSpacing(2);
        brandAndStatus->addWidget(brandLabel());
        brandAndStatus->addWidget(makeStatus(caption));
        top->addLayout(brandAndStatus, 1);
        QHBoxLayout* controls = makeControls(false);
        // Natural widths: the trailing stretch goes, and taking an item out
        // of a layout hands it back to us.
        delete controls->takeAt(controls->count() - 1);
        top->addLayout(controls);
        if (content.showsOpenAppLink()) {
            auto* link = openAppLink();
            connect(link, &QToolButton::clicked, this, [this, browse] { emit linkActivated(browse); });
            top->addWidget(link);
        }
        column->addLayout(top);
        column->addWidget(divider());
        // No fitting takes place for this family: the count is the content's row limit as it
        // stands.
        column->addWidget(makeMeetings(rowCount));
        break;
    }
    case RecorderWidgetFamily::large: {
        column->setSpacing(8);
        column->addLayout(makeHeader());
        column->addWidget(makeStatus(subheadline));
        column->addLayout(makeControls(false));
        column->addWidget(divider());
        column->addWidget(label(QStringLiteral("Recent meetings"), caption, secondaryColour, QFont::DemiBold));
        // The count may be below the row limit here, when setContent is trying again after a body
        // that was too tall.
        column->addWidget(makeMeetings(rowCount));
        break;
    }
    }
    return body;
}

void RecorderWidgetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Colours the four corners that the rounded shape leaves uncovered.
    painter.fillRect(rect(), QColor(208, 210, 216));
    QPainterPath shape;
    // Half a pixel inwards puts the one-pixel border on pixel centres, so antialiasing does not
    // smear it over two: 364 wide runs from 0.5 to 363.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, backgroundColour);
    painter.setPen(borderColour);
    painter.drawPath(shape);
}

void RecorderWidgetView::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that the release of a click on the background (or on a
    // text) comes back to this view.
    event->accept();
    // Pressing another button while the left one is held forgets the point, and so cancels both
    // the click and the drag.
    pressedAt_ = event->button() == Qt::LeftButton ? std::optional<QPoint>(event->position().toPoint())
                                                   : std::nullopt;
}

// The distance is the sum of both axes: with a drag distance of 10, moving 6 right and 4 down
// starts the drag. A press that began on a meeting row left no point here, so rows do not move the
// window.
void RecorderWidgetView::mouseMoveEvent(QMouseEvent* event) {
    // The window has no frame: dragging its background moves it instead.
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    // Forgotten before the window system takes over, so later moves do not start a second drag and
    // the release does not count as a click.
    pressedAt_.reset();
    // There is no window handle while the view has no native window of its own, for example inside
    // another widget.
    if (windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
    }
}

void RecorderWidgetView::mouseReleaseEvent(QMouseEvent* event) {
    // A click outside every link and button opens the archive; the end of
    // a drag does not.
    const bool clicked = pressedAt_.has_value() && event->button() == Qt::LeftButton;
    // Any release uses up the press, and does so before the signal goes out, so a handler finds
    // none pending.
    pressedAt_.reset();
    if (clicked) {
        emit linkActivated(QString::fromStdString(MirvakDeepLink::browse().string()));
    }
}

} // namespace mirvak
