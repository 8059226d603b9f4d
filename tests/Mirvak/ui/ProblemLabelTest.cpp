/*
 * Checks how a problem label presents its message: as plain text, wrapped when asked, with an
 * orange symbol colour, and selectable by mouse on request. Several tests reach past the label's
 * own interface to the inner QLabel that holds the text.
 */
#include "Mirvak/ui/ProblemLabel.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Skips child labels without text and takes the first that has some; gives null when there is
// none.
QLabel* textLabel(ProblemLabel& label) {
    for (auto* child : label.findChildren<QLabel*>()) {
        if (!child->text().isEmpty())
            return child;
    }
    return nullptr;
}

TEST(ProblemLabelTest, AnErrorDescriptionIsShownVerbatimNotAsRichText) {
    ProblemLabel label("<b>disk</b> & “quotes” not a key", "exclamationmark.triangle.fill");
    QLabel* text = textLabel(label);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), "<b>disk</b> & “quotes” not a key");
}

TEST(ProblemLabelTest, ALongMessageWrapsToMoreLinesInsteadOfBeingCut) {
    ProblemLabel label(QString("The catalog could not be read. ").repeated(12), "exclamationmark.triangle.fill");
    label.setWrapping(true);
    label.setFixedWidth(240);
    label.adjustSize();
    const int oneLine = QFontMetrics(textLabel(label)->font()).height();
    // Measured against the font's own line height, so no pixel count is tied to one font. Twelve
    // copies of the sentence must take more than three lines at this width.
    EXPECT_GT(label.heightForWidth(240), 3 * oneLine);
}

TEST(ProblemLabelTest, TheSymbolIsOrangeInBothSchemes) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QColor orange = ProblemLabel::symbolColor(dark);
        EXPECT_GT(orange.red(), 240);
        EXPECT_GT(orange.green(), 140);
        EXPECT_LT(orange.green(), 170);
        EXPECT_LT(orange.blue(), 20);
    }
}

TEST(ProblemLabelTest, SelectionIsTheCallersChoice) {
    ProblemLabel label("Could not load windows.", "exclamationmark.triangle.fill");
    EXPECT_FALSE(textLabel(label)->textInteractionFlags() & Qt::TextSelectableByMouse);
    label.setSelectable(true);
    EXPECT_TRUE(textLabel(label)->textInteractionFlags() & Qt::TextSelectableByMouse);
}

} // namespace
} // namespace mirvak
