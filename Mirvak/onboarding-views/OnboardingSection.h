#pragma once

#include <QWidget>

class QLabel;

namespace mirvak {

class OnboardingCard;

// A titled card: the title in the small semibold secondary style, then the
// caller's content on a card as wide as the section, at its leading edge.
// The content brings its own padding.
class OnboardingSection : public QWidget {
    Q_OBJECT

public:
    OnboardingSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    OnboardingCard* card() const { return card_; }

private:
    QLabel* title_;
    OnboardingCard* card_;
};

} // namespace mirvak
