#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace mirvak {

class ArchiveWorkspaceModel;

// The organisation half of the archive's Filters popover: the "Duration",
// "Media" and "Tag" pickers, the note on media filters, and "Clear
// Organization Filters", which resets all five settings of the model's
// filter (the favourites and review-later switches of the organisation bar
// among them). It writes only the model's filter, at once on each choice;
// the model notifies only when the value differs. GUI thread only.
class ArchiveWorkspaceFiltersView : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveWorkspaceFiltersView(ArchiveWorkspaceModel& workspace, QWidget* parent = nullptr);

    QComboBox* durationPicker() const { return duration_; }
    QComboBox* mediaPicker() const { return media_; }
    // Hidden (with its label) while no tag exists and none is chosen.
    QComboBox* tagPicker() const { return tag_; }
    QPushButton* clearButton() const { return clear_; }

    static constexpr const char* mediaNote = "Media filters use saved recording tracks.";

    // The Tag picker's rows: "All tags" (no value), every tag in use in its
    // order, then the chosen tag when no meeting carries it (exact text),
    // so that the selection stays visible. Empty: no picker at all.
    static std::vector<std::optional<std::string>> tagRows(const std::vector<std::string>& allTags,
                                                           const std::optional<std::string>& chosen);

private:
    void refresh();

    ArchiveWorkspaceModel& workspace_;
    QComboBox* duration_;
    QComboBox* media_;
    QLabel* tagLabel_;
    QComboBox* tag_;
    QPushButton* clear_;
    std::vector<std::optional<std::string>> tagRows_;
};

} // namespace mirvak
