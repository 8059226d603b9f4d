/*
 * Builds the whole Insights body once, in the constructor, from its own copy of one meeting's
 * statistics. Each build step makes one block, keeps pointers to the pieces that are exposed, and
 * returns the block for the constructor to stack. Wording, number formats, colours and segment
 * widths come from the rules class, so this code decides only structure, fonts and which optional
 * pieces appear. The data isn't read in again later: different statistics need a new widget. After
 * construction, the activity left is painting the talk-share bar, arranging the tiles for the
 * current width and passing a click on Play to the callback.
 */
#include "Mirvak/meeting/MeetingInsightsContent.h"

#include "Mirvak/meeting/CompactDurationText.h"
#include "Mirvak/meeting/FillerChips.h"
#include "Mirvak/meeting/MeetingInsightsContentRules.h"
#include "Mirvak/ui/ColorDot.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

using Rules = MeetingInsightsContentRules;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QFont caption(const QFont& base) {
    return textFont(base, TextStyle::caption);
}
QFont callout(const QFont& base) {
    return textFont(base, TextStyle::callout);
}
QFont subheadline(const QFont& base) {
    return textFont(base, TextStyle::subheadline, QFont::DemiBold);
}

// Makes the labels used throughout this section. The secondary look comes from a palette role, not
// a fixed colour, so it follows a change of palette.
QLabel* text(const QString& content, const QFont& font, bool secondary, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    // Participant names and transcript words can hold characters such as "<b>". Left to detect the
    // format itself, QLabel could take them for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

// The talk-share bar: 12 points high, one segment per speaker in its
// colour, a point apart, on the quaternary fill, rounded 4 points.
class TalkShareBar : public QWidget {
public:
    // The colours are worked out once, in the order of `Rules::speakers`. `segmentWidths` walks
    // the same list, so colour i belongs to width i; a filter or sort applied to just one of them
    // would give segments the wrong colours.
    TalkShareBar(const Theme& theme, const MeetingInsights& insights, QWidget* parent)
        : QWidget(parent), insights_(insights) {
        setObjectName("insightsTalkShareBar");
        setFixedHeight(12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (const auto& speaker : Rules::speakers(insights)) {
            colours_.push_back(Theme::toQColor(Rules::participantColor(theme, insights, speaker)));
        }
        // The bar is painted and holds no text, so its name and the list of shares are given to
        // assistive technologies here.
        setAccessibleName("Talk share");
        setAccessibleDescription(qt(Rules::talkShareValue(insights)));
    }

protected:
    // Widths are computed at each paint because they depend on the current width. At 400 points
    // with shares 0.75 and 0.25 they are 299 and 99: the first segment covers 0 to 299, the second
    // starts at 300 and ends at 399, and the background shows in the gaps.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        QPainterPath clip;
        clip.addRoundedRect(bounds, 4, 4);
        // The segments are plain rectangles. Clipping rounds just the outer ends of the bar and
        // leaves the edges between speakers straight.
        painter.setClipPath(clip);
        // A tenth of the text colour gives a faint track on light and dark palettes alike.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.10);
        painter.fillRect(bounds, fill);
        const std::vector<double> widths = Rules::segmentWidths(insights_, bounds.width());
        double x = 0;
        for (std::size_t i = 0; i < widths.size() && i < colours_.size(); ++i) {
            painter.fillRect(QRectF(x, 0, widths[i], bounds.height()), colours_[i]);
            // The extra point is the one `segmentWidths` takes off each segment; the two must
            // change together, or the segments drift away from their shares.
            x += widths[i] + 1;
        }
    }

private:
    MeetingInsights insights_;
    std::vector<QColor> colours_;
};

// Tiles in as many columns of at least `minimumColumn` points as fit, each
// column as wide as the space allows; rows as high as their highest tile.
class TileGridLayout : public QLayout {
public:
    static constexpr int minimumColumn = 220;
    static constexpr int columnSpacing = 16;
    static constexpr int rowSpacing = 14;

    explicit TileGridLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // A layout owns its items, and QLayout's destructor doesn't delete those of a subclass. The
    // loop ends because `takeAt(0)` returns null once the list is empty. The tiles themselves are
    // children of the parent widget and are not deleted here.
    ~TileGridLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }

    // n columns need n * 220 + (n - 1) * 16 points, which is the same as width + 16 >= n * 236. At
    // 455 points that gives 471 / 236 = 1 column, at 456 it gives 472 / 236 = 2. The lower bound
    // of 1 covers widths below 220 and keeps `arrange` from dividing by zero.
    static int columnsFor(int width) {
        return std::max(1, (width + columnSpacing) / (minimumColumn + columnSpacing));
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // return null and not assert.
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same code that places the tiles, so the height promised to the parent
    // layout matches the height used later.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // Prefers two columns: 2 * 220 + 16 = 456 points, with the height the tiles need at that
    // width.
    QSize sizeHint() const override {
        const int width = 2 * minimumColumn + columnSpacing;
        return {width, heightForWidth(width)};
    }
    // The height follows the width (heightForWidth); a minimum height taken
    // at one narrow column would hold every wider layout at that height.
    QSize minimumSize() const override { return {minimumColumn, 0}; }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Lays the tiles out row by row and returns the height used; items move only when `place` is
    // set. At width 500 there are 2 columns of (500 - 16) / 2 = 242 points, the second starting at
    // 258. Three tiles 60, 80 and 50 high make rows of 80 and 50, so the result is 80 + 14 + 50 =
    // 144.
    int arrange(const QRect& rect, bool place) const {
        const int columns = columnsFor(rect.width());
        const int column = std::max(1, (rect.width() - columnSpacing * (columns - 1)) / columns);
        int y = rect.top();
        for (qsizetype first = 0; first < items_.size(); first += columns) {
            int height = 0;
            // The last row may hold fewer tiles than there are columns, so the end is capped at
            // the number of items.
            for (qsizetype i = first; i < std::min(items_.size(), first + columns); ++i) {
                QLayoutItem* item = items_.at(i);
                // Wrapped text gets taller as the column narrows, so such a tile is measured at
                // the real column width; its size hint would assume another width.
                height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(column)
                                                                    : item->sizeHint().height());
            }
            if (place) {
                for (qsizetype i = first; i < std::min(items_.size(), first + columns); ++i) {
                    QLayoutItem* item = items_.at(i);
                    // Each tile keeps its own height. A shorter one stays at the top of its row
                    // and isn't stretched to the row's height, which would spread its contents.
                    const int itemHeight =
                        item->hasHeightForWidth() ? item->heightForWidth(column) : item->sizeHint().height();
                    const int x = rect.left() + static_cast<int>(i - first) * (column + columnSpacing);
                    item->setGeometry(QRect(x, y, column, itemHeight));
                }
            }
            y += height + rowSpacing;
        }
        // Each row added a spacing below itself, so the one after the last row is taken off again.
        // Subtracting the top makes the result independent of where the rectangle lies.
        return items_.isEmpty() ? 0 : y - rowSpacing - rect.top();
    }

    QList<QLayoutItem*> items_;
};

} // namespace

