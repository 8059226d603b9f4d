#pragma once

#include "MirvakCore/llm/LiveInsight.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace mirvak {

// One insight of the live insights panel: a checkbox for follow-ups, the
// text with its detail and caption, a copy button for questions and a
// dismiss button for every kind. Holds no state of its own: the panel
// builds a new row for every change.
class LiveInsightRow : public QWidget {
public:
    using StatusAction = std::function<void(LiveInsight::Status)>;

    LiveInsightRow(const LiveInsight& item, StatusAction setStatus, std::function<void()> copy,
                   QWidget* parent = nullptr);

    QCheckBox* checkbox() const { return checkbox_; }
    QLabel* textLabel() const { return text_; }
    QLabel* captionLabel() const { return caption_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* dismissButton() const { return dismiss_; }

private:
    QCheckBox* checkbox_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* caption_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* dismiss_ = nullptr;
};

} // namespace mirvak
