/*
 * Lays out a moment's surrounding transcript as a header row followed by one widget per line, all
 * built once in the constructor. The lines are fetched from the corpus while the members are
 * initialised, and the same stored moment then serves the play button, the open button and the
 * choice of highlighted line. The view paints its surface through ExploreCard::paintSurface, and a
 * highlighted line paints its tint over that.
 */
#include "Mirvak/explore-views/ExploreContextView.h"

#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExplorePlayButton.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "MirvakCore/artifacts/TimelineClockText.h"
#include "MirvakCore/explore/ExploreCorpus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

namespace {

constexpr int cardPadding = 14;
constexpr double cardCorner = 10;
constexpr double lineCorner = 6;
constexpr int stampWidth = 52;

// One transcript line; the line holding the moment is drawn on the
// accent's tint.
class ContextLine : public QWidget {
public:
    // The tint is worked out here and kept as a colour, since the line does not hold on to the
    // theme.
    ContextLine(const Theme& theme, const ExploreUtterance& line, bool highlighted, QWidget* parent)
        : QWidget(parent), highlighted_(highlighted), tint_(Theme::toQColor(theme.accent(), theme.accentTintOpacity())) {
        setObjectName(highlighted ? "exploreContextLineHighlighted" : "exploreContextLine");
        // ContextLine is local to this source file, so the state is also published as a property,
        // which isHighlighted reads from a plain QWidget.
        setProperty("highlighted", highlighted);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(10);
        auto* stamp = new QLabel(QString::fromStdString(timelineClockText(line.start)), this);
        stamp->setFont(textFont(font(), TextStyle::caption));
        setTextColor(stamp, ColorRole::secondaryText);
        // One fixed width for every stamp makes the speakers and texts line up: they start at 8 +
        // 52 + 10 = 70 from the line's left edge.
        stamp->setFixedWidth(stampWidth);
        stamp->setAlignment(Qt::AlignRight | Qt::AlignTop);
        row->addWidget(stamp, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        // The stretch of 1 gives this column the width left over by the stamp, which is the width
        // the text wraps in.
        row->addLayout(column, 1);
        auto* speaker = new QLabel(QString::fromStdString(line.speaker), this);
        speaker->setTextFormat(Qt::PlainText);
        speaker->setFont(textFont(font(), TextStyle::caption, QFont::DemiBold));
        setTextColor(speaker, line.isMine ? ColorRole::accent : ColorRole::secondaryText);
        column->addWidget(speaker);
        auto* text = new QLabel(QString::fromStdString(line.text), this);
        text->setObjectName("exploreContextText");
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColor(text, highlighted ? ColorRole::primaryText : ColorRole::secondaryText);
        column->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A line without highlight paints nothing, so the card's surface shows through.
        if (!highlighted_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), lineCorner, lineCorner);
        painter.fillPath(shape, tint_);
    }

private:
    bool highlighted_;
    QColor tint_;
};

} // namespace

// lines_ is computed from moment_, not from the parameter, which has been moved from by then. This
// relies on moment_ being declared before lines_ in the class.
ExploreContextView::ExploreContextView(const Theme& theme, RecorderStore& store, const ExploreCorpus& corpus,
                                       ExploreMoment moment, std::int64_t radius, QWidget* parent)
    : QWidget(parent), moment_(std::move(moment)), lines_(corpus.context(moment_, radius)) {
    setObjectName("exploreContext");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    column->addLayout(header);
    auto* title = new QLabel("Context", this);
    title->setFont(textFont(font(), TextStyle::headline));
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    play_ = new ExplorePlayButton(store, moment_, false, this);
    header->addWidget(play_, 0, Qt::AlignVCenter);
    open_ = new QPushButton(SymbolIcon::icon("arrow.up.forward.app"), "Open in Meeting", this);
    open_->setObjectName("exploreContextOpen");
    open_->setFont(textFont(font(), TextStyle::callout));
    header->addWidget(open_, 0, Qt::AlignVCenter);
    // The store is captured by reference and must outlive the view. With the view as context
    // object, the connection ends when the view is destroyed.
    connect(open_, &QPushButton::clicked, this, [&store, this] { ExploreMomentActions::open(store, moment_); });

    if (lines_.empty()) {
        placeholder_ = new QLabel("No transcript around this moment.", this);
        placeholder_->setObjectName("exploreContextPlaceholder");
        setTextColor(placeholder_, ColorRole::secondaryText);
        column->addWidget(placeholder_);
    }
    // With no lines this loop adds nothing and the placeholder stands alone.
    for (const ExploreUtterance& line : lines_) {
        lineViews_.push_back(new ContextLine(theme, line, ExploreMomentRules::highlighted(line, moment_), this));
        column->addWidget(lineViews_.back());
    }
}

// Needs a non-null widget. One that never had the property set counts as not highlighted.
bool ExploreContextView::isHighlighted(const QWidget* lineView) {
    return lineView->property("highlighted").toBool();
}

void ExploreContextView::paintEvent(QPaintEvent*) {
    // A border of 0 makes paintSurface fill the whole rectangle and skip the stroke.
    ExploreCard::paintSurface(*this, cardCorner, 0);
}

} // namespace mirvak