// The statistics are moved into the member, so the body and the build methods must read
// `insights_`, never the emptied parameter. The order of the calls below is the order on screen.
MeetingInsightsContent::MeetingInsightsContent(Theme theme, MeetingInsights insights, Play play, QWidget* parent)
    : QWidget(parent), theme_(theme), insights_(std::move(insights)), play_callback_(std::move(play)) {
    setObjectName("meetingInsightsContent");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    note_ = text(qt(Rules::note(insights_)), caption(font()), true, this);
    note_->setObjectName("insightsNote");
    note_->setWordWrap(true);
    stack->addWidget(note_);
    stack->addWidget(buildTalkShare());
    stack->addWidget(buildTable());
    stack->addWidget(buildTiles());
    // Without a microphone transcript there are no words of the user to count. The block is left
    // out entirely, and its pointers stay null, so that it can't claim that no filler words were
    // found.
    if (insights_.hasMicrophoneTranscript) {
        stack->addWidget(buildFillers());
    }
}

QWidget* MeetingInsightsContent::buildTalkShare() {
    auto* block = new QWidget(this);
    block->setObjectName("insightsTalkShare");
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(text("Talk share", subheadline(font()), false, block));
    bar_ = new TalkShareBar(theme_, insights_, block);
    column->addWidget(bar_);
    // No value means the share wasn't measured; the line is then missing and `youSpoke_` stays
    // null.
    if (const auto spoke = Rules::youSpoke(insights_)) {
        youSpoke_ = text(qt(*spoke), callout(font()), true, block);
        youSpoke_->setObjectName("insightsYouSpoke");
        column->addWidget(youSpoke_);
    }
    return block;
}

