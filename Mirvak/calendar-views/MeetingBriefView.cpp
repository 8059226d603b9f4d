/*
 * Lays a meeting brief out as one sheet: an optional header, the attendees' cards, earlier
 * meetings, the enhancement section and a footer. build() makes it all at once, except that
 * attendees beyond a first stretch of height get placeholders. After a paint, a zero-delay timer
 * swaps these for cards in short steps, and a placeholder that is painted has its card made ahead
 * of the others. Cards made at either time draw on the same CardParts, which lives until the next
 * build. A new clock rebuilds the sheet, while the minute timer only rewrites the relative time.
 */
#include "Mirvak/calendar-views/MeetingBriefView.h"

#include "Mirvak/calendar-views/MeetingBriefEnhancementSection.h"
#include "Mirvak/calendar-views/MeetingBriefViewRules.h"
#include "Mirvak/ui/SelectOnPress.h"
#include "Mirvak/ui/SkeletonDateFormatter.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace mirvak {

namespace {

constexpr int sectionSpacing = 18;
constexpr int listSpacing = 10;
constexpr int cardSpacing = 6;
constexpr int cardPadding = 10;
constexpr qreal cardRadius = 8;
constexpr int symbolSide = 16;
constexpr int minuteMilliseconds = 60'000;
// Cards made before the first paint: enough to fill a tall screen.
constexpr int firstCardsHeight = 1'600;
// The time one idle step spends making cards (each about a millisecond),
// before the step's one layout.
constexpr qint64 stepMilliseconds = 10;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A wrapping label that remembers its heights for the widths it was asked
// about: the nested layouts of a brief ask each label about the same few
// widths many times, and each answer shapes the text anew. The sheet sets
// its texts once, when it is built.
class WrappingLabel : public QLabel {
public:
    WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

    int heightForWidth(int width) const override {
        if (!wordWrap()) {
            return QLabel::heightForWidth(width);
        }
        // At most four entries, so a plain scan does. The answers hold only while the text stays
        // the same, because a new text does not clear them: a label that wraps must not be given
        // another text later.
        for (const auto& [known, height] : heights_) {
            if (known == width) {
                return height;
            }
        }
        const int height = QLabel::heightForWidth(width);
        if (heights_.size() == maximumWidths) {
            // Drops the width that was added first, not the one least used. With 100, 200, 300 and
            // 400 known, asking for 500 forgets 100.
            heights_.erase(heights_.begin());
        }
        heights_.emplace_back(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent* event) override {
        // Another font or style changes the height at every width.
        heights_.clear();
        QLabel::changeEvent(event);
    }

private:
    static constexpr std::size_t maximumWidths = 4;
    // Mutable because heightForWidth() is const and still has to remember its answers.
    mutable std::vector<std::pair<int, int>> heights_;
};

QLabel* textLabel(const std::string& text, TextStyle style, QWidget* parent,
                  ColorRole role = ColorRole::primaryText) {
    auto* label = new WrappingLabel(qs(text), parent);
    label->setWordWrap(true);
    setTextStyle(label, style);
    // The primary role sets no colour, so such a label keeps the one it has from its palette.
    if (role != ColorRole::primaryText) {
        setTextColor(label, role);
    }
    return label;
}

// A text that keeps to one line: no word wrap, so its size needs no
// height-for-width layout.
QLabel* lineLabel(const std::string& text, TextStyle style, QWidget* parent,
                  ColorRole role = ColorRole::primaryText) {
    QLabel* label = textLabel(text, style, parent, role);
    label->setWordWrap(false);
    return label;
}

// The labels stay plain until the user reaches for one: a large brief has
// hundreds of lines.
QLabel* selectable(QLabel* label) {
    SelectOnPress::install(label);
    return label;
}

// A flat button in the accent colour that reads like a link.
QPushButton* linkButton(const std::string& text, TextStyle style, QWidget* parent) {
    // Buttons read an ampersand as the mark of a shortcut key. Meeting titles can contain one, so
    // the text goes through literalMnemonicText() first.
    auto* button = new QPushButton(literalMnemonicText(text), parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    setTextStyle(button, style);
    setButtonTextColor(button, ColorRole::accent);
    return button;
}

QWidget* sectionLabel(const char* title, std::string_view symbol, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    SymbolIcon::show(icon, SymbolIcon::icon(symbol), symbolSide);
    layout->addWidget(icon);
    layout->addWidget(textLabel(title, TextStyle::headline, row));
    layout->addStretch(1);
    return row;
}

// An attendee's card: a rounded rectangle in the secondary background.
class AttendeeCard : public QWidget {
public:
    explicit AttendeeCard(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::AlternateBase));
        painter.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    }
};

// Holds an attendee's place, at about the card's height, until the card is
// made; screen readers find the attendee's name on it. Painted, it asks for
// its card first.
class CardPlaceholder : public AttendeeCard {
public:
    CardPlaceholder(int height, std::function<void()> wanted, QWidget* parent)
        : AttendeeCard(parent), wanted_(std::move(wanted)) {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        AttendeeCard::paintEvent(event);
        if (wanted_) {
            // The callback is emptied before it is called, so further paints of the same
            // placeholder do not ask again. It only queues the index: making the card deletes this
            // widget, which must not happen inside its own paint event.
            std::exchange(wanted_, nullptr)();
        }
    }

private:
    std::function<void()> wanted_;
};

} // namespace

