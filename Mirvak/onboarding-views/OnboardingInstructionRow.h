#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;

namespace mirvak {

// A numbered step of instructions: the number in a small round badge, then
// the title and, below it, the detail, which wraps and is never cut. Screen
// readers meet it as one element that reads the title and the detail,
// without the number.
class OnboardingInstructionRow : public QWidget {
    Q_OBJECT

public:
    OnboardingInstructionRow(std::int64_t number, const QString& title, const QString& detail,
                             QWidget* parent = nullptr);

    void setDetail(const QString& detail);
    QString detail() const;

private:
    QLabel* title_;
    QLabel* detail_;
};

} // namespace mirvak
