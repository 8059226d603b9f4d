/*
 * Builds the tracker page once, top to bottom, in the constructor: the report's figures are turned
 * into widgets there and no method changes them afterwards. Along the way it notes what it made
 * (tiles, links, word texts, row and badge counts), and the header's getters hand those out. The
 * two static text helpers supply the wording for the words card and the "Last mentioned" tile.
 * Order matters in the mentions part: the id sequence has to be complete before the first meeting
 * link copies it.
 */
#include "Mirvak/explore-views/ExploreTrackerDetail.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExploreBadge.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreFlowLayout.h"
#include "Mirvak/explore-views/ExploreGlossaryRules.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreStatRow.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore-views/ExploreTrackersRules.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A filled circle that spans the widget's fixed square; without a pen no outline is added around
// the fill.
class Dot : public QWidget {
public:
    Dot(QColor color, int size, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

// A row of a card: text, space, a secondary count.
QWidget* countRow(const QString& text, const QString& count, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(text, row));
    // The stretch takes the free width, so the count sits at the right edge whatever the length of
    // the text.
    layout->addStretch(1);
    auto* value = new QLabel(count, row);
    value->setForegroundRole(QPalette::PlaceholderText);
    // Digits of equal width keep the counts of neighbouring rows aligned.
    value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(value);
    return row;
}

} // namespace

// The singular is used for exactly 1, so 0 gives "0 lines" and 14 gives "14 lines".
std::string ExploreTrackerDetail::linesText(std::int64_t count, const std::string& locale) {
    return localizedWholeNumber(count, locale) + (count == 1 ? " line" : " lines");
}

// An empty date means there was no mention and gives "Never"; the relative wording is left to
// ExploreGlossaryRules, measured from `now`.
std::string ExploreTrackerDetail::lastMentionedText(const std::optional<Date>& date, Date now,
                                                    const std::string& locale) {
    return date ? ExploreGlossaryRules::relativeDate(*date, now, locale) : std::string("Never");
}