// What the cards share while they are made: the formatters, the texts
// attendees have in common and the heights a placeholder is estimated from.
struct MeetingBriefView::CardParts {
    CardParts(const ZonedCalendar& zoned, Date at, bool opening)
        : calendar(zoned), dates(zoned.localeName(), zoned.timeZoneID()), now(at), opens(opening) {}

    // Attendees share their earlier meetings, so each day's text and each
    // met line is made once.
    const std::string& dayText(Date date) {
        // The key is the exact time, not the day, so two starts on one day are formatted
        // separately and give the same text. References handed out stay valid because a map does
        // not move its entries.
        auto [found, added] = dayTexts.try_emplace(date.secondsSince1970);
        if (added) {
            found->second = dates.format(MeetingBriefViewRules::daySkeleton, date);
        }
        return found->second;
    }

    const std::string& metLine(const MeetingBriefAttendee& person) {
        const std::optional<Date> last = person.lastMet();
        // The key must hold everything about the person that the line depends on; a field left out
        // would give one attendee another's text. Two people with 3 meetings, the same last date
        // and the same tentative state share one line. -1.0 takes the place of a date for someone
        // without a last meeting.
        auto [found, added] = metLines.try_emplace(std::make_tuple(static_cast<std::int64_t>(person.meetingCount),
                                                                   last ? last->secondsSince1970 : -1.0,
                                                                   person.isTentative()));
        if (added) {
            found->second = MeetingBriefViewRules::metLine(person, now, calendar);
        }
        return found->second;
    }

    // The card's height with its lines unwrapped.
    int estimatedHeight(const MeetingBriefAttendee& person) const {
        // This sum follows the lines makeCard() lays out. A line added there needs its height here
        // too, or the sheet shifts more when placeholders turn into cards.
        const auto appearances =
            static_cast<int>(std::min(person.appearances.size(), MeetingBriefViewRules::shownAppearances));
        const auto items = static_cast<int>(person.openItems.size());
        // With links the lines are buttons, whose height includes the style's own padding; without
        // them they are caption labels.
        const int linkLine = opens ? buttonHeight : captionHeight;
        // With heights of 20 for the name, 18 for callout, 16 for caption and 24 for a button, a
        // linked card starts at 20 + 20 + 6 + 18 = 64. Two appearances add 2 * (6 + 24) = 60 and
        // one open item adds 6 + 18 + 1 + 24 = 49, so the estimate is 173.
        int height = 2 * cardPadding + nameHeight + cardSpacing + calloutHeight;
        height += appearances * (cardSpacing + linkLine);
        // The 1 is the spacing between an item's text and the line below it. That line mixes
        // caption labels with a possible link, so the taller of the two counts.
        height += items * (cardSpacing + calloutHeight + 1 + std::max(linkLine, captionHeight));
        if (MeetingBriefViewRules::moreItemsLine(person)) {
            height += cardSpacing + captionHeight;
        }
        return height;
    }

