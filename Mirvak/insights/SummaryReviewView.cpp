/*
 * Shows one summary out of a list of revisions, with a picker above it and buttons that play the
 * cited passages. The selected id drives the view: shownSummary resolves it against the list,
 * syncPicker moves the picker to match, and rebuildContent replaces the old widgets with new ones.
 * A changed list, fingerprint or theme ends in such a rebuild, while a pick or a new appearance
 * goes through select, which rebuilds only if another summary results. Labels and citation buttons
 * cache their heights by width to keep layout passes cheap.
 */
#include "Mirvak/insights/SummaryReviewView.h"

#include "Mirvak/insights/SummaryReviewRules.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <cmath>

namespace mirvak {

namespace {

using Rules = SummaryReviewRules;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The last few heights asked for, by width: every layout pass asks each
// wrapping row for several.
class HeightsByWidth {
public:
    // Four slots are reused in turn: after 300, 280, 260 and 240, asking for 220 overwrites 300.
    // The measured height must depend on the width alone, so the owner calls clear when the font
    // or anything else that shapes the text changes.
    template <class Measure>
    int at(int width, Measure measure) const {
        for (const auto& [measured, height] : heights_) {
            if (measured == width) {
                return height;
            }
        }
        const int height = measure(width);
        heights_[next_] = {width, height};
        next_ = (next_ + 1) % heights_.size();
        return height;
    }
    // Width -1 marks an empty slot. next_ can stay where it is, since with all slots empty it does
    // not matter which is filled first.
    void clear() const { heights_.fill({-1, 0}); }

private:
    // Mutable because heightForWidth is const in Qt and still has to fill the cache.
    mutable std::array<std::pair<int, int>, 4> heights_{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    mutable std::size_t next_ = 0;
};

// A wrapping label that measures each width once: a long summary holds
// hundreds, and every layout pass asks each of them for several heights.
class WrappedLabel : public QLabel {
public:
    // Changing the text does not clear the cached heights, so the text given here is meant to stay
    // for the label's life.
    WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

    // Text selection from the first time the pointer comes over the label:
    // a selectable label lays its text out as a document, which for every
    // statement of a long summary would cost more than the rest of the
    // view together.
    void selectOnHover() { selectsOnHover_ = true; }
    int heightForWidth(int width) const override {
        // The base class is named outright; a plain call would come back to this override and
        // recurse without end.
        return heights_.at(width, [this](int each) { return QLabel::heightForWidth(each); });
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            // Cleared before the base class handles the event, so that a measurement it sets off
            // does not get a height of the old font.
            heights_.clear();
        }
        QLabel::changeEvent(event);
    }
    void enterEvent(QEnterEvent* event) override {
        if (selectsOnHover_ && !(textInteractionFlags() & Qt::TextSelectableByMouse)) {
            setTextInteractionFlags(Qt::TextSelectableByMouse);
            // A selectable label measures through its text document, which may give other heights
            // than before.
            heights_.clear();
        }
        QLabel::enterEvent(event);
    }

private:
    HeightsByWidth heights_;
    bool selectsOnHover_ = false;
};

// Plain text, so that words of a summary that look like markup are shown as they stand.
WrappedLabel* textLabel(const QString& text, const QFont& font, bool secondary, QWidget* parent) {
    auto* label = new WrappedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

// Turns selection on at once, without clearing any cached heights, so it belongs before the label
// is first laid out.
QLabel* selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A cited passage as a plain button: the play symbol and "1:05 · quote" in
// the accent colour, wrapping under itself when the column is narrow. Drawn
// as one widget: a long summary has hundreds.
class CitationButton : public QPushButton {
public:
    static constexpr double symbolSpacing = 6;

    // The text is kept in label_ and not set on the button, because paintEvent draws it wrapped,
    // which QPushButton does not do. The accessible name is therefore set by hand; without it
    // assistive technology would find a button with no text.
    CitationButton(const Theme& theme, const SummaryCitation& citation, bool speakerScoped, QWidget* parent)
        : QPushButton(parent), label_(qt(Rules::citationLabel(citation))), color_(Theme::toQColor(theme.accent())) {
        setObjectName("summaryCitation");
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(textFont(font(), TextStyle::callout));
        // Maximum lets the button be narrower than its hint but not wider, so the clickable area
        // does not run across the whole column. The height-for-width flag makes the layout ask for
        // the height that goes with the width it settles on.
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setToolTip(qt(Rules::citationHelp(citation, speakerScoped)));
        setAccessibleName(label_);
    }
    QString label() const { return label_; }
    QSize sizeHint() const override {
        const Metrics& shown = metrics();
        // With a line height of 16 and a text 100 wide this gives 16 + 6 + 100 + 2 = 124 by 16.
        // The last 2 leave the text slightly more room than it measures, so it stays on one line.
        return {static_cast<int>(std::ceil(shown.side + symbolSpacing + shown.lineWidth + 2)),
                static_cast<int>(shown.side)};
    }
    QSize minimumSizeHint() const override {
        // Four line heights wide, 64 for a height of 16, so that a narrow column can shrink the
        // button and make its text wrap.
        return {static_cast<int>(metrics().side * 4), static_cast<int>(metrics().side)};
    }
    bool hasHeightForWidth() const override { return true; }
    // Rests on the same textRect as paintEvent, so the height reserved fits the text drawn.
    int heightForWidth(int width) const override {
        return heights_.at(width, [this](int each) { return static_cast<int>(std::ceil(textRect(each).height())); });
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            // Both caches depend on the font, and the heights are derived from the metrics;
            // resetting only one would mix the sizes of two fonts.
            metrics_.reset();
            heights_.clear();
        }
        QPushButton::changeEvent(event);
    }
    // The base class is not called, so the pressed wash and the focus frame have to be drawn here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (isDown()) {
            QPainterPath wash;
            wash.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(wash, roleColor(palette(), ColorRole::primaryText, 0.06));
        }
        const int symbolSide = static_cast<int>(side());
        const QPixmap symbol = SymbolIcon::tinted(Rules::citationSymbol, symbolSide, devicePixelRatioF(), color_);
        // Without a pixmap the text keeps its indent, as textRect does not depend on the symbol
        // being there.
        if (!symbol.isNull()) {
            painter.drawPixmap(QRectF(0, 0, symbolSide, symbolSide), symbol, QRectF(symbol.rect()));
        }
        painter.setFont(font());
        painter.setPen(color_);
        const QRectF area = textRect(width());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label_);
        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }

