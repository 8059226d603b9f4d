/*
 * Exercises the sidebar's update button through simulated enter and leave events and real focus
 * changes, then reads its size, title state and expansion. Reduced motion is switched on wherever
 * a final width is needed at once; one test leaves it off and runs the event loop until the
 * widening ends. The last test renders the narrow, hovered and disabled states side by side and
 * writes one picture for each theme and scheme.
 */
#include "Mirvak/ui/SidebarUpdateButton.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QEnterEvent>
#include <QCursor>
#include <QPixmap>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// A failed ASSERT in here returns from this helper alone; the calling test is marked failed but
// continues with its next picture.
void save(QWidget& widget, const std::string& name) {
    QApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

// Sends the event directly, so the cursor stays where it is and the button sees only what the test
// tells it.
void hover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

TEST(SidebarUpdateButton, HoverOrFocusWidensItIntoAnUpdatePill) {
    int pressed = 0;
    SidebarUpdateButton button([&] { ++pressed; });
    button.setReduceMotion(true);
    button.show();
    EXPECT_EQ(button.size(), QSize(36, 36));
    // Active, so that it can take keyboard focus (which activating gives it).
    QApplication::setActiveWindow(&button);
    // Every state is compared with an unfocused start, so the focus gained by activation is
    // dropped first.
    button.clearFocus();
    EXPECT_EQ(button.toolTip(), "Update");
    EXPECT_EQ(button.accessibleName(), "Update Mirvak");
    EXPECT_EQ(button.accessibleDescription(), "A new version is available. Opens update details.");

    // pointer inside | keyboard focus | shows the word
    const struct {
        bool hovered;
        bool focused;
        bool wide;
    } cases[] = {{true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    // The rows share one button and run in order: the third adds the pointer to the focus left by
    // the second, and the last takes both away, which must bring it back to 36 by 36.
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.hovered) + "/" + std::to_string(row.focused));
        hover(button, row.hovered);
        if (row.focused) {
            button.setFocus(Qt::TabFocusReason);
        } else {
            button.clearFocus();
        }
        // Stops here if the focus did not arrive, since the width check below would then judge the
        // wrong state.
        ASSERT_EQ(button.hasFocus(), row.focused);
        EXPECT_EQ(button.showsTitle(), row.wide);
        if (row.wide) {
            EXPECT_GE(button.width(), 102) << "reduced motion widens at once";
        } else {
            EXPECT_EQ(button.size(), QSize(36, 36));
        }
    }
    button.click();
    EXPECT_EQ(pressed, 1);
    button.setEnabled(false);
    button.click();
    EXPECT_EQ(pressed, 1) << "disabled, the action does not run";
}

TEST(SidebarUpdateButton, WidensWithAnimationUnlessMotionIsReduced) {
    SidebarUpdateButton button({});
    button.show();
    hover(button, true);
    // Read before the event loop runs again, so the animation has not had time to finish.
    EXPECT_LT(button.expansion(), 1.0) << "animated: not wide yet";
    EXPECT_TRUE(test::processEventsUntil([&] { return button.expansion() == 1.0; }));
    EXPECT_GE(button.width(), 102);
}

TEST(SidebarUpdateButton, ForegroundIsBlackOnTheDarkSchemeAndWhiteOnTheLight) {
    EXPECT_EQ(SidebarUpdateButton::foreground({Theme::Selection::ocean, Theme::Scheme::dark, false}), QColor(Qt::black));
    EXPECT_EQ(SidebarUpdateButton::foreground({Theme::Selection::ocean, Theme::Scheme::light, false}), QColor(Qt::white));
}

TEST(SidebarUpdateButton, Pictures) {
    for (Theme::Selection selection : Theme::selections) {
        for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            const Theme theme{selection, scheme, false};
            QWidget strip;
            strip.setPalette(theme.windowPalette());
            strip.setAutoFillBackground(true);
            strip.resize(280, 52);
            auto* narrow = new SidebarUpdateButton({}, &strip);
            auto* wide = new SidebarUpdateButton({}, &strip);
            auto* disabled = new SidebarUpdateButton({}, &strip);
            for (SidebarUpdateButton* button : {narrow, wide, disabled}) {
                button->setTheme(theme);
                // Set before the hover below, so that the picture shows the full width and not a
                // frame on the way.
                button->setReduceMotion(true);
            }
            hover(*wide, true);
            disabled->setEnabled(false);
            narrow->move(8, 8);
            // The narrow button ends at 8 + 36 = 44, before 56. A wide one of 102 ends at 158,
            // before the disabled one at 172.
            wide->move(56, 8);
            disabled->move(172, 8);
            // The strip keeps the keyboard focus and lies away from the
            // pointer, so that only the simulated hover widens a button.
            strip.setFocusPolicy(Qt::StrongFocus);
            strip.move(QCursor::pos() + QPoint(100, 100));
            strip.show();
            QApplication::processEvents();
            strip.setFocus();
            QApplication::processEvents();
            EXPECT_FALSE(narrow->showsTitle());
            // Theme and scheme are both in the name, so no picture overwrites another.
            save(strip, "sidebar-update-button-" + std::string(Theme::rawValue(selection)) + "-" +
                            (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png");
        }
    }
}

} // namespace
} // namespace mirvak
