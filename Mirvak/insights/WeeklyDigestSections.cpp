/*
 * Turns one finished digest into Qt widgets: a card for each part of the page, holding a column of
 * clickable rows with thin dividers between them. A card function makes the DigestCard, fills a
 * row list from the digest and adds that list to the card's content. A row function stacks its
 * text lines in a plain widget and wraps it in a DigestRowButton with a symbol, a help text and a
 * click handler. Wording, symbols and divider choices come from WeeklyDigestRules, dates from the
 * shared DateTexts. Handlers capture copies, so rows work after the builder is gone.
 */
#include "Mirvak/insights/WeeklyDigestSections.h"

#include "Mirvak/insights/DigestCard.h"
#include "Mirvak/insights/DigestRowButton.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/analytics/MeetingDigestFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

using Rules = WeeklyDigestRules;

// Makes a label of at most `lines` lines as a child of `parent`; a layout it is added to later
// only places it.
LineLimitedLabel* line(const std::string& text, int lines, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new LineLimitedLabel(lines, parent);
    label->setFont(font);
    setTextColor(label, colour);
    label->setText(qt(text));
    return label;
}

// The rows of a list reach 8 px past the card's inset, so that their hover
// wash lines up with the card's title.
QVBoxLayout* rowList() {
    // The list starts without a parent layout or widget, and each card function hands it over with
    // addLayout once it is filled. Until then it cannot give its rows a parent, which is why rows
    // and dividers are created with the card as theirs.
    auto* rows = new QVBoxLayout();
    rows->setSpacing(0);
    rows->setContentsMargins(-8, 0, -8, 0);
    return rows;
}

} // namespace

// The digest and the date texts are kept by reference and must outlive the builder; the theme is a
// copy and the actions are moved in.
WeeklyDigestSections::WeeklyDigestSections(const MeetingDigest& digest, const Theme& theme,
                                           const WeeklyDigestRules::DateTexts& dates, Actions actions)
    : digest_(digest), theme_(theme), dates_(dates), actions_(std::move(actions)) {}

DigestCard* WeeklyDigestSections::emptyWeekCard(const std::string& rangeText, QWidget* parent) const {
    auto* card = new DigestCard("No meetings this week", std::nullopt, theme_, parent);
    card->setObjectName("digestEmptyWeek");
    auto* text = new QLabel(qt(Rules::emptyWeekText(digest_, rangeText)), card);
    text->setObjectName("digestEmptyWeekText");
    // Plain text keeps QLabel from guessing at rich text and reading characters of the sentence as
    // markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    setTextColor(text, DashboardColors::secondary(theme_));
    card->content()->addWidget(text);
    return card;
}

QWidget* WeeklyDigestSections::divider(QWidget* parent) const {
    auto* holder = new QWidget(parent);
    holder->setObjectName("digestDivider");
    holder->setFixedHeight(1);
    auto* row = new QHBoxLayout(holder);
    // The left margin of 44 px indents the rule, so it starts inside the row's leading edge but
    // runs to its right end.
    row->setContentsMargins(44, 0, 0, 0);
    auto* rule = new QFrame(holder);
    rule->setFixedHeight(1);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, DashboardColors::separator(theme_));
    rule->setPalette(palette);
    // The frame has no shape of its own to draw; filling its 1 px height with the palette's Window
    // colour is what makes the line visible.
    rule->setAutoFillBackground(true);
    row->addWidget(rule);
    return holder;
}

DigestCard* WeeklyDigestSections::meetingsCard(QWidget* parent) const {
    auto* card = new DigestCard("Meetings", Rules::meetingsSubtitle(digest_), theme_, parent);
    card->setObjectName("digestMeetings");
    QVBoxLayout* rows = rowList();
    // This card is also built for an empty list, where back() would be undefined behaviour; the
    // empty string is then never compared, as the loop does not run.
    const std::string lastID = digest_.meetings.empty() ? std::string() : digest_.meetings.back().meetingID;
    for (const MeetingDigest::Row& row : digest_.meetings) {
        rows->addWidget(meetingRow(row, card));
        // Identities are compared, not positions: meetings a, b, c have the last identity c, so
        // dividers follow a and b and the list ends without one.
        if (Rules::showsDivider(row.meetingID, lastID)) {
            rows->addWidget(divider(card));
        }
    }
    card->content()->addLayout(rows);
    return card;
}

QWidget* WeeklyDigestSections::meetingRow(const MeetingDigest::Row& row, QWidget* parent) const {
    // The text block has no parent while it is being filled; it is handed to the row button at the
    // end.
    auto* label = new QWidget();
    auto* lines = new QVBoxLayout(label);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    const QFont body = label->font();
    // The stretch of 1 gives the title the free width while the duration keeps its own size, so a
    // long title is cut short before the duration is.
    first->addWidget(line(row.title, 1, body, DashboardColors::text(theme_), label), 1, Qt::AlignTop);
    auto* duration = new QLabel(qt(MeetingDigestFormat::duration(row.duration)), label);
    duration->setObjectName("digestRowDuration");
    setTextColor(duration, DashboardColors::secondary(theme_));
    first->addWidget(duration, 0, Qt::AlignTop);
    lines->addLayout(first);
    const std::string caption =
        Rules::meetingCaption(row, dates_.startDate(row.startedAt), dates_.startTime(row.startedAt));
    lines->addWidget(line(caption, 1, textFont(body, TextStyle::caption), DashboardColors::secondary(theme_), label));
    // Without an excerpt no label is added, so the row is one block shorter instead of keeping a
    // blank line.
    if (const auto excerpt = Rules::excerptText(row)) {
        auto* text = line(*excerpt, 2, textFont(body, TextStyle::callout), DashboardColors::secondary(theme_), label);
        text->setObjectName("digestRowExcerpt");
        lines->addWidget(text);
    }
    // A local copy lets the handler capture the action itself instead of `this`; the builder may
    // be destroyed long before the row is clicked.
    const auto open = actions_.openMeeting;
    return new DigestRowButton(
        Rules::meetingSymbol(row.provider), Rules::openHelp(row.title),
        [open, id = row.meetingID] {
            // Calling an empty std::function throws, so a row without an action ignores the click.
            if (open) {
                open(id);
            }
        },
        label, theme_, parent);
}