    ZonedCalendar calendar;
    SkeletonDateFormatter dates;
    // Taken once per build, so cards made in later steps count from the same moment as the first
    // ones.
    Date now;
    bool opens = false;
    std::map<double, std::string> dayTexts;
    std::map<std::tuple<std::int64_t, double, bool>, std::string> metLines;
    // The symbol and the heights below are not set by the constructor. build() fills them in
    // before it estimates or makes the first card.
    QPixmap itemSymbol;
    int nameHeight = 0;
    int calloutHeight = 0;
    int captionHeight = 0;
    int buttonHeight = 0;
};

MeetingBriefView::MeetingBriefView(MeetingBrief brief, MeetingBriefModel* model, OpenMeeting openMeeting,
                                   bool showsHeader, QWidget* parent)
    : QWidget(parent), brief_(std::move(brief)), model_(model), openMeeting_(std::move(openMeeting)),
      showsHeader_(showsHeader), now_([] { return Date::now(); }) {
    filler_ = new QTimer(this);
    // Each step is started separately: by a paint, by a placeholder that wants its card, or by
    // makeNextCards() while placeholders remain. With no delay, a step runs once the event loop is
    // free.
    filler_->setSingleShot(true);
    filler_->setInterval(0);
    connect(filler_, &QTimer::timeout, this, &MeetingBriefView::makeNextCards);
    build();
    auto* timer = new QTimer(this);
    timer->setInterval(minuteMilliseconds);
    connect(timer, &QTimer::timeout, this, &MeetingBriefView::updateRelative);
    timer->start();
}

// Defined here because parts_ owns a CardParts, and that type is complete only in this file.
MeetingBriefView::~MeetingBriefView() = default;

void MeetingBriefView::setClock(std::function<Date()> now) {
    now_ = std::move(now);
    // Stopped before the placeholders are cleared, since makeNextCards() takes the first one
    // without checking that there is any.
    filler_->stop();
    // Only widgets are searched for, so the two timers, also children of this object, survive the
    // rebuild.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // A widget accepts a new layout only when it has none, so the old one must go before build().
    // Its nested layouts go with it, which is why people_ is reset below.
    delete layout();
    relative_ = nullptr;
    people_ = nullptr;
    placeholders_.clear();
    wanted_.clear();
    build();
}

void MeetingBriefView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The rest of the cards follow the first paint, a few at a time.
    if (!placeholders_.empty() && !filler_->isActive()) {
        filler_->start();
    }
}

void MeetingBriefView::wantCard(std::size_t index) {
    // An index may be stale by the time its turn comes, because a step also makes cards in
    // attendee order; makeNextCards() skips such entries.
    wanted_.push_back(index);
    if (!filler_->isActive()) {
        filler_->start();
    }
}

