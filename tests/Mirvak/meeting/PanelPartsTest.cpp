// The panels' text that stays as made: its measured height follows the width
// and the font, as a plain wrapping label's does, though it is measured once
// per width.
#include "Mirvak/meeting/PanelParts.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

const QString longText = "Follow up with the design team about the launch budget before the quarter ends, "
                         "and send the customer the release plan with the metrics we agreed on.";

TEST(PanelPartsTest, FixedTextMeasuresAsAPlainWrappingLabel) {
    // selectable: Qt measures the label in a text document
    struct Case {
        const char* name;
        bool selectable;
    };
    const Case cases[] = {{"plain", false}, {"selectable", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        QLabel* plain = panelText(longText, &parent, TextStyle::callout);
        QLabel* fixed = fixedPanelText(longText, &parent, TextStyle::callout);
        if (c.selectable) {
            plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
            fixed->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        // Asked again at a width seen before, it still answers for that width.
        for (const int width : {120, 480, 120, 60, 480}) {
            SCOPED_TRACE(width);
            EXPECT_EQ(fixed->heightForWidth(width), plain->heightForWidth(width));
        }
        EXPECT_GT(fixed->heightForWidth(120), fixed->heightForWidth(480)) << "narrower wraps into more lines";

        // A larger font (the user's text size) is measured anew.
        const int before = fixed->heightForWidth(240);
        QFont larger = fixed->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        plain->setFont(larger);
        fixed->setFont(larger);
        EXPECT_GT(fixed->heightForWidth(240), before);
        EXPECT_EQ(fixed->heightForWidth(240), plain->heightForWidth(240));
    }
}

} // namespace
} // namespace mirvak
