#pragma once

#include <QPushButton>

namespace mirvak {

// The header of an expandable group: a flat button with a chevron that
// points right while the group is collapsed and down while it is open. A
// click flips the state; the group's owner shows or hides the content on
// expandedChanged(). Assistive tools meet a push button whose description
// says whether the group is expanded.
class OnboardingDisclosure : public QPushButton {
    Q_OBJECT

public:
    explicit OnboardingDisclosure(const QString& title, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    // Emits expandedChanged() only when the state changes.
    void setExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateChevron();

    bool expanded_ = false;
};

} // namespace mirvak
