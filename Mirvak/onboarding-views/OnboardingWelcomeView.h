#pragma once

#include "Mirvak/ui/Theme.h"

#include <QWidget>

namespace mirvak {

// The welcome step's content: three equal columns, each a badge in the
// theme's accent over a short caption, naming what the recorder does.
// No state and no actions; the host's footer leaves the step.
class OnboardingWelcomeView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingWelcomeView(const Theme& theme, QWidget* parent = nullptr);

    // The items, left to right: symbol and caption.
    static const std::vector<std::pair<std::string, std::string>>& items();
};

} // namespace mirvak
