#pragma once

#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace mirvak::test {

// The window colours of `scheme` for the whole application, as the main
// window sets them.
inline void useScheme(Theme::Scheme scheme) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
}

// Lays `view` out `width` wide at the height it asks for, shows it and
// keeps its picture as `name` for a person to look at.
inline void savePicture(QWidget& view, int width, const std::string& name) {
    view.setAutoFillBackground(true);
    view.show();
    QApplication::processEvents();
    const int height = view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
    view.resize(width, height);
    QApplication::processEvents();
    const QPixmap picture = view.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(testArtifact(name).string()), "PNG"));
}

} // namespace mirvak::test