ExploreTrackerDetail::ExploreTrackerDetail(const Theme& theme, RecorderStore& store,
                                           const ExploreTrackerReport& report, Date now, std::function<void()> edit,
                                           QWidget* parent)
    : QWidget(parent) {
    const QColor tint = Theme::toQColor(ExploreTrackersRules::trackerColor(report.tracker.colorIndex, theme));
    // Used twice below, for the "New since last visit" tile and for the "New" badges, so both
    // measure from the same moment.
    const Date lastVisit = ExploreTrackersRules::lastVisit(report.tracker);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->addWidget(new Dot(tint, 12, this));
    auto* name = new QLabel(qt(report.tracker.name), this);
    name->setFont(textFont(font(), TextStyle::title, QFont::DemiBold));
    header->addWidget(name);
    header->addStretch(1);
    edit_ = new QPushButton(SymbolIcon::icon("pencil"), "Edit\u2026", this);
    // Calling an empty std::function throws, so a page made without an edit callback keeps a
    // button that does nothing.
    connect(edit_, &QPushButton::clicked, this, [edit = std::move(edit)] {
        if (edit) {
            edit();
        }
    });
    header->addWidget(edit_);
    column->addLayout(header);

    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Makes a tile and records it in tiles_. The calls below stand in a braced list, which C++
    // evaluates from left to right, so tiles_ has the order on screen: mentions, meetings, last
    // mentioned, new.
    const auto tile = [&](const std::string& title, const std::string& value) {
        auto* made = new ExploreStatTile(title, value, std::nullopt, std::nullopt, secondary, this);
        tiles_.push_back(made);
        return made;
    };
    column->addWidget(new ExploreStatRow(
        {tile("Mentions", localizedWholeNumber(report.mentionCount())),
         tile("Meetings", localizedWholeNumber(static_cast<std::int64_t>(report.meetings.size()))),
         tile("Last mentioned", lastMentionedText(report.lastMentioned(), now)),
         tile("New since last visit", localizedWholeNumber(report.newMeetings(lastVisit)))},
        this));

    auto* words = new QWidget(this);
    auto* wordsLayout = new QVBoxLayout(words);
    wordsLayout->setContentsMargins(0, 0, 0, 0);
    // The texts are stored first and the row is drawn from the stored pair, so wordRows() returns
    // what is on screen. A term with a count of zero still gets its row.
    for (const auto& term : report.byTerm) {
        wordRows_.emplace_back(qt(term.term), qt(linesText(term.count)));
        wordsLayout->addWidget(countRow(wordRows_.back().first, wordRows_.back().second, words));
    }
    column->addWidget(new ExploreCard("Words in this tracker", std::nullopt, words, this));

    // Without mentions the page ends after the words card, and sequence_, links_ and the row
    // counts stay empty or zero.
    showsMentions_ = report.mentionCount() > 0;
    if (showsMentions_) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(12);
        auto* speakers = new QWidget(this);
        auto* speakersLayout = new QVBoxLayout(speakers);
        speakersLayout->setContentsMargins(0, 0, 0, 0);
        const auto bySpeaker = report.bySpeaker();
        // Stops at the end of the list or at speakerLimit, whichever comes first: 3 speakers give
        // 3 rows, 9 give 5. The report's order decides who is shown.
        for (std::size_t i = 0; i < bySpeaker.size() && i < speakerLimit; ++i) {
            speakersLayout->addWidget(
                countRow(qt(bySpeaker[i].speaker), qt(localizedWholeNumber(bySpeaker[i].count)), speakers));
            ++speakerRows_;
        }
        pair->addWidget(new ExploreCard("Who says it", std::nullopt, speakers, this), 1, Qt::AlignTop);
        // With no related terms the card is left out, and the speakers card has the row to itself.
        if (!report.relatedTerms.empty()) {
            auto* related = new QWidget(this);
            auto* flow = new ExploreFlowLayout(6, related);
            for (const std::string& term : report.relatedTerms) {
                flow->addWidget(new ExploreBadge(qt(term), tint, related));
            }
            pair->addWidget(new ExploreCard("Comes up with", std::nullopt, related, this), 1, Qt::AlignTop);
        }
        column->addLayout(pair);

        // Takes in the meetings beyond meetingLimit too. With 40 meetings, 25 are listed below,
        // but previous/next from any of those links can walk through all 40 ids. It must run
        // before the links are made, because they copy sequence_ as it stands.
        for (const auto& hits : report.meetings) {
            sequence_.push_back(hits.meetingID);
        }
        auto* mentions = new QWidget(this);
        auto* mentionsLayout = new QVBoxLayout(mentions);
        mentionsLayout->setContentsMargins(0, 0, 0, 0);
        for (std::size_t i = 0; i < report.meetings.size() && i < meetingLimit; ++i) {
            const auto& hits = report.meetings[i];
            auto* linkRow = new QHBoxLayout;
            const std::string id = hits.meetingID;
            // The callback holds its own copies of the id and the sequence, so it does not depend
            // on `report` after the constructor returns. The store is held by reference and has to
            // outlive the link.
            auto* link = new ExploreMeetingLink(
                hits.title, hits.startedAt, std::to_string(hits.mentionCount()) + "\u00D7",
                [&store, id, sequence = sequence_] { store.openExploreMeeting(id, sequence); }, mentions);
            links_.push_back(link);
            linkRow->addWidget(link, 1);
            // Strictly later: a meeting that started exactly at the last visit gets no badge.
            // newBadges_ counts listed rows, so it cannot exceed meetingLimit, while the tile
            // takes its figure from the whole report.
            if (hits.startedAt > lastVisit) {
                linkRow->addWidget(new ExploreBadge("New", tint, mentions));
                ++newBadges_;
            }
            mentionsLayout->addLayout(linkRow);
            // Only the moments shown are made.
            for (std::size_t m = 0; m < hits.mentionCount() && m < momentLimit; ++m) {
                auto* moment = new ExploreMomentRow(theme, store, hits.mention(m), {std::nullopt, std::nullopt, false, 2},
                                                    mentions);
                // The left margin sets the moments in under the meeting they belong to.
                moment->setContentsMargins(18, 0, 0, 0);
                mentionsLayout->addWidget(moment);
                ++momentRows_;
            }
            auto* divider = new QFrame(mentions);
            divider->setFrameShape(QFrame::HLine);
            divider->setForegroundRole(QPalette::Mid);
            mentionsLayout->addWidget(divider);
        }
        column->addWidget(new ExploreCard("Mentions", "Newest meetings first", mentions, this));
    }
    // Takes up spare height, so the cards stay together at the top of a tall page.
    column->addStretch(1);
}

} // namespace mirvak
