#pragma once

#include "Mirvak/detection/PossibleCallSource.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace mirvak {

// The sidebar card "Possible call in …" for the first suggested call, with
// "Record Manually…" and "Dismiss". Without a source or a call it is hidden
// and takes no space.
class PossibleCallSidebarView : public QWidget {
    Q_OBJECT

public:
    explicit PossibleCallSidebarView(PossibleCallSource* source, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* explanationLabel() const { return explanation_; }
    QPushButton* recordButton() const { return record_; }
    QPushButton* dismissButton() const { return dismiss_; }
    // Reads the source again (on each of its changes).
    void refresh();
    // Another source, or none (when the one shown goes away).
    void setSource(PossibleCallSource* source);

private:
    PossibleCallSource* source_;
    std::optional<PossibleCall> shown_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* record_ = nullptr;
    QPushButton* dismiss_ = nullptr;
};

} // namespace mirvak
