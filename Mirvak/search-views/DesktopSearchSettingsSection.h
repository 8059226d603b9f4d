#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace mirvak {

class DesktopSearchCoordinator;

// Settings → General → "Desktop Search": the switch that puts the meetings
// into the desktop's search, whether transcript text goes with them, how
// many are indexed and when, the last problem, and a rebuild. It keeps no
// state: it shows the coordinator and sends it every action; what shows
// when is DesktopSearchSettingsRules'.
class DesktopSearchSettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit DesktopSearchSettingsSection(DesktopSearchCoordinator& desktopSearch, QWidget* parent = nullptr);

    QCheckBox* enabledToggle() const { return enabled_; }
    QCheckBox* transcriptToggle() const { return transcript_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* rebuildButton() const { return rebuild_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    DesktopSearchCoordinator& desktopSearch_;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* transcript_ = nullptr;
    QWidget* notice_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* problemRow_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* rebuild_ = nullptr;
};

} // namespace mirvak
