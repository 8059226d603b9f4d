#pragma once

#include "MirvakCore/search/ArchiveWorkspace.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;
class QToolButton;

namespace mirvak {

class ArchiveWorkspaceModel;
class ProblemLabel;

// The list of the Saved Searches popover: "Save Current Search…", then the
// saved searches in stored order (or a note when there are none), and the
// model's problem. A row's name applies its search through the host; its
// trash button removes it at once, without confirmation. The rows are
// built only as they scroll into view. Removing and saving wait for a
// loaded, idle model; applying never does. GUI thread only.
class ArchiveSavedSearchesView : public QWidget {
    Q_OBJECT

public:
    ArchiveSavedSearchesView(ArchiveWorkspaceModel& workspace, std::function<void(const ArchiveSavedSearch&)> apply,
                             QWidget* parent = nullptr);

    QPushButton* saveCurrentButton() const { return saveCurrent_; }
    QLabel* emptyNote() const { return empty_; }
    QListView* list() const { return list_; }
    ProblemLabel* problemLine() const { return problem_; }
    // The row widgets built so far, by row; null where none is built yet.
    QPushButton* openButton(int row) const;
    QToolButton* deleteButton(int row) const;

    static constexpr int width = 340;
    static constexpr int maximumListHeight = 260;
    static constexpr const char* emptyText =
        "Save a useful query or a combination of filters to revisit it later.";

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void buildVisibleRows();
    QWidget* makeRow(int row);
    bool canEdit() const;

    ArchiveWorkspaceModel& workspace_;
    std::function<void(const ArchiveSavedSearch&)> apply_;
    QPushButton* saveCurrent_;
    QLabel* empty_;
    QFrame* divider_;
    QListView* list_;
    QStandardItemModel* rows_;
    ProblemLabel* problem_;
    std::vector<ArchiveSavedSearch> shown_;
    std::vector<QPointer<QPushButton>> openButtons_;
    std::vector<QPointer<QToolButton>> deleteButtons_;
};

} // namespace mirvak
