/*
 * Shows a search hit as one large button: stacked labels carry title, snippet and caption, while
 * the button itself handles clicks, focus and the accessible texts. The layout of the labels
 * decides the size, and paintEvent adds only the pressed and focused states.
 */
#include "Mirvak/search-views/SavedNoteSearchResultRow.h"

#include "Mirvak/search-views/SavedNoteSearchResultsRules.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

SavedNoteSearchResultRow::SavedNoteSearchResultRow(SavedNoteSearchHit hit, std::function<void()> open,
                                                   QWidget* parent)
    : QAbstractButton(parent), hit_(std::move(hit)) {
    setObjectName("savedNoteSearchResultRow");
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The labels wrap, so a narrower row needs more height; without this flag a parent layout
    // wouldn't ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    title_ = new LineLimitedLabel(2, this);
    title_->setFont(textFont(font(), TextStyle::callout, QFont::DemiBold));
    // Reads hit_, as the parameter has been moved from by now.
    title_->setText(qt(hit_.meetingTitle));
    snippet_ = new LineLimitedLabel(3, this);
    snippet_->setText(qt(hit_.snippet));
    caption_ = new LineLimitedLabel(2, this);
    caption_->setFont(textFont(font(), TextStyle::caption));
    caption_->setTextRole(QPalette::PlaceholderText);
    caption_->setText(qt(SavedNoteSearchResultsRules::caption(hit_)));
    lines->addWidget(title_);
    lines->addWidget(snippet_);
    lines->addWidget(caption_);

    // Not painted, since paintEvent draws no text; the title label is what shows.
    setText(qt(hit_.meetingTitle));
    setAccessibleName(qt(SavedNoteSearchResultsRules::accessibleLabel(hit_)));
    setAccessibleDescription(qt(std::string(SavedNoteSearchResultsRules::rowHint)));
    // Reuses the description set just above, so it has to come after it.
    setToolTip(accessibleDescription());
    // The connection owns the closure from here on. With an empty one a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) {
            open();
        }
    });
}

// Relies on the layout the constructor installs, so there is no null test.
int SavedNoteSearchResultRow::heightForWidth(int width) const { return layout()->heightForWidth(width); }

QSize SavedNoteSearchResultRow::sizeHint() const { return layout()->sizeHint(); }

void SavedNoteSearchResultRow::paintEvent(QPaintEvent*) {
    // No chrome: only a light wash while pressed and the focus ring, so
    // the row still answers to the pointer and the keyboard.
    QPainter painter(this);
    // The labels are children and paint after their parent, so the wash lies beneath their text.
    if (isDown()) {
        QColor wash = palette().color(QPalette::Highlight);
        wash.setAlphaF(0.12F);
        painter.fillRect(rect(), wash);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // initFrom doesn't set this field, which styles may use to pick a ring colour that stands
        // out.
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace mirvak
