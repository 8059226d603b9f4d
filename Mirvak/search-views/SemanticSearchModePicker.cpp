/*
 * Offers the search modes as two joined buttons and keeps them in step with the model in both
 * directions. A click passes the button's id to the model as a mode, and the model's modeChanged
 * signal makes follow check the matching button. The ids are the numeric values of
 * ArchiveSearchMode, which ties the clicks, follow and the two accessors together.
 */
#include "Mirvak/search-views/SemanticSearchModePicker.h"

#include "Mirvak/search-views/SemanticSearchViewRules.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/FocusRing.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace mirvak {

namespace {
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
} // namespace

SemanticSearchModePicker::SemanticSearchModePicker(SemanticSearchModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("archive-search-mode");
    setAccessibleName(qt(SemanticSearchViewRules::pickerTitle));
    setToolTip(qt(SemanticSearchViewRules::pickerHelp));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    segments_ = new QButtonGroup(this);
    // Checking one segment unchecks the other, and a click on the checked one cannot leave the
    // group without a choice.
    segments_->setExclusive(true);
    for (auto [mode, title] : {std::pair{ArchiveSearchMode::exact, "Exact"}, std::pair{ArchiveSearchMode::meaning, "Meaning"}}) {
        auto* segment = new QToolButton(this);
        segment->setText(title);
        segment->setAccessibleName(title);
        segment->setCheckable(true);
        CheckableButtonAccessible::install(segment);
        // Repeats the picker's own tooltip, which therefore has to be set before this loop.
        segment->setToolTip(toolTip());
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The chosen segment in the accent colour, so the mode reads at a
        // glance; the two ends rounded as one control.
        const bool first = mode == ArchiveSearchMode::exact;
        // The second segment has no left border, so the shared edge is a single line and not a
        // double one.
        segment->setStyleSheet(QString("QToolButton { border: 1px solid palette(mid); padding: 3px 12px;"
                                       " background: palette(button); %1 }"
                                       " QToolButton:checked { background: palette(highlight);"
                                       " color: palette(highlighted-text); border-color: palette(highlight); }")
                                   .arg(first ? "border-top-left-radius: 5px; border-bottom-left-radius: 5px;"
                                              : "border-left: none; border-top-right-radius: 5px;"
                                                " border-bottom-right-radius: 5px;"));
        // The sheet draws the segment without the style's focus; chosen, it
        // lies on the highlight.
        FocusRing::install(segment, 5, nullptr, FocusRing::whileChecked());
        // The id must be the mode's value, because it is cast back on a click. It must not be -1,
        // which makes the group choose an id itself.
        segments_->addButton(segment, static_cast<int>(mode));
        row->addWidget(segment);
    }
    // idClicked reports clicks but not setChecked, so follow can check a button without sending
    // the mode back to the model.
    connect(segments_, &QButtonGroup::idClicked, this,
            [this](int id) { model_.setMode(static_cast<ArchiveSearchMode>(id)); });
    connect(&model_, &SemanticSearchModel::modeChanged, this, &SemanticSearchModePicker::follow);
    // Shows the model's current mode at once, since no segment has been checked so far.
    follow();
}

QAbstractButton* SemanticSearchModePicker::exactButton() const {
    return segments_->button(static_cast<int>(ArchiveSearchMode::exact));
}

QAbstractButton* SemanticSearchModePicker::meaningButton() const {
    return segments_->button(static_cast<int>(ArchiveSearchMode::meaning));
}

// Each mode the model can report needs a segment in the constructor's list, because button()
// returns null for an unknown id.
void SemanticSearchModePicker::follow() { segments_->button(static_cast<int>(model_.mode()))->setChecked(true); }

} // namespace mirvak