void MeetingBriefView::makeNextCards() {
    // Each card shown into an active layout would lay the whole sheet out
    // again; with the layout off, the step's cards cost one layout, the
    // one the sheet's pending layout request makes after the step.
    QLayout* sheet = layout();
    sheet->setEnabled(false);
    QElapsedTimer clock;
    clock.start();
    // The body runs before the clock is checked, so each step makes at least one card however slow
    // it is, and the placeholders do run out.
    do {
        // There is a placeholder whenever the timer fires: it is started only while some remain,
        // and they are removed only in these steps or after the timer was stopped. The lowest
        // index is the default; with 8 to 40 open and 30 wanted, the order is 30, 8, 9 and so on.
        std::size_t index = placeholders_.begin()->first;
        while (!wanted_.empty()) {
            const std::size_t first = wanted_.front();
            wanted_.erase(wanted_.begin());
            // A wanted index whose card was made in the meantime is dropped and the next one
            // tried. If none is left, the default stands.
            if (placeholders_.contains(first)) {
                index = first;
                break;
            }
        }
        placeCard(index);
    } while (!placeholders_.empty() && clock.elapsed() < stepMilliseconds);
    sheet->setEnabled(true);
    // Drops the sizes worked out with the placeholders in place, so the next layout measures the
    // new cards.
    sheet->invalidate();
    if (!placeholders_.empty()) {
        filler_->start();
    }
}

void MeetingBriefView::placeCard(std::size_t index) {
    const auto found = placeholders_.find(index);
    if (found == placeholders_.end()) {
        return;
    }
    QWidget* placeholder = found->second;
    placeholders_.erase(found);
    // Placeholders are keyed by the attendee's position in the brief, so the index finds the
    // person directly.
    QWidget* card = makeCard(brief_.attendees[index]);
    // The card takes the placeholder's position, which keeps the attendees in order.
    // replaceWidget() hands back the old layout item but leaves the widget itself alone, so the
    // two are deleted separately.
    delete people_->replaceWidget(placeholder, card);
    delete placeholder;
    // A child made after its parent was shown stays hidden until it is shown itself.
    card->show();
}

void MeetingBriefView::updateRelative() {
    if (relative_) {
        // The label exists only with a header. It does not wrap, so the heights a wrapping label
        // remembers do not come into play and its text may change.
        relative_->setText(qs(MeetingBriefViewRules::relativePast(brief_.start, now_(), ZonedCalendar::current())));
    }
}