private:
    // The line's height (the symbol's side) and the label's width on one
    // line, measured once per font.
    struct Metrics {
        double side = 0;
        double lineWidth = 0;
    };
    // Measured on first use and again after a font change has emptied metrics_; the reference is
    // valid until then.
    const Metrics& metrics() const {
        if (!metrics_) {
            const QFontMetricsF measure(font());
            metrics_ = Metrics{std::ceil(measure.height()), measure.horizontalAdvance(label_)};
        }
        return *metrics_;
    }
    double side() const { return metrics().side; }
    // With a side of 16 the text starts at 22, and a width of 222 leaves 200. A text of 180 then
    // takes one line, 16 high; one of 240 has to be laid out and wraps.
    QRectF textRect(int width) const {
        const double left = side() + symbolSpacing;
        // At least 1, so that a width smaller than the symbol does not give a negative room.
        const double room = std::max(1.0, width - left);
        // Most quotes fit on one line: only a narrower room is laid out.
        if (metrics().lineWidth <= room) {
            return QRectF(left, 0, room, side());
        }
        // The height of 1e6 only keeps the layout from being limited downwards; the result is as
        // high as the wrapped text.
        const QRectF bounds = QFontMetricsF(font()).boundingRect(QRectF(left, 0, room, 1e6),
                                                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label_);
        return QRectF(left, 0, room, std::max(bounds.height(), side()));
    }

    QString label_;
    QColor color_;
    mutable std::optional<Metrics> metrics_;
    HeightsByWidth heights_;
};

} // namespace

SummaryReviewView::SummaryReviewView(Theme theme, std::vector<SummaryDocument> summaries, Play play,
                                     std::string heading, bool speakerScoped,
                                     std::optional<std::string> currentInputFingerprint, QWidget* parent)
    : QWidget(parent), theme_(theme), summaries_(std::move(summaries)), play_(std::move(play)),
      heading_(std::move(heading)), speakerScoped_(speakerScoped),
      currentInputFingerprint_(std::move(currentInputFingerprint)) {
    setObjectName("summaryReview");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No symbol: the card is titled with the heading alone.
    section_ = new ReviewSection(qt(heading_), std::string(), ColorRole::accent, this);
    section_->setObjectName("summarySection");
    section_->content()->setSpacing(18);
    layout->addWidget(section_);

    auto* pickerRow = new QHBoxLayout();
    pickerRow->setSpacing(8);
    auto* pickerLabel = new QLabel(Rules::pickerLabel, section_);
    pickerLabel->setTextFormat(Qt::PlainText);
    picker_ = new QComboBox(section_);
    picker_->setObjectName("summaryRevisionPicker");
    picker_->setAccessibleName(Rules::pickerLabel);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerLabel->setBuddy(picker_);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addWidget(picker_);
    pickerRow->addStretch(1);
    section_->content()->addLayout(pickerRow);
    // activated is sent for the user's choice and not for setCurrentIndex, so syncPicker cannot
    // lead back here. The rows stand in the order of summaries_, which makes the row number an
    // index into it.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < summaries_.size()) {
            select(summaries_[static_cast<std::size_t>(index)].id);
        }
    });
    // No summary has been selected yet, so the picker and the first content both fall back to the
    // last one. The first showEvent selects the newest, which is the same summary.
    fillPicker();
    rebuildContent();
}

// The pointer leads into summaries_ and must not be kept across setSummaries.
const SummaryDocument* SummaryReviewView::shownSummary() const { return Rules::shown(summaries_, selectedID_); }

void SummaryReviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the taskbar is no new appearance.
    if (event->spontaneous() || onScreen_) {
        return;
    }
    onScreen_ = true;
    // Each new appearance starts from the newest summary, whatever was picked before the view was
    // hidden.
    select(Rules::newestID(summaries_));
}

void SummaryReviewView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window sends a spontaneous hide, which leaves onScreen_ set and so keeps the
    // reader's pick.
    if (!event->spontaneous()) {
        onScreen_ = false;
    }
}

// If the last id changes on screen, the view jumps to it: with a and b listed and a picked, adding
// c shows c. If the last stays b, a remains picked, or the last one is shown should a be gone.
// While hidden, the choice is left to the next showEvent.
void SummaryReviewView::setSummaries(const std::vector<SummaryDocument>& summaries) {
    if (summaries == summaries_) {
        return;
    }
    const std::string previousNewest = Rules::newestID(summaries_);
    summaries_ = summaries;
    fillPicker();
    const std::string newest = Rules::newestID(summaries_);
    if (onScreen_ && newest != previousNewest) {
        selectedID_ = newest;
    }
    // fillPicker has synced already, but with the selection from before the new id was taken over.
    syncPicker();
    // Rebuilt even if the same id stays selected, since its summary may have other content now.
    rebuildContent();
}

void SummaryReviewView::setCurrentInputFingerprint(const std::optional<std::string>& fingerprint) {
    if (fingerprint == currentInputFingerprint_) {
        return;
    }
    currentInputFingerprint_ = fingerprint;
    rebuildContent();
}

void SummaryReviewView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    section_->setTint(Theme::toQColor(theme_.accent()));
    // The citation buttons and the notice symbol take their colours when they are built, so a new
    // theme needs new widgets.
    rebuildContent();
}

void SummaryReviewView::select(const std::string& id) {
    // Compares the summaries shown and not the ids: an unknown id and the last summary's own id
    // both lead to the last one, and going between them needs no rebuild. The pointers can be
    // compared because summaries_ does not change in between.
    const SummaryDocument* before = shownSummary();
    selectedID_ = id;
    syncPicker();
    if (shownSummary() != before) {
        rebuildContent();
    }
}

void SummaryReviewView::fillPicker() {
    // QComboBox makes the first item added to an empty list current by itself, which would send
    // signals for a row nobody chose.
    const QSignalBlocker quiet(picker_);
    picker_->clear();
    for (const SummaryDocument& summary : summaries_) {
        picker_->addItem(qt(Rules::revisionRow(summary)), qt(summary.id));
    }
    syncPicker();
}

void SummaryReviewView::syncPicker() {
    const QSignalBlocker quiet(picker_);
    const SummaryDocument* shown = shownSummary();
    // The distance from the start of the vector is the row: the third summary gives 2. With
    // nothing to show, -1 leaves no row selected.
    picker_->setCurrentIndex(shown ? static_cast<int>(shown - summaries_.data()) : -1);
}