DigestCard* WeeklyDigestSections::highlightsCard(QWidget* parent) const {
    // Null tells the caller to leave the card out, and it also makes back() below valid.
    if (digest_.highlights.empty()) {
        return nullptr;
    }
    auto* card = new DigestCard("Highlights", std::string("Marked moments with titles or notes"), theme_, parent);
    card->setObjectName("digestHighlights");
    QVBoxLayout* rows = rowList();
    const std::string lastID = digest_.highlights.back().id();
    for (const MeetingDigest::Highlight& highlight : digest_.highlights) {
        rows->addWidget(highlightRow(highlight, card));
        if (Rules::showsDivider(highlight.id(), lastID)) {
            rows->addWidget(divider(card));
        }
    }
    card->content()->addLayout(rows);
    // The count line belongs to the card and not to the row list, so it stays in line with the
    // card's inset and is set off by 14 px.
    if (const auto omitted = Rules::omittedHighlightsText(digest_.omittedHighlightCount)) {
        card->content()->addSpacing(14);
        auto* text = line(*omitted, 1, textFont(card->font(), TextStyle::caption), DashboardColors::secondary(theme_),
                          card);
        text->setObjectName("digestOmittedHighlights");
        card->content()->addWidget(text);
    }
    return card;
}

QWidget* WeeklyDigestSections::highlightRow(const MeetingDigest::Highlight& highlight, QWidget* parent) const {
    auto* label = new QWidget();
    auto* lines = new QVBoxLayout(label);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    const QFont body = label->font();
    QFont medium = body;
    medium.setWeight(QFont::Medium);
    lines->addWidget(line(highlight.title, 1, medium, DashboardColors::text(theme_), label));
    if (const auto note = Rules::highlightNote(highlight)) {
        auto* text = line(*note, 2, textFont(body, TextStyle::callout), DashboardColors::secondary(theme_), label);
        text->setObjectName("digestHighlightNote");
        lines->addWidget(text);
    }
    lines->addWidget(line(Rules::highlightCaption(highlight, dates_.startDate(highlight.meetingStartedAt)), 1,
                          textFont(body, TextStyle::caption), DashboardColors::secondary(theme_), label));
    // The action takes the whole highlight, not just an identity, so the handler stores a copy
    // that does not depend on the digest's list.
    const auto open = actions_.openHighlight;
    return new DigestRowButton(
        "bookmark.fill", Rules::highlightHelp(highlight),
        [open, highlight] {
            if (open) {
                open(highlight);
            }
        },
        label, theme_, parent);
}

DigestCard* WeeklyDigestSections::missingCard(QWidget* parent) const {
    // Returning here leaves the card out when nothing is missing and keeps back() off an empty
    // list.
    if (digest_.missing.empty()) {
        return nullptr;
    }
    auto* card = new DigestCard("Missing transcripts or summaries",
                                std::string("Open a meeting to transcribe or summarize it"), theme_, parent);
    card->setObjectName("digestMissing");
    QVBoxLayout* rows = rowList();
    const std::string lastID = digest_.missing.back().meetingID;
    for (const MeetingDigest::Missing& missing : digest_.missing) {
        rows->addWidget(missingRow(missing, card));
        if (Rules::showsDivider(missing.meetingID, lastID)) {
            rows->addWidget(divider(card));
        }
    }
    card->content()->addLayout(rows);
    return card;
}

QWidget* WeeklyDigestSections::missingRow(const MeetingDigest::Missing& missing, QWidget* parent) const {
    auto* label = new QWidget();
    auto* lines = new QVBoxLayout(label);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    const QFont body = label->font();
    lines->addWidget(line(missing.title, 1, body, DashboardColors::text(theme_), label));
    lines->addWidget(line(Rules::missingCaption(missing, dates_.startDate(missing.startedAt)), 1,
                          textFont(body, TextStyle::caption), DashboardColors::secondary(theme_), label));
    // These rows use the same action as the meeting rows, so a click opens the meeting itself.
    const auto open = actions_.openMeeting;
    return new DigestRowButton(
        Rules::missingSymbol(missing), Rules::openHelp(missing.title),
        [open, id = missing.meetingID] {
            if (open) {
                open(id);
            }
        },
        label, theme_, parent);
}

// Problems get no card, only a bare column of caption-sized lines that wrap and can be selected,
// so a message can be copied. Null means there is nothing to add.
QWidget* WeeklyDigestSections::problemLines(QWidget* parent) const {
    if (digest_.problems.empty()) {
        return nullptr;
    }
    auto* holder = new QWidget(parent);
    holder->setObjectName("digestProblems");
    auto* lines = new QVBoxLayout(holder);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    for (const std::string& problem : digest_.problems) {
        auto* label = new ProblemLabel(qt(problem), "exclamationmark.triangle.fill", holder);
        label->setTextFont(textFont(holder->font(), TextStyle::caption));
        label->setSelectable(true);
        label->setWrapping(true);
        lines->addWidget(label);
    }
    return holder;
}

} // namespace mirvak
