#pragma once

#include <QWidget>

namespace mirvak {

// The card every setup step groups its content on: a rounded rectangle
// (radius 12) filled with the faintest text colour at 40 %, as wide as its
// column. It adds no padding of its own: its layout's margins are the
// content's.
class OnboardingCard : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingCard(QWidget* parent = nullptr);

    static constexpr qreal cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirvak
