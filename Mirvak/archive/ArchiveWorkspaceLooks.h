#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace mirvak {

// The few looks the organisation popovers and sheets share: link-styled
// buttons, the labels of picker rows, secondary text. Their text styles come
// from TextStyle.
struct ArchiveWorkspaceLooks {
    // A flat push button drawn in the palette's link colour, without a
    // frame; it keeps its keyboard focus and accessible name.
    static QPushButton* linkButton(const QString& title, QWidget* parent);
    // The label of a picker row; every row of the Filters popover gives its
    // label the same width, so that the pickers line up.
    static QLabel* rowLabel(const QString& text, QWidget* parent);
    static constexpr int rowSpacing = 12;
    // A label in the secondary text colour.
    static QLabel* secondaryLabel(const QString& text, QWidget* parent);
};

} // namespace mirvak
