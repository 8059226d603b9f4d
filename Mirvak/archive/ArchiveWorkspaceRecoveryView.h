#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mirvak {

class ArchiveWorkspaceModel;
class ProblemLabel;

// The block the organisation sheets place above their buttons while the
// model holds a problem: the problem as given, "Reload Organization"
// (disabled while the model saves or loads), the promise that a reload
// keeps the sheet's draft, and a busy line while the reload runs. It only
// starts the model's load; everything it shows comes from the model, and
// without a problem it is hidden and takes no space. GUI thread only.
class ArchiveWorkspaceRecoveryView : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveWorkspaceRecoveryView(ArchiveWorkspaceModel& workspace, QWidget* parent = nullptr);

    ProblemLabel* problemLine() const { return problem_; }
    QPushButton* reloadButton() const { return reload_; }
    QWidget* busyIndicator() const { return busy_; }

private:
    void refresh();

    ArchiveWorkspaceModel& workspace_;
    ProblemLabel* problem_;
    QPushButton* reload_;
    QWidget* busy_;
};

} // namespace mirvak
