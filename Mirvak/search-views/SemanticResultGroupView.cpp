/*
 * Builds one meeting's section of results entirely in the constructor: a header, then a button row
 * for each passage in the order of group.results. Labels, snippet and meter sit in a layout inside
 * the row, which supplies its size and reports the click. Each row's click handler holds its own
 * copies of the passage and the open action, so the view does not need the group after
 * construction.
 */
#include "Mirvak/search-views/SemanticResultGroupView.h"

#include "Mirvak/search-views/SemanticRelevanceMeter.h"
#include "Mirvak/search-views/SemanticSearchViewRules.h"
#include "Mirvak/search/SemanticResultGroup.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// Passes the length explicitly, since a string_view may lack a terminating null.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A label that lets clicks through to the row under it.
QLabel* passive(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Text that happens to look like markup is shown as it is instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The whole row is the button; it draws only a hover and focus wash.
class PassageRow : public QAbstractButton {
public:
    explicit PassageRow(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes the row repaint when the pointer enters or leaves, which paintEvent needs for its
        // underMouse check.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The row draws no text of its own, so its size is that of the layout inside it; until a
    // layout is set the size is invalid.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // At rest nothing is painted and the background shows through.
        if (!underMouse() && !hasFocus() && !isDown()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = palette().color(QPalette::Highlight);
        // Pressing doubles the strength of the wash, which sets it apart from hover and focus.
        wash.setAlphaF(isDown() ? 0.16 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()).adjusted(-4, 0, 4, 0), 6, 6);
    }
};

} // namespace

SemanticResultGroupView::SemanticResultGroupView(const SemanticResultGroup& group, const std::string& startText,
                                                 Open open, QWidget* parent)
    : QWidget(parent) {
    setObjectName("semanticResultGroup");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    header_ = new QWidget(this);
    header_->setObjectName("semanticResultGroupHeader");
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto* title = new QLabel(qt(group.title), header_);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(textFont(font(), TextStyle::headline));
    // Wrapping alone would let a long title grow without limit; this caps it at two lines plus 2
    // px of slack.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    auto* date = new QLabel(qt(startText), header_);
    date->setFont(textFont(font(), TextStyle::caption));
    date->setForegroundRole(QPalette::PlaceholderText);
    // The title and the date differ in font, so they are aligned on their baselines instead of
    // their tops.
    headerRow->addWidget(title, 0, Qt::AlignBaseline);
    headerRow->addWidget(date, 0, Qt::AlignBaseline);
    headerRow->addStretch(1);
    // One element with the header trait for screen readers.
    header_->setAccessibleName(qt(group.title) + ", " + qt(startText));
    header_->setAccessibleDescription("heading");
    column->addWidget(header_);

    const QFont caption = textFont(font(), TextStyle::caption);
    for (const SemanticSearchResult& result : group.results) {
        auto* row = new PassageRow(this);
        row->setObjectName("semanticPassageRow");
        row->setAccessibleName(qt(SemanticSearchViewRules::passageAccessibleLabel(group.title, result)));
        row->setAccessibleDescription(qt(SemanticSearchViewRules::passageHint));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(10);
        auto* offset = passive(qt(SemanticSearchViewRules::offsetText(result.start)), row);
        offset->setFont(caption);
        offset->setForegroundRole(QPalette::Highlight);
        // Short offsets of different widths still take 44 px, so the snippets beside them start at
        // the same place.
        offset->setMinimumWidth(44);
        offset->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* snippet = new LineLimitedLabel(3, row);
        snippet->setText(qt(result.snippet));
        auto* meter = new SemanticRelevanceMeter(result.score, row);
        line->addWidget(offset, 0, Qt::AlignTop);
        // The snippet has the only stretch factor above zero and so takes the width that the
        // offset and the meter leave.
        line->addWidget(snippet, 1, Qt::AlignTop);
        line->addWidget(meter, 0, Qt::AlignTop);
        // Both captures are copies, because the click comes long after the loop variable and the
        // constructor's arguments are gone. An empty open makes the click do nothing.
        connect(row, &QAbstractButton::clicked, this, [open, result] {
            if (open) {
                open(result);
            }
        });
        column->addWidget(row);
        // Kept in passage order for callers; the view owns the rows as their parent, so the vector
        // holds plain pointers.
        rows_.push_back(row);
    }
}

} // namespace mirvak
