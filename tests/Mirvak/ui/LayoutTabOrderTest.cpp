// Tab through a container in the order its layouts show its controls: a
// column whose rows are filled in later, a row laid right to left, a grid
// filled out of order, a scroll area's content and a spin box that hands
// its focus to its own field; and once followed, rows made later take
// their place without another call.
#include "Mirvak/ui/LayoutTabOrder.h"

#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

QPushButton* button(const char* name, QWidget* parent) {
    auto* made = new QPushButton(name, parent);
    made->setObjectName(name);
    return made;
}

std::vector<std::string> names(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> result;
    for (const QWidget* widget : widgets) {
        result.push_back(widget->objectName().toStdString());
    }
    return result;
}

// The controls this file named in the focus chain from `start` onwards
// (not Qt's own parts, such as the spin box's field), as Tab walks it, for
// `count` stops: the chain, not what is on screen.
std::vector<std::string> chainFrom(QWidget* start, std::size_t count) {
    std::vector<std::string> result;
    QWidget* at = start;
    while (result.size() < count) {
        const QString name = at->objectName();
        if ((at->focusPolicy() & Qt::TabFocus) && !name.isEmpty() && !name.startsWith("qt_")) {
            result.push_back(at->objectName().toStdString());
        }
        at = at->nextInFocusChain();
        if (at == start) {
            break;
        }
    }
    return result;
}

// A column: a header button; a section whose rows arrive later, above its
// own bar; a scroll area's strip of chips; a row laid right to left; a
// grid filled out of order; a spin box; a footer button.
struct Column {
    Column() {
        window->resize(400, 600);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(button("header", window.get()));
        section = new QWidget(window.get());
        auto* sectionLayout = new QVBoxLayout(section);
        rows = new QVBoxLayout;
        sectionLayout->addLayout(rows);
        sectionLayout->addWidget(button("sectionBar", section));
        layout->addWidget(section);

        auto* strip = new QScrollArea(window.get());
        strip->setFocusPolicy(Qt::NoFocus);
        strip->setWidgetResizable(true);
        auto* chips = new QWidget;
        auto* chipRow = new QHBoxLayout(chips);
        chipRow->addWidget(button("chipA", chips));
        chipRow->addWidget(button("chipB", chips));
        strip->setWidget(chips);
        layout->addWidget(strip);

        auto* reversed = new QHBoxLayout;
        reversed->setDirection(QBoxLayout::RightToLeft);
        reversed->addWidget(button("leading", window.get()));
        reversed->addWidget(button("trailing", window.get()));
        layout->addLayout(reversed);

        auto* grid = new QGridLayout;
        grid->addWidget(button("cell11", window.get()), 1, 1);
        grid->addWidget(button("cell00", window.get()), 0, 0);
        grid->addWidget(button("cell01", window.get()), 0, 1);
        layout->addLayout(grid);

        auto* number = new QSpinBox(window.get());
        number->setObjectName("number");
        layout->addWidget(number);
        auto* label = new QLabel("not a stop", window.get());
        label->setObjectName("label");
        layout->addWidget(label);
        layout->addWidget(button("footer", window.get()));
    }

    // A row of the section made now, with a button of its own.
    void addRow(const char* name) { rows->addWidget(button(name, section)); }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* section = nullptr;
    QVBoxLayout* rows = nullptr;
};

const std::vector<std::string> shown = {"header", "row1", "row2", "sectionBar", "chipA", "chipB", "trailing",
                                        "leading", "cell00", "cell01", "cell11", "number", "footer"};

TEST(LayoutTabOrderTest, ControlsAreListedInLayoutOrder) {
    Column column;
    column.addRow("row1");
    column.addRow("row2");
    EXPECT_EQ(names(LayoutTabOrder::controls(column.window.get())), shown);
}

TEST(LayoutTabOrderTest, ApplyChainsTheControlsAsTheyShow) {
    Column column;
    // Made after everything else: Qt chains them last.
    column.addRow("row1");
    column.addRow("row2");
    auto* header = column.window->findChild<QWidget*>("header");
    ASSERT_NE(chainFrom(header, shown.size()), shown) << "rows made later come last until applied";
    LayoutTabOrder::apply(column.window.get());
    EXPECT_EQ(chainFrom(header, shown.size()), shown);
}

TEST(LayoutTabOrderTest, AFollowedContainerPlacesRowsMadeLater) {
    Column column;
    LayoutTabOrder::follow(column.window.get());
    column.window->show();
    column.addRow("row1");
    column.addRow("row2");
    auto* header = column.window->findChild<QWidget*>("header");
    ASSERT_TRUE(test::processEventsUntil([&] { return chainFrom(header, shown.size()) == shown; }))
        << testing::PrintToString(chainFrom(header, shown.size()));
}

// A part that hides while it holds the focus (a progress row once its work
// is done) hands it to the control that follows it on screen, not to the
// one after it in the order the controls were made: the part came last,
// so Qt went round to the window's first control.
TEST(LayoutTabOrderTest, APartHiddenWithTheFocusHandsItToTheControlAfterIt) {
    Column column;
    LayoutTabOrder::follow(column.window.get());
    column.window->show();
    QApplication::setActiveWindow(column.window.get());
    auto* part = new QWidget(column.section);
    auto* partLayout = new QVBoxLayout(part);
    partLayout->addWidget(button("progress", part));
    column.rows->addWidget(part);
    part->show();
    auto* progress = part->findChild<QWidget*>("progress");
    progress->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::processEventsUntil([&] { return QApplication::focusWidget() == progress; }));
    QApplication::processEvents();
    part->hide();
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "sectionBar");
}

// Where the focus goes when a part holding it is about to hide: the first
// shown, enabled control after the part in layout order, else the nearest
// before it; never one inside the part.
TEST(LayoutTabOrderTest, TheNearestControlOutsideAPartIsAfterItElseBeforeIt) {
    // name, where the part stands, controls hidden or disabled meanwhile,
    // the control expected
    struct Case {
        const char* name;
        bool atTheEnd;
        std::vector<std::string> hidden;
        std::vector<std::string> disabled;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a part among the rows", false, {}, {}, "sectionBar"},
        {"the next control hidden", false, {"sectionBar"}, {}, "chipA"},
        {"the next controls disabled", false, {}, {"sectionBar", "chipA"}, "chipB"},
        {"a part after every control", true, {}, {}, "footer"},
        {"the last control before it hidden", true, {"footer"}, {}, "number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Column column;
        auto* part = new QWidget(c.atTheEnd ? column.window.get() : column.section);
        auto* partLayout = new QVBoxLayout(part);
        partLayout->addWidget(button("inside", part));
        if (c.atTheEnd) {
            static_cast<QVBoxLayout*>(column.window->layout())->addWidget(part);
        } else {
            column.rows->addWidget(part);
        }
        column.window->show();
        for (const std::string& name : c.hidden) {
            column.window->findChild<QWidget*>(QString::fromStdString(name))->hide();
        }
        for (const std::string& name : c.disabled) {
            column.window->findChild<QWidget*>(QString::fromStdString(name))->setEnabled(false);
        }
        QWidget* nearest = LayoutTabOrder::nearestOutside(column.window.get(), part);
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(nearest->objectName().toStdString(), c.expected);
    }
}

} // namespace
} // namespace mirvak