// All pointers into the old content are cleared before the early return, so that an empty list
// leaves none to a widget awaiting deletion. What has to outlast a rebuild, such as
// provenanceOpen_, belongs to the view.
void SummaryReviewView::rebuildContent() {
    ++builds_;
    // A citation's click may lead here: the old content goes once the
    // click has returned.
    if (content_) {
        content_->hide();
        // Leaving the parent takes the old content out of the section's layout at once, although
        // it is destroyed later.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = nullptr;
    title_ = nullptr;
    notice_ = nullptr;
    provenanceToggle_ = nullptr;
    provenance_ = nullptr;
    citations_.clear();
    const SummaryDocument* summary = shownSummary();
    if (!summary) {
        return;
    }
    content_ = new QWidget(section_);
    content_->setObjectName("summaryContent");
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    // Read once content_ has its parent, so that the text styles build on the inherited font.
    const QFont base = content_->font();

    title_ = textLabel(qt(summary->title), textFont(base, TextStyle::title2, QFont::DemiBold), false, content_);
    title_->setObjectName("summaryTitle");
    stack->addWidget(title_);

    if (Rules::showsOutdatedNotice(speakerScoped_, currentInputFingerprint_, *summary)) {
        notice_ = new QWidget(content_);
        notice_->setObjectName("summaryOutdatedNotice");
        auto* row = new QHBoxLayout(notice_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const QFont caption = textFont(base, TextStyle::caption);
        auto* symbol = new QLabel(notice_);
        // One caption line high, rounded up, so that the symbol matches the text beside it.
        const int side = static_cast<int>(std::ceil(QFontMetricsF(caption).height()));
        symbol->setPixmap(SymbolIcon::tinted(Rules::outdatedSymbol, side, devicePixelRatioF(),
                                             palette().color(QPalette::WindowText)));
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* text = textLabel(Rules::outdatedNotice, caption, false, notice_);
        text->setObjectName("summaryOutdatedText");
        row->addWidget(text, 1);
        notice_->setAccessibleName(Rules::outdatedNotice);
        stack->addWidget(notice_);
    }

    auto* caution = textLabel(Rules::caution, textFont(base, TextStyle::caption), true, content_);
    caution->setObjectName("summaryCaution");
    stack->addWidget(caution);

    // The overview is a claim like those in the lists, so it too can carry an owner line and
    // citations.
    stack->addWidget(statementRow(summary->overview, content_));

    for (const Rules::Section& each : Rules::sections(*summary)) {
        auto* block = new QWidget(content_);
        block->setObjectName("summaryList");
        block->setAccessibleName(qt(each.title));
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        auto* heading = textLabel(qt(each.title), textFont(base, TextStyle::headline), false, block);
        heading->setObjectName("summaryListTitle");
        rows->addWidget(heading);
        // An empty list keeps its heading and says so, and the loop below then adds nothing.
        if (each.claims->empty()) {
            auto* none = textLabel(Rules::noneIdentified, textFont(base, TextStyle::callout), true, block);
            none->setObjectName("summaryNoneIdentified");
            rows->addWidget(none);
        }
        for (const SummaryClaim& claim : *each.claims) {
            rows->addWidget(statementRow(claim, block));
        }
        stack->addWidget(block);
    }

    provenanceToggle_ = new QToolButton(content_);
    provenanceToggle_->setObjectName("summaryProvenanceToggle");
    provenanceToggle_->setText(Rules::provenanceTitle);
    provenanceToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    provenanceToggle_->setAutoRaise(true);
    // Taken from the view's flag, so that an opened section stays open when another revision is
    // built.
    provenanceToggle_->setArrowType(provenanceOpen_ ? Qt::DownArrow : Qt::RightArrow);
    stack->addWidget(provenanceToggle_, 0, Qt::AlignLeft);
    provenance_ = new QWidget(content_);
    provenance_->setObjectName("summaryProvenance");
    auto* lines = new QVBoxLayout(provenance_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    for (const std::string& line : Rules::provenance(*summary)) {
        auto* label = selectable(textLabel(qt(line), textFont(base, TextStyle::caption), true, provenance_));
        label->setObjectName("summaryProvenanceLine");
        lines->addWidget(label);
    }
    provenance_->setVisible(provenanceOpen_);
    stack->addWidget(provenance_);
    connect(provenanceToggle_, &QToolButton::clicked, this, [this] {
        provenanceOpen_ = !provenanceOpen_;
        provenanceToggle_->setArrowType(provenanceOpen_ ? Qt::DownArrow : Qt::RightArrow);
        provenance_->setVisible(provenanceOpen_);
    });

    section_->content()->addWidget(content_);
    // On screen: shown at once, not on the layout's next turn, so that what
    // is shown and what the view reports agree. Hidden, it shows with the
    // view.
    if (isVisible()) {
        content_->show();
    }
}

// Appends its buttons to citations_, so rebuildContent has to clear that list first. The order of
// the calls is the order of the citations: the overview's, then list by list.
QWidget* SummaryReviewView::statementRow(const SummaryClaim& claim, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("summaryStatement");
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    const QFont base = row->font();
    WrappedLabel* text = textLabel(qt(claim.text), base, false, row);
    text->selectOnHover();
    text->setObjectName("summaryStatementText");
    lines->addWidget(text);
    if (const std::optional<std::string> line = Rules::ownerDueLine(claim)) {
        auto* label = textLabel(qt(*line), textFont(base, TextStyle::caption), true, row);
        label->setObjectName("summaryOwnerDue");
        lines->addWidget(label);
    }
    for (const SummaryCitation& citation : claim.evidence) {
        auto* button = new CitationButton(theme_, citation, speakerScoped_, row);
        // The citation is captured by value, because the button can outlive the summary it came
        // from: replaced content is deleted only after the click has returned. With an empty play_
        // a click does nothing.
        connect(button, &QPushButton::clicked, this, [this, citation] {
            if (play_) {
                play_(citation);
            }
        });
        citations_.push_back(button);
        lines->addWidget(button);
    }
    return row;
}

} // namespace mirvak
