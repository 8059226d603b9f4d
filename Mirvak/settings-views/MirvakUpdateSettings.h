#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace mirvak {

class MirvakUpdater;

// The "Updates" section of the General pane: the two automatic-update
// switches, a manual check, the restart that installs a waiting update and
// the updater's status; a copy without a feed shows only the package
// manager's note. It keeps no state and redraws on the updater's
// changed().
class MirvakUpdateSettings : public QWidget {
    Q_OBJECT

public:
    explicit MirvakUpdateSettings(MirvakUpdater& updater, QWidget* parent = nullptr);

    QCheckBox* automaticChecks() const { return checks_; }
    QCheckBox* automaticInstall() const { return install_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* installButton() const { return restart_; }
    QLabel* statusLabel() const { return status_; }
    // The status line's text: the updater's status, or for a copy without
    // a feed the package manager's note; empty when there is none.
    static QString statusText(const MirvakUpdater& updater);
    void redraw();

private:
    MirvakUpdater& updater_;
    QCheckBox* checks_ = nullptr;
    QCheckBox* install_ = nullptr;
    QLabel* installNote_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* restart_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace mirvak
