#pragma once

#include "Mirvak/ui/Theme.h"

#include <QWidget>

namespace mirvak {

// A small drawn example of the browser's extensions page that points at
// where to click: the Developer mode switch (top right) or the Load
// unpacked button (top left), highlighted in the theme's colour.
class BrowserInstallIllustration : public QWidget {
    Q_OBJECT

public:
    BrowserInstallIllustration(Theme theme, bool highlightDeveloper, QWidget* parent = nullptr);

    // The highlight colour of the theme's selection and scheme.
    static QColor highlightColor(const Theme& theme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme theme_;
    bool highlightDeveloper_;
};

} // namespace mirvak
