// Checkable buttons whose view hears the click, chosen through the
// accessible Toggle action as a screen reader chooses them.
#include "Mirvak/ui/CheckableButtonAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace mirvak {
namespace {

// A chip whose view decides its check: a click only asks.
class AskingChip : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // QAbstractButton runs this during a click, before it emits clicked; the base version would
    // flip the check. With an empty body clicked still goes out, and the check stays as it is
    // until setChecked is called.
    void nextCheckState() override {}
};

// A box that asks for the other state and waits for the saved one.
class AskingBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    // Must be set before the first click, since calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(bool)> requested;

protected:
    // The check has not changed yet at this point, so an unchecked box asks for true. Whoever
    // answers sets the state with setChecked, which does not come back here.
    void nextCheckState() override { requested(!isChecked()); }
};

// One control, built in `window`: the button a screen reader toggles,
// what the view did about it, and whether the button reads as it should
// after it.
struct Fixture {
    // Owned by the window passed to make, so this pointer and the two functions below are good
    // only while that window lives.
    QAbstractButton* button = nullptr;
    std::function<std::string()> chosen;
    std::function<bool()> checkedAsChosen;
};

// An ASSERT that fails in here leaves only this function, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
void toggle(QAbstractButton* button) {
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(described, nullptr);
    // Qt can describe a button by itself, so the cast makes sure that the installed class is the
    // one answering.
    ASSERT_NE(dynamic_cast<CheckableButtonAccessible*>(described), nullptr);
    QAccessibleActionInterface* actions = described->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

// name; the control; what the view holds after Toggle
struct Case {
    const char* name;
    // The string is shared because the signal handlers hold on to it: in the loop below chosen is
    // declared after window and so goes first, while the handlers live until the window deletes
    // its controls.
    std::function<Fixture(QWidget& window, std::shared_ptr<std::string> chosen)> make;
    std::string expected;
};

TEST(CheckableButtonAccessibleTest, ToggleChoosesAsAClickDoes) {
    const Case cases[] = {
        {"a chip the view checks once chosen",
         [](QWidget& window, std::shared_ptr<std::string> chosen) {
             auto* chip = new AskingChip("Ana Lima", &window);
             chip->setCheckable(true);
             CheckableButtonAccessible::install(chip);
             QObject::connect(chip, &QAbstractButton::clicked, [chip, chosen] {
                 *chosen = "Ana Lima";
                 chip->setChecked(true);
             });
             return Fixture{chip, [chosen] { return *chosen; }, [chip] { return chip->isChecked(); }};
         },
         "Ana Lima"},
        {"a segment of an exclusive group",
         [](QWidget& window, std::shared_ptr<std::string> chosen) {
             auto* group = new QButtonGroup(&window);
             QAbstractButton* last = nullptr;
             for (const char* title : {"All", "Open", "Resolved"}) {
                 auto* segment = new QToolButton(&window);
                 segment->setText(title);
                 segment->setCheckable(true);
                 CheckableButtonAccessible::install(segment);
                 // The number of buttons before the addition serves as the id, which gives All 0,
                 // Open 1 and Resolved 2.
                 group->addButton(segment, group->buttons().size());
                 last = segment;
             }
             // Starts with the first segment checked, so that choosing the last one has to uncheck
             // it through the group's exclusivity.
             group->buttons().front()->setChecked(true);
             // idClicked follows a click and not setChecked, so the string would stay empty if
             // Toggle merely set the check.
             QObject::connect(group, &QButtonGroup::idClicked,
                              [group, chosen](int id) { *chosen = group->button(id)->text().toStdString(); });
             return Fixture{last, [chosen] { return *chosen; },
                            [last, group] { return last->isChecked() && !group->buttons().front()->isChecked(); }};
         },
         "Resolved"},
        {"a tool button of a checkable action",
         [](QWidget& window, std::shared_ptr<std::string> chosen) {
             auto* action = new QAction("Transcript", &window);
             action->setCheckable(true);
             // triggered, unlike toggled, is not emitted by setChecked. The button hands its click
             // to the default action, which starts unchecked, so on arrives as true.
             QObject::connect(action, &QAction::triggered,
                              [chosen](bool on) { *chosen = on ? "shown" : "hidden"; });
             auto* button = new QToolButton(&window);
             button->setDefaultAction(action);
             CheckableButtonAccessible::install(button);
             return Fixture{button, [chosen] { return *chosen; },
                            [button, action] { return button->isChecked() && action->isChecked(); }};
         },
         "shown"},
        {"a box that asks for the saved state",
         [](QWidget& window, std::shared_ptr<std::string> chosen) {
             auto* box = new AskingBox("Done", &window);
             box->requested = [chosen, box](bool done) {
                 *chosen = done ? "done" : "open";
                 box->setChecked(done);
             };
             CheckableButtonAccessible::install(box);
             return Fixture{box, [chosen] { return *chosen; }, [box] { return box->isChecked(); }};
         },
         "done"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QWidget window;
        auto chosen = std::make_shared<std::string>();
        const Fixture fixture = each.make(window, chosen);
        window.show();
        ASSERT_NO_FATAL_FAILURE(toggle(fixture.button));
        EXPECT_EQ(fixture.chosen(), each.expected);
        EXPECT_TRUE(fixture.checkedAsChosen());
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(fixture.button)->state().checked);
    }
}

// Toggle on a chip whose view refuses leaves it unchecked, as a click does.
TEST(CheckableButtonAccessibleTest, ARefusedChoiceStaysUnchecked) {
    QWidget window;
    auto* chip = new AskingChip("Grace", &window);
    chip->setCheckable(true);
    CheckableButtonAccessible::install(chip);
    int asked = 0;
    QObject::connect(chip, &QAbstractButton::clicked, [&] { ++asked; });
    ASSERT_NO_FATAL_FAILURE(toggle(chip));
    // One click arrived, so the chip is unchecked because nobody checked it, not because the
    // action was lost.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(chip->isChecked());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(chip)->state().checked);

    chip->setEnabled(false);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(chip)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    // Asked for although it is not listed, since a caller need not look at actionNames first; the
    // count must stay at 1.
    QAccessible::queryAccessibleInterface(chip)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(asked, 1) << "a disabled chip takes no action";
}

// Read as Qt reads the button: its name, its role and its check.
TEST(CheckableButtonAccessibleTest, ReadsAsTheButtonItDescribes) {
    QWidget window;
    // A single & marks the shortcut letter and is dropped from the name, while && stands for one
    // literal &.
    auto* named = new QPushButton("&Audio && Video", &window);
    named->setCheckable(true);
    named->setChecked(true);
    // Described once before, as the desktop's bridge may have done.
    ASSERT_NE(QAccessible::queryAccessibleInterface(named), nullptr);
    // Qt caches the interface it makes for an object, so install has to displace the one left by
    // the query above.
    CheckableButtonAccessible::install(named);
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(named);
    ASSERT_NE(dynamic_cast<CheckableButtonAccessible*>(described), nullptr);
    EXPECT_EQ(described->text(QAccessible::Name), "Audio & Video");
    EXPECT_EQ(described->role(), QAccessible::CheckBox);
    EXPECT_TRUE(described->state().checkable);
    EXPECT_TRUE(described->state().checked);

    auto* chip = new AskingChip("Ana", &window);
    chip->setCheckable(true);
    chip->setAccessibleName("Ana Lima, Microphone, 12 passages");
    // This alone moves the expected role from check box to radio button.
    chip->setAutoExclusive(true);
    CheckableButtonAccessible::install(chip);
    described = QAccessible::queryAccessibleInterface(chip);
    EXPECT_EQ(described->text(QAccessible::Name), "Ana Lima, Microphone, 12 passages");
    EXPECT_EQ(described->role(), QAccessible::RadioButton);
    EXPECT_FALSE(described->state().checked);
}

} // namespace
} // namespace mirvak