QWidget* MeetingBriefView::makeCard(const MeetingBriefAttendee& person) {
    auto* card = new AttendeeCard(this);
    card->setObjectName("brief-attendee");
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    stack->setSpacing(cardSpacing);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(cardSpacing);
    auto* name = selectable(textLabel(person.name, TextStyle::body, card));
    setTextStyle(name, TextStyle::body, QFont::Medium);
    name->setWordWrap(false);
    nameLine->addWidget(name);
    if (person.isOrganizer) {
        auto* badge = textLabel(MeetingBriefViewRules::organizerBadge, TextStyle::caption2, card);
        badge->setWordWrap(false);
        badge->setObjectName("brief-organizer");
        nameLine->addWidget(badge);
    }
    nameLine->addStretch(1);
    if (const std::string caption = MeetingBriefViewRules::caption(person); !caption.empty()) {
        auto* label = textLabel(caption, TextStyle::caption, card, ColorRole::secondaryText);
        label->setWordWrap(false);
        nameLine->addWidget(label);
    }
    stack->addLayout(nameLine);
    // This line may wrap, so a narrow card can come out taller than its estimate. Someone without
    // earlier meetings gets the quieter colour.
    stack->addWidget(textLabel(parts_->metLine(person), TextStyle::callout, card,
                               person.meetingCount > 0 ? ColorRole::primaryText : ColorRole::secondaryText));
    std::size_t shown = 0;
    for (const MeetingBriefAppearance& appearance : person.appearances) {
        // Compares the count before raising it. With a limit of 2, the first two appearances
        // compare 0 and 1 and are shown, and the third compares 2 and ends the loop.
        if (shown++ == MeetingBriefViewRules::shownAppearances) {
            break;
        }
        const std::string text =
            appearance.title + "  " + parts_->dayText(appearance.startedAt);
        if (parts_->opens) {
            auto* button = linkButton(text, TextStyle::caption, card);
            button->setObjectName("brief-appearance");
            const std::string id = appearance.meetingID;
            // Links are made only when the callback was set at the time of the build; calling an
            // empty function would throw. An appearance stands for the meeting as a whole, so no
            // source or offset goes along.
            connect(button, &QPushButton::clicked, this,
                    [this, id] { openMeeting_(id, std::nullopt, std::nullopt); });
            stack->addWidget(button, 0, Qt::AlignLeft);
        } else {
            auto* label = lineLabel(text, TextStyle::caption, card);
            label->setObjectName("brief-appearance");
            stack->addWidget(label);
        }
    }
    for (const MeetingBriefItem& item : person.openItems) {
        auto* itemLine = new QHBoxLayout;
        itemLine->setContentsMargins(2, 0, 0, 0);
        itemLine->setSpacing(cardSpacing);
        auto* dot = new QLabel(card);
        dot->setPixmap(parts_->itemSymbol);
        itemLine->addWidget(dot, 0, Qt::AlignTop);
        auto* itemStack = new QVBoxLayout;
        itemStack->setSpacing(1);
        itemStack->addWidget(selectable(textLabel(item.text, TextStyle::callout, card)));
        auto* meta = new QHBoxLayout;
        meta->setSpacing(4);
        // Together the parts read as relation, meeting title and due day with dots between them.
        // The last part brings its own dot, so none is left hanging without a due date.
        meta->addWidget(lineLabel(MeetingBriefViewRules::relationLabel(item) + " \u00b7", TextStyle::caption,
                                  card, ColorRole::secondaryText));
        if (parts_->opens) {
            auto* button = linkButton(item.meetingTitle, TextStyle::caption, card);
            button->setObjectName("brief-item-meeting");
            // The click needs the item's source and offset as well as its meeting, so the handler
            // keeps a copy of the item.
            const MeetingBriefItem copy = item;
            connect(button, &QPushButton::clicked, this,
                    [this, copy] { openMeeting_(copy.meetingID, copy.sourceID, copy.offset); });
            meta->addWidget(button);
        } else {
            meta->addWidget(lineLabel(item.meetingTitle, TextStyle::caption, card, ColorRole::secondaryText));
        }
        if (item.dueDate) {
            meta->addWidget(lineLabel("\u00b7 due " + parts_->dayText(*item.dueDate),
                                      TextStyle::caption, card, ColorRole::secondaryText));
        }
        meta->addStretch(1);
        itemStack->addLayout(meta);
        itemLine->addLayout(itemStack, 1);
        stack->addLayout(itemLine);
    }
    if (const auto more = MeetingBriefViewRules::moreItemsLine(person)) {
        stack->addWidget(lineLabel(*more, TextStyle::caption, card, ColorRole::secondaryText));
    }
    return card;
}

