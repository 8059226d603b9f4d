#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace mirvak {

class SemanticSearchModel;

// The archive's two-segment choice between exact search and search by
// meaning ("Exact", "Meaning"), announced as "Search mode". Choosing a
// segment sets the model's mode (which the model stores); the segments
// follow the model when the mode changes elsewhere. GUI thread only.
class SemanticSearchModePicker : public QWidget {
    Q_OBJECT

public:
    explicit SemanticSearchModePicker(SemanticSearchModel& model, QWidget* parent = nullptr);

    QAbstractButton* exactButton() const;
    QAbstractButton* meaningButton() const;

private:
    void follow();

    SemanticSearchModel& model_;
    QButtonGroup* segments_ = nullptr;
};

} // namespace mirvak
