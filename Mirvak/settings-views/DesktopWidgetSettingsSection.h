#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace mirvak {

class RecorderStore;

// Settings → General → "Desktop widget": whether the widget may show
// meeting titles, and why its status could not be shared, in red, while
// that is so.
class DesktopWidgetSettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit DesktopWidgetSettingsSection(RecorderStore& store, QWidget* parent = nullptr);

    QCheckBox* titlesToggle() const { return titles_; }
    QLabel* problemLabel() const { return problem_; }

private:
    void refresh();

    RecorderStore& store_;
    QCheckBox* titles_ = nullptr;
    QLabel* problem_ = nullptr;
};

} // namespace mirvak
