/*
 * Shows the model's organisation filter in three pickers and writes each choice back. A handler
 * copies the current filter, changes one setting and hands the whole filter to the model, so the
 * other settings survive. The model's changed signal then runs refresh, which sets the pickers
 * from the model again. The view keeps no filter of its own, only tagRows_, the values behind the
 * rows of the tag picker.
 */
#include "Mirvak/archive/ArchiveWorkspaceFiltersView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveWorkspaceLooks.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

ArchiveWorkspaceFiltersView::ArchiveWorkspaceFiltersView(ArchiveWorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    setObjectName("archiveWorkspaceFiltersView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* pickers = new QFormLayout();
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->setVerticalSpacing(10);
    pickers->setHorizontalSpacing(ArchiveWorkspaceLooks::rowSpacing);
    duration_ = new QComboBox(this);
    duration_->setObjectName("archiveDurationPicker");
    duration_->setAccessibleName("Duration");
    // Rows are added in list order without stored data, so a row's index is also its index in the
    // list. The handler and refresh both rely on that, here and for the media picker.
    for (ArchiveDurationFilter choice : allArchiveDurationFilters) {
        duration_->addItem(qt(title(choice)));
    }
    media_ = new QComboBox(this);
    media_->setObjectName("archiveMediaPicker");
    media_->setAccessibleName("Media");
    for (ArchiveMediaFilter choice : allArchiveMediaFilters) {
        media_->addItem(qt(title(choice)));
    }
    tagLabel_ = ArchiveWorkspaceLooks::rowLabel("Tag", this);
    tag_ = new QComboBox(this);
    tag_->setObjectName("archiveTagPicker");
    tag_->setAccessibleName("Tag");
    pickers->addRow(ArchiveWorkspaceLooks::rowLabel("Duration", this), duration_);
    pickers->addRow(ArchiveWorkspaceLooks::rowLabel("Media", this), media_);
    pickers->addRow(tagLabel_, tag_);
    column->addLayout(pickers);

    auto* note = ArchiveWorkspaceLooks::secondaryLabel(mediaNote, this);
    note->setFont(textFont(font(), TextStyle::caption));
    column->addWidget(note);

    clear_ = ArchiveWorkspaceLooks::linkButton("Clear Organization Filters", this);
    clear_->setObjectName("clearOrganizationFilters");
    column->addWidget(clear_, 0, Qt::AlignLeft);

    // `activated` reports only a choice made by the user, not an index set by refresh, so showing
    // the filter does not write it back.
    connect(duration_, &QComboBox::activated, this, [this](int index) {
        ArchiveWorkspaceFilter filter = workspace_.filter();
        filter.duration = allArchiveDurationFilters.at(static_cast<std::size_t>(index));
        workspace_.setFilter(filter);
    });
    connect(media_, &QComboBox::activated, this, [this](int index) {
        ArchiveWorkspaceFilter filter = workspace_.filter();
        filter.media = allArchiveMediaFilters.at(static_cast<std::size_t>(index));
        workspace_.setFilter(filter);
    });
    connect(tag_, &QComboBox::activated, this, [this](int index) {
        // Unlike the two fixed lists, the tag rows change at run time, so the index is checked
        // against the current ones.
        if (index < 0 || index >= static_cast<int>(tagRows_.size())) {
            return;
        }
        ArchiveWorkspaceFilter filter = workspace_.filter();
        // Row 0 holds no value, so "All tags" removes the tag from the filter.
        filter.tag = tagRows_[static_cast<std::size_t>(index)];
        workspace_.setFilter(filter);
    });
    // One assignment resets the five settings together.
    connect(clear_, &QPushButton::clicked, this, [this] { workspace_.setFilter(ArchiveWorkspaceFilter{}); });

    connect(&workspace_, &ArchiveWorkspaceModel::changed, this, &ArchiveWorkspaceFiltersView::refresh);
    // Fills the tag rows and sets the first selection, since the signal reports only later
    // changes.
    refresh();
}

std::vector<std::optional<std::string>> ArchiveWorkspaceFiltersView::tagRows(const std::vector<std::string>& allTags,
                                                                             const std::optional<std::string>& chosen) {
    if (allTags.empty() && !chosen) {
        return {};
    }
    // With tags a and b and c chosen, the rows are no value, a, b, c; with b chosen nothing is
    // appended. With no tags at all but c chosen, they are no value and c, so the user can still
    // go back to "All tags".
    std::vector<std::optional<std::string>> rows{std::nullopt};
    rows.insert(rows.end(), allTags.begin(), allTags.end());
    if (chosen && std::find(allTags.begin(), allTags.end(), *chosen) == allTags.end()) {
        rows.emplace_back(chosen);
    }
    return rows;
}

void ArchiveWorkspaceFiltersView::refresh() {
    const ArchiveWorkspaceFilter& filter = workspace_.filter();
    // The blockers keep the pickers' signals silent until the function returns, including those
    // from clearing and refilling the tag rows.
    const QSignalBlocker blockDuration(duration_);
    const QSignalBlocker blockMedia(media_);
    const QSignalBlocker blockTag(tag_);
    const auto durationAt = std::find(allArchiveDurationFilters.begin(), allArchiveDurationFilters.end(), filter.duration);
    duration_->setCurrentIndex(static_cast<int>(durationAt - allArchiveDurationFilters.begin()));
    const auto mediaAt = std::find(allArchiveMediaFilters.begin(), allArchiveMediaFilters.end(), filter.media);
    media_->setCurrentIndex(static_cast<int>(mediaAt - allArchiveMediaFilters.begin()));

    std::vector<std::optional<std::string>> rows = tagRows(workspace_.allTags(), filter.tag);
    // The model also signals changes that have nothing to do with tags, such as its loading flag,
    // so the picker is rebuilt only when its rows differ. tagRows_ and the picker's items must
    // change together, because the handler looks up the chosen index in tagRows_.
    if (rows != tagRows_) {
        tagRows_ = std::move(rows);
        tag_->clear();
        for (const auto& row : tagRows_) {
            tag_->addItem(row ? QString::fromStdString(*row) : QStringLiteral("All tags"));
        }
    }
    // An unset tag matches row 0, and tagRows puts a chosen tag among the rows, so the search
    // fails only when there are no rows; the picker is then hidden below.
    const auto chosenAt = std::find(tagRows_.begin(), tagRows_.end(), filter.tag);
    tag_->setCurrentIndex(chosenAt == tagRows_.end() ? 0 : static_cast<int>(chosenAt - tagRows_.begin()));
    tagLabel_->setVisible(!tagRows_.empty());
    tag_->setVisible(!tagRows_.empty());
    // Counts the whole filter, so the button also appears for a setting made outside this view.
    clear_->setVisible(filter.activeCount() >= 1);
}

} // namespace mirvak