void MeetingBriefView::build() {
    const ZonedCalendar calendar = ZonedCalendar::current();
    const Date now = now_();
    const bool opens = static_cast<bool>(openMeeting_);
    // Replaces what an earlier build left. It is kept as a member rather than a local because
    // cards made by later timer steps read it too.
    parts_ = std::make_unique<CardParts>(calendar, now, opens);
    const SkeletonDateFormatter& dates = parts_->dates;
    parts_->itemSymbol = SymbolIcon::icon("circle").pixmap(symbolSide / 2, symbolSide / 2);
    parts_->nameHeight = QFontMetrics(textFont(font(), TextStyle::body, QFont::Medium)).height();
    parts_->calloutHeight = QFontMetrics(textFont(font(), TextStyle::callout)).height();
    parts_->captionHeight = QFontMetrics(textFont(font(), TextStyle::caption)).height();
    {
        // A button's height depends on the style, so a real one is measured instead of the font
        // alone. It has no parent, so the pointer frees it at the end of the block.
        const std::unique_ptr<QPushButton> sample(linkButton("Planning", TextStyle::caption, nullptr));
        parts_->buttonHeight = sample->sizeHint().height();
    }

    auto* sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(sectionSpacing);

    if (showsHeader_) {
        auto* header = new QWidget(this);
        header->setObjectName("brief-header");
        auto* stack = new QVBoxLayout(header);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        auto* title = selectable(textLabel(brief_.title, TextStyle::title2, header));
        setTextStyle(title, TextStyle::title2, QFont::DemiBold);
        stack->addWidget(title);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* when = textLabel(dates.format(MeetingBriefViewRules::headerSkeleton, brief_.start), TextStyle::callout,
                               header, ColorRole::secondaryText);
        when->setWordWrap(false);
        line->addWidget(when);
        line->addWidget(textLabel("\u00b7", TextStyle::callout, header, ColorRole::secondaryText));
        relative_ = lineLabel(MeetingBriefViewRules::relativePast(brief_.start, now, calendar), TextStyle::callout,
                              header, ColorRole::secondaryText);
        relative_->setWordWrap(false);
        line->addWidget(relative_);
        line->addStretch(1);
        if (brief_.joinURL) {
            line->addSpacing(12);
            auto* join = linkButton(MeetingBriefViewRules::joinTitle, TextStyle::callout, header);
            join->setObjectName("brief-join");
            const QUrl url(qs(*brief_.joinURL));
            connect(join, &QPushButton::clicked, join, [url] { QDesktopServices::openUrl(url); });
            line->addWidget(join);
        }
        stack->addLayout(line);
        sheet->addWidget(header);
    }

    // Who is on the call.
    people_ = new QVBoxLayout;
    // Kept in a member because placeCard() later swaps cards into this layout.
    people_->setSpacing(listSpacing);
    people_->addWidget(sectionLabel(MeetingBriefViewRules::attendeesTitle, "person.2", this));
    int madeHeight = 0;
    for (std::size_t index = 0; index < brief_.attendees.size(); ++index) {
        const MeetingBriefAttendee& person = brief_.attendees[index];
        const int height = parts_->estimatedHeight(person);
        // The height so far is tested before this card is added to it, so the card that crosses
        // the limit is still made. With cards of 200 and spacing 10, the eighth starts at 1470 and
        // is made, and the ninth starts at 1680 and becomes a placeholder. The sum only grows, so
        // every attendee after the first placeholder gets one too.
        if (madeHeight < firstCardsHeight) {
            people_->addWidget(makeCard(person));
        } else {
            auto* placeholder = new CardPlaceholder(
                height, [this, index] { wantCard(index); }, this);
            placeholder->setObjectName("brief-attendee-placeholder");
            placeholder->setAccessibleName(qs(person.name));
            people_->addWidget(placeholder);
            placeholders_.emplace(index, placeholder);
        }
        madeHeight += height + listSpacing;
    }
    sheet->addLayout(people_);

    // Earlier meetings.
    if (!brief_.recentMeetings.empty()) {
        auto* meetings = new QVBoxLayout;
        meetings->setSpacing(listSpacing);
        meetings->addWidget(sectionLabel(MeetingBriefViewRules::meetingsTitle, "clock.arrow.circlepath", this));
        for (const MeetingBriefMeeting& meeting : brief_.recentMeetings) {
            auto* row = new QVBoxLayout;
            row->setSpacing(4);
            auto* titleLine = new QHBoxLayout;
            if (opens) {
                auto* button = linkButton(meeting.title, TextStyle::body, this);
                button->setObjectName("brief-meeting-title");
                const std::string id = meeting.meetingID;
                connect(button, &QPushButton::clicked, this,
                        [this, id] { openMeeting_(id, std::nullopt, std::nullopt); });
                titleLine->addWidget(button);
            } else {
                auto* title = textLabel(meeting.title, TextStyle::body, this);
                setTextStyle(title, TextStyle::body, QFont::Medium);
                title->setObjectName("brief-meeting-title");
                titleLine->addWidget(title);
            }
            titleLine->addStretch(1);
            titleLine->addWidget(textLabel(dates.format(MeetingBriefViewRules::meetingDateSkeleton, meeting.startedAt),
                                           TextStyle::caption, this, ColorRole::secondaryText));
            row->addLayout(titleLine);
            auto* detail = textLabel(MeetingBriefViewRules::detailLine(MeetingBriefViewRules::names(brief_, meeting),
                                                                       meeting.sameSeries, calendar),
                                     TextStyle::caption, this, ColorRole::secondaryText);
            detail->setObjectName("brief-meeting-detail");
            row->addWidget(detail);
            // A meeting without points gets a line that says so, rather than a title with nothing
            // under it.
            if (meeting.points.empty()) {
                row->addWidget(
                    textLabel(MeetingBriefViewRules::noPointsLine(meeting), TextStyle::caption, this,
                              ColorRole::secondaryText));
            }
            for (const MeetingBriefPoint& point : meeting.points) {
                auto* pointLine = new QHBoxLayout;
                pointLine->setSpacing(cardSpacing);
                auto* symbol = new QLabel(this);
                symbol->setFixedWidth(14);
                SymbolIcon::show(symbol, SymbolIcon::icon(MeetingBriefViewRules::pointSymbol(point.kind)), 12);
                // The icon alone tells what kind of point this is, so screen readers need the kind
                // as a name.
                symbol->setAccessibleName(qs(std::string(MeetingBriefViewRules::pointLabel(point.kind))));
                pointLine->addWidget(symbol, 0, Qt::AlignTop);
                // Decided point by point, while the titles above follow `opens` alone. The rule
                // has to say no when `opens` is false, because the click calls openMeeting_
                // unchecked.
                if (MeetingBriefViewRules::pointOpens(point, opens)) {
                    auto* button = new QPushButton(literalMnemonicText(point.text), this);
                    button->setObjectName("brief-point");
                    button->setFlat(true);
                    // Push buttons centre their text by default; this lines it up with the points
                    // shown as labels.
                    button->setStyleSheet("text-align: left");
                    setTextStyle(button, TextStyle::callout);
                    const std::string id = meeting.meetingID;
                    const MeetingBriefPoint copy = point;
                    // The point carries only its source and offset, so the ID of the meeting
                    // around it is captured as well.
                    connect(button, &QPushButton::clicked, this,
                            [this, id, copy] { openMeeting_(id, copy.sourceID, copy.offset); });
                    pointLine->addWidget(button, 1);
                } else {
                    auto* text = selectable(textLabel(point.text, TextStyle::callout, this));
                    text->setObjectName("brief-point");
                    pointLine->addWidget(text, 1);
                }
                row->addLayout(pointLine);
            }
            meetings->addLayout(row);
        }
        if (const auto older = MeetingBriefViewRules::olderMeetingsLine(brief_)) {
            meetings->addWidget(textLabel(*older, TextStyle::caption, this, ColorRole::secondaryText));
        }
        sheet->addLayout(meetings);
    }

    auto* section = new MeetingBriefEnhancementSection(brief_, model_, this);
    section->setObjectName("brief-ai");
    sheet->addWidget(section);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(4);
    auto* provenance =
        textLabel(MeetingBriefViewRules::footerLine(brief_), TextStyle::caption, this, ColorRole::secondaryText);
    provenance->setObjectName("brief-footer");
    footer->addWidget(provenance);
    if (const auto problems = MeetingBriefViewRules::problemsLine(brief_)) {
        auto* line = textLabel(*problems, TextStyle::caption, this, ColorRole::secondaryText);
        line->setObjectName("brief-problems");
        // The line stays short and the tooltip carries the further text about the problems.
        line->setToolTip(qs(MeetingBriefViewRules::problemsTooltip(brief_)));
        footer->addWidget(line);
    }
    sheet->addLayout(footer);
    // Takes up spare height, so the sections stay together at the top of a tall window.
    sheet->addStretch(1);
}

} // namespace mirvak