// Row 0 holds the headers and participants follow from row 1. All participants are listed, also
// those with no talk time, whom the bar leaves out.
QWidget* MeetingInsightsContent::buildTable() {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    table_ = new QWidget(holder);
    table_->setObjectName("insightsParticipants");
    auto* grid = new QGridLayout(table_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    const char* headers[] = {"Participant", "Talk time", "Share", "Pace"};
    for (int c = 0; c < 4; ++c) {
        auto* header = text(headers[c], caption(font()), true, table_);
        grid->addWidget(header, 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    int r = 1;
    for (const auto& participant : insights_.participants) {
        auto* who = new QWidget(table_);
        auto* whoRow = new QHBoxLayout(who);
        whoRow->setContentsMargins(0, 0, 0, 0);
        whoRow->setSpacing(6);
        // The same colour rule as in the bar, so a dot matches its speaker's segment.
        whoRow->addWidget(new ColorDot(Theme::toQColor(Rules::participantColor(theme_, insights_, participant)), who),
                          0, Qt::AlignVCenter);
        auto* name = text(qt(participant.name), callout(font()), false, who);
        whoRow->addWidget(name, 0, Qt::AlignVCenter);
        const QString time = qt(compactDurationText(participant.talkTime));
        const QString share = qt(Rules::percent(participant.talkShare));
        const QString pace = qt(Rules::pace(participant.wordsPerMinute));
        // The first cell carries the whole row as its accessible name, since a figure in a
        // separate label says nothing about whom it belongs to.
        who->setAccessibleName(qt(participant.name) + ", " + time + ", " + share + ", " + pace);
        grid->addWidget(who, r, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(text(time, callout(font()), false, table_), r, 1, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(text(share, callout(font()), false, table_), r, 2, Qt::AlignRight | Qt::AlignVCenter);
        auto* paceLabel = text(pace, callout(font()), false, table_);
        paceLabel->setToolTip(qt(Rules::paceHelp(participant.wordsPerMinute)));
        grid->addWidget(paceLabel, r, 3, Qt::AlignRight | Qt::AlignVCenter);
        ++r;
    }
    row->addWidget(table_);
    // Takes up the spare width, so the table keeps its natural width at the left and the figures
    // stay close to the names.
    row->addStretch(1);
    return holder;
}

// Puts a heading with an icon above `detail`. The object name built from the title is the key
// `tileDetail` looks for, so rewording a title also changes what callers must pass there.
QWidget* MeetingInsightsContent::tile(const char* title, const char* symbol, QWidget* detail, QWidget* parent) {
    auto* tile = new QWidget(parent);
    tile->setObjectName(QString("insightsTile:") + title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    tile->setSizePolicy(policy);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new QWidget(tile);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(6);
    const QFont headingFont = subheadline(font());
    auto* icon = new QLabel(heading);
    // The icon is as high as a line of the heading, so it grows with the font.
    const int side = QFontMetrics(headingFont).height();
    SymbolIcon::showTinted(icon, symbol, side, QPalette::WindowText);
    headingRow->addWidget(icon);
    headingRow->addWidget(text(title, headingFont, false, heading));
    headingRow->addStretch(1);
    column->addWidget(heading);
    // Adding `detail` to the column also makes it a child of the tile, though it was created with
    // the grid as parent. `tileDetail` relies on this when it searches inside one tile.
    column->addWidget(detail);
    return tile;
}

// Questions and interruptions always get a tile; the monologue and silence tiles appear only when
// there is something to show. `TileGridLayout` closes the gap a missing tile would leave.
QWidget* MeetingInsightsContent::buildTiles() {
    auto* grid = new QWidget(this);
    grid->setObjectName("insightsTiles");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    grid->setSizePolicy(policy);
    auto* layout = new TileGridLayout(grid);
    auto detailLabel = [this](const std::string& content, QWidget* parent) {
        QLabel* label = text(qt(content), callout(font()), false, parent);
        // The detail labels share this name; the enclosing tile tells them apart.
        label->setObjectName("insightsTileDetail");
        label->setWordWrap(true);
        return label;
    };
    if (insights_.longestMonologue) {
        const MeetingInsights::Monologue monologue = *insights_.longestMonologue;
        auto* detail = new QWidget(grid);
        auto* column = new QVBoxLayout(detail);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(detailLabel(Rules::monologueDetail(monologue), detail));
        play_ = new QPushButton(SymbolIcon::icon("play.fill"), "Play", detail);
        play_->setObjectName("insightsPlayMonologue");
        play_->setFont(textFont(font(), TextStyle::footnote));
        play_->setToolTip(qt(Rules::monologuePlayHelp(monologue)));
        play_->setAccessibleDescription(play_->toolTip());
        play_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The start is captured by value because `monologue` is gone by the time of a click.
        connect(play_, &QPushButton::clicked, this, [this, start = monologue.start] {
            // The callback may be empty, and calling an empty `std::function` throws.
            if (play_callback_) {
                play_callback_(start);
            }
        });
        column->addWidget(play_, 0, Qt::AlignLeft);
        layout->addWidget(tile("Longest monologue", "text.bubble", detail, grid));
    }
    layout->addWidget(tile("Questions", "questionmark.bubble", detailLabel(Rules::questions(insights_), grid), grid));
    layout->addWidget(
        tile("Interruptions", "arrow.left.arrow.right", detailLabel(Rules::interruptions(insights_), grid), grid));
    if (const auto silence = Rules::silence(insights_)) {
        layout->addWidget(tile("Silence", "speaker.slash", detailLabel(*silence, grid), grid));
    }
    return grid;
}

// Finds the tile by its title, then the label at any depth, since the monologue's label sits one
// container deeper than the others. Returns null for a tile that wasn't built, such as "Silence"
// when nothing was recorded.
QLabel* MeetingInsightsContent::tileDetail(const char* title) const {
    auto* tile = findChild<QWidget*>(QString("insightsTile:") + title);
    return tile ? tile->findChild<QLabel*>("insightsTileDetail") : nullptr;
}

// Sets either `noFillers_` or `chips_`, never both. The rate beside the heading is optional on its
// own terms.
QWidget* MeetingInsightsContent::buildFillers() {
    fillerBlock_ = new QWidget(this);
    fillerBlock_->setObjectName("insightsFillers");
    auto* column = new QVBoxLayout(fillerBlock_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    // The heading and the rate use different text styles; aligning baselines makes them read as
    // one line.
    heading->addWidget(text("Your filler words", subheadline(font()), false, fillerBlock_), 0, Qt::AlignBaseline);
    if (const auto rate = Rules::fillerRate(insights_)) {
        fillerRate_ = text(qt(*rate), callout(font()), true, fillerBlock_);
        fillerRate_->setObjectName("insightsFillerRate");
        heading->addWidget(fillerRate_, 0, Qt::AlignBaseline);
    }
    heading->addStretch(1);
    column->addLayout(heading);
    if (insights_.yourFillers.empty()) {
        noFillers_ = text("No filler words detected.", callout(font()), true, fillerBlock_);
        column->addWidget(noFillers_);
    } else {
        // Takes the leading entries in the order the statistics give them. The minimum keeps the
        // end iterator inside a list shorter than `maximumChips`.
        std::vector<MeetingInsights::Filler> shown(
            insights_.yourFillers.begin(),
            insights_.yourFillers.begin() +
                std::min<std::ptrdiff_t>(Rules::maximumChips, static_cast<std::ptrdiff_t>(insights_.yourFillers.size())));
        chips_ = new FillerChips(std::move(shown), fillerBlock_);
        column->addWidget(chips_);
    }
    return fillerBlock_;
}

} // namespace mirvak
