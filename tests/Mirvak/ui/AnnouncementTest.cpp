// A notice told to assistive technologies: its node becomes showing when it
// is told (at once, or as the widget showing it appears), and only then; a
// widget hidden and shown again does not tell its old text anew.
#include "Mirvak/ui/Announcement.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace mirvak::test {
namespace {

// Each time the node becomes showing, as a screen reader hears it.
class ShowingCounter : public QObject {
public:
    explicit ShowingCounter(QWidget* node) { node->installEventFilter(this); }
    int showings = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++showings;
        }
        return false;
    }
};

TEST(AnnouncementTest, ATextIsToldWhenItIsToldAndNotAgainWhenItsWidgetShowsAgain) {
    // Columns: the case, whether the label shows when the text is told.
    const struct {
        const char* name;
        bool shownWhenTold;
    } cases[] = {
        {"told while it shows", true},
        {"told while it is hidden", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel("Saved notes.md", &window);
        layout->addWidget(label);
        window.show();
        label->setVisible(row.shownWhenTold);
        Announcement::announce(label, label->text());
        QWidget* node = Announcement::node(label);
        ASSERT_NE(node, nullptr);
        ShowingCounter counter(node);
        if (!row.shownWhenTold) {
            EXPECT_FALSE(node->isVisible());
            label->show();
            QApplication::processEvents();
        }
        EXPECT_TRUE(node->isVisible()) << "the text is told";
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(node);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told->role(), QAccessible::Notification);
        EXPECT_EQ(told->text(QAccessible::Name), "Saved notes.md");
        const int showings = counter.showings;

        // The row closes and opens again (another meeting, a page left and
        // come back to): the old text is not news.
        label->hide();
        label->show();
        QApplication::processEvents();
        EXPECT_FALSE(node->isVisible()) << "the old text is told again";
        EXPECT_EQ(counter.showings, showings);

        // Told again, it is told again.
        Announcement::announce(label, "Saved notes again.md");
        EXPECT_TRUE(node->isVisible());
        EXPECT_EQ(told->text(QAccessible::Name), "Saved notes again.md");
    }
}

} // namespace
} // namespace mirvak::test
