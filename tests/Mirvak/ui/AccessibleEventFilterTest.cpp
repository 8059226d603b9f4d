// What the application's widgets tell assistive technologies goes through
// one filter: a page built, shown, renamed, hidden or torn down tells the
// few events a reader can use, and a window tells its showing at once.
#include "Mirvak/ui/AccessibleEventFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

std::vector<std::string>* told = nullptr;
AccessibleEventFilter* filter = nullptr;

std::string kind(QAccessible::Event type) {
    switch (type) {
    case QAccessible::ObjectShow:
        return "show";
    case QAccessible::ObjectHide:
        return "hide";
    case QAccessible::NameChanged:
        return "name";
    case QAccessible::StateChanged:
        return "state";
    case QAccessible::Focus:
        return "focus";
    case QAccessible::ValueChanged:
        return "value";
    default:
        return "other";
    }
}

void handled(QAccessibleEvent* event) { filter->handle(event); }

// The widgets' events as the bridge would get them, each as "<kind>
// <object name>"; what is held to the end of a turn is told at flush().
class AccessibleEventFilterTest : public testing::Test {
public:
    AccessibleEventFilterTest()
        : sink([this](QAccessibleEvent* event) {
              std::string told = kind(event->type()) + " " + event->object()->objectName().toStdString();
              // A check box's state as the bridge reads it: as the box has
              // it when the event reaches the bridge.
              if (auto* box = qobject_cast<QCheckBox*>(event->object()); box && event->type() == QAccessible::StateChanged) {
                  told += box->isChecked() ? " checked" : " not checked";
              }
              seen.push_back(told);
          }) {
        told = &seen;
        filter = &sink;
        QAccessible::installUpdateHandler(handled);
        window.setObjectName("window");
        new QVBoxLayout(&window);
        setShown(&window, true);
        sink.flush();
        seen.clear();
    }
    ~AccessibleEventFilterTest() override { QAccessible::installUpdateHandler(nullptr); }

    // A page of two labels in the window, not yet shown.
    QWidget* page() {
        auto* page = new QWidget(&window);
        page->setObjectName("page");
        auto* column = new QVBoxLayout(page);
        for (const char* name : {"first", "second"}) {
            auto* label = new QLabel(page);
            label->setObjectName(name);
            label->setText(name);
            column->addWidget(label);
        }
        window.layout()->addWidget(page);
        return page;
    }

    // A page shown at the end of an earlier turn, its showing told.
    QWidget* shownPage() {
        QWidget* shown = page();
        setShown(shown, true);
        sink.flush();
        seen.clear();
        return shown;
    }

    // Shows or hides the widget and tells it as Qt's bridge is told where
    // a reader listens: once for each widget inside, then for the widget.
    void setShown(QWidget* widget, bool shown) {
        widget->setVisible(shown);
        const QAccessible::Event type = shown ? QAccessible::ObjectShow : QAccessible::ObjectHide;
        for (QWidget* inside : widget->findChildren<QWidget*>()) {
            QAccessibleEvent event(inside, type);
            sink.handle(&event);
        }
        QAccessibleEvent event(widget, type);
        sink.handle(&event);
    }

    // Sets the label's text and tells its new name, as Qt's bridge is told.
    void rename(QLabel* label, const char* text) {
        label->setText(text);
        QAccessibleEvent event(label, QAccessible::NameChanged);
        sink.handle(&event);
    }

    // Enables or disables the widget and tells it as Qt's bridge is told:
    // once for each widget inside, then for the widget.
    void setEnabled(QWidget* widget, bool enabled) {
        widget->setEnabled(enabled);
        QAccessible::State disabled;
        disabled.disabled = true;
        for (QWidget* inside : widget->findChildren<QWidget*>()) {
            QAccessibleStateChangeEvent event(inside, disabled);
            sink.handle(&event);
        }
        QAccessibleStateChangeEvent event(widget, disabled);
        sink.handle(&event);
    }

    // Ticks or clears the box and tells it as Qt's bridge is told.
    void toggle(QCheckBox* box) {
        box->toggle();
        QAccessible::State checked;
        checked.checked = true;
        QAccessibleStateChangeEvent event(box, checked);
        sink.handle(&event);
    }

    // Moves the slider and tells its value as Qt's bridge is told.
    void slide(QSlider* slider, int value) {
        slider->setValue(value);
        QAccessibleValueChangeEvent event(slider, value);
        sink.handle(&event);
    }

    // A shown page with a check box and a slider under the two labels.
    QWidget* controlsPage() {
        QWidget* shown = page();
        auto* box = new QCheckBox("box", shown);
        box->setObjectName("box");
        shown->layout()->addWidget(box);
        auto* slider = new QSlider(Qt::Horizontal, shown);
        slider->setObjectName("slider");
        shown->layout()->addWidget(slider);
        setShown(shown, true);
        sink.flush();
        seen.clear();
        return shown;
    }

    // Tells that the widget took the focus.
    void focus(QWidget* widget) {
        QAccessibleEvent event(widget, QAccessible::Focus);
        sink.handle(&event);
    }

    std::vector<std::string> seen;
    AccessibleEventFilter sink;
    QWidget window;
};

TEST_F(AccessibleEventFilterTest, APageTellsOnlyWhatAReaderCanUse) {
    // Columns: case, what is done to the shown window, what the bridge gets
    // by the end of the turn.
    struct Case {
        const char* name;
        std::function<void(AccessibleEventFilterTest&)> act;
        std::vector<std::string> bridge;
    };
    const std::vector<Case> cases = {
        {"a page built and shown for the first time tells it once, at its top",
         [](AccessibleEventFilterTest& test) { test.setShown(test.page(), true); },
         {"show page"}},
        {"a label tells a new name once, and the last of several while they wait",
         [](AccessibleEventFilterTest& test) {
             auto* label = test.shownPage()->findChild<QLabel*>("first");
             test.rename(label, "renamed");
             test.sink.flush();
             test.rename(label, "renamed");
             test.rename(label, "again");
             test.rename(label, "later");
         },
         {"name first", "name first"}},
        {"a page that showed before hides at its top and shows again with all inside",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.setShown(page, false);
             test.sink.flush();
             test.setShown(page, true);
         },
         {"hide page", "show first", "show second", "show page"}},
        {"a section filled in as its page still appears tells neither what shows nor what hides",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             auto* loaded = new QLabel("loaded", page);
             loaded->setObjectName("loaded");
             page->layout()->addWidget(loaded);
             test.setShown(loaded, true);
             test.setShown(page->findChild<QLabel*>("second"), false);
             test.rename(page->findChild<QLabel*>("first"), "renamed");
         },
         {"name first"}},
        {"a page built and destroyed in one turn tells nothing",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.page();
             test.setShown(page, true);
             test.rename(page->findChild<QLabel*>("first"), "renamed");
             delete page;
         },
         {}},
        {"a leaving page tells its hiding, not its controls' changes",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             AccessibleEventFilter::leaving(page);
             test.setShown(page, false);
             test.rename(page->findChild<QLabel*>("first"), "renamed");
         },
         {"hide page"}},
        {"a page disabled as a whole tells it once, at the page",
         [](AccessibleEventFilterTest& test) { test.setEnabled(test.shownPage(), false); },
         {"state page"}},
        {"a control inside a page disabled as a whole still tells its state where the focus was",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.focus(page->findChild<QLabel*>("second"));
             test.setEnabled(page, false);
         },
         {"focus second", "state second", "state page"}},
        {"controls disabled one by one each tell their state",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.setEnabled(page->findChild<QLabel*>("first"), false);
             test.setEnabled(page->findChild<QLabel*>("second"), false);
         },
         {"state first", "state second"}},
        {"a label renamed while hidden tells its last name as it shows again",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.setShown(page, false);
             test.sink.flush();
             test.rename(page->findChild<QLabel*>("first"), "renamed");
             test.rename(page->findChild<QLabel*>("first"), "again");
             test.sink.flush();
             EXPECT_EQ(test.seen, std::vector<std::string>{"hide page"});
             test.setShown(page, true);
         },
         {"hide page", "name first", "show first", "show second", "show page"}},
        {"a label renamed as its page hides tells nothing until it shows again",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.rename(page->findChild<QLabel*>("first"), "told");
             test.sink.flush();
             test.rename(page->findChild<QLabel*>("first"), "leaving");
             test.setShown(page, false);
             test.sink.flush();
             EXPECT_EQ(test.seen, (std::vector<std::string>{"name first", "hide page"}));
             test.rename(page->findChild<QLabel*>("first"), "told");
             test.setShown(page, true);
         },
         {"name first", "hide page", "show first", "show second", "show page"}},
        {"a label renamed while hidden and back to the name told shows again without one",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.rename(page->findChild<QLabel*>("first"), "told");
             test.sink.flush();
             test.setShown(page, false);
             test.sink.flush();
             test.rename(page->findChild<QLabel*>("first"), "passing");
             test.rename(page->findChild<QLabel*>("first"), "told");
             test.setShown(page, true);
         },
         {"name first", "hide page", "show first", "show second", "show page"}},
        {"a control disabled as its page hides tells it as it shows again still disabled",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.setEnabled(page->findChild<QLabel*>("first"), false);
             test.setShown(page, false);
             test.sink.flush();
             EXPECT_EQ(test.seen, std::vector<std::string>{"hide page"});
             test.setShown(page, true);
         },
         {"hide page", "state first", "show first", "show second", "show page"}},
        {"a control disabled as its page hides and enabled before it shows again tells no state",
         [](AccessibleEventFilterTest& test) {
             QWidget* page = test.shownPage();
             test.setEnabled(page->findChild<QLabel*>("first"), false);
             test.setShown(page, false);
             test.sink.flush();
             page->findChild<QLabel*>("first")->setEnabled(true);
             test.setShown(page, true);
         },
         {"hide page", "show first", "show second", "show page"}},
        {"a window tells its showing at once",
         [](AccessibleEventFilterTest& test) {
             auto* other = new QWidget(&test.window, Qt::Window);
             other->setObjectName("other");
             test.setShown(other, true);
             EXPECT_EQ(test.seen, std::vector<std::string>{"show other"});
             test.setShown(other, false);
             delete other;
         },
         {"show other", "hide other"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        seen.clear();
        each.act(*this);
        sink.flush();
        EXPECT_EQ(seen, each.bridge);
        for (QWidget* left : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            delete left;
        }
        sink.flush();
    }
}

// A reader speaks a change of the control it is on as it hears of it,
// reading the state the control has then, and only while the focus is
// still there. Columns: case, what is done to the shown window, what the
// bridge has got before the filter's moment has passed, and what by the
// end of the turn.
TEST_F(AccessibleEventFilterTest, TheControlWithTheFocusTellsEachChangeAsItComes) {
    struct Case {
        const char* name;
        std::function<void(AccessibleEventFilterTest&)> act;
        std::vector<std::string> atOnce;
        std::vector<std::string> bridge;
    };
    auto box = [](AccessibleEventFilterTest& test) { return test.window.findChild<QCheckBox*>("box"); };
    auto slider = [](AccessibleEventFilterTest& test) { return test.window.findChild<QSlider*>("slider"); };
    const std::vector<Case> cases = {
        {"a check box at the focus ticked twice in a moment tells each state",
         [&](AccessibleEventFilterTest& test) {
             test.controlsPage();
             test.focus(box(test));
             test.toggle(box(test));
             test.toggle(box(test));
         },
         {"focus box", "state box checked", "state box not checked"},
         {"focus box", "state box checked", "state box not checked"}},
        {"a state changed just before Tab is told before the next control",
         [&](AccessibleEventFilterTest& test) {
             test.controlsPage();
             test.focus(box(test));
             test.toggle(box(test));
             test.focus(slider(test));
         },
         {"focus box", "state box checked", "focus slider"},
         {"focus box", "state box checked", "focus slider"}},
        {"a slider at the focus tells its value at once",
         [&](AccessibleEventFilterTest& test) {
             test.controlsPage();
             test.focus(slider(test));
             test.slide(slider(test), 10);
             test.focus(box(test));
         },
         {"focus slider", "value slider", "focus box"},
         {"focus slider", "value slider", "focus box"}},
        {"a control without the focus waits, and tells its last value once",
         [&](AccessibleEventFilterTest& test) {
             test.controlsPage();
             test.focus(box(test));
             test.slide(slider(test), 10);
             test.slide(slider(test), 20);
             test.toggle(box(test));
         },
         {"focus box", "state box checked"},
         {"focus box", "state box checked", "value slider"}},
        {"what waits of a control is told before the focus leaves it",
         [&](AccessibleEventFilterTest& test) {
             QWidget* shown = test.controlsPage();
             auto* first = shown->findChild<QLabel*>("first");
             test.focus(first);
             test.rename(first, "renamed");
             test.rename(shown->findChild<QLabel*>("second"), "renamed");
             test.focus(box(test));
         },
         {"focus first", "name first", "focus box"},
         {"focus first", "name first", "focus box", "name second"}},
        {"a new value of a node that offers none tells nothing",
         [&](AccessibleEventFilterTest& test) {
             QWidget* shown = test.controlsPage();
             auto* first = shown->findChild<QLabel*>("first");
             test.focus(first);
             QAccessibleValueChangeEvent event(first, 10);
             test.sink.handle(&event);
             QAccessibleValueChangeEvent other(shown->findChild<QLabel*>("second"), 10);
             test.sink.handle(&other);
         },
         {"focus first"},
         {"focus first"}},
        {"the control at the focus on a leaving page tells nothing",
         [&](AccessibleEventFilterTest& test) {
             QWidget* shown = test.controlsPage();
             test.focus(box(test));
             AccessibleEventFilter::leaving(shown);
             test.toggle(box(test));
         },
         {"focus box"},
         {"focus box"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        seen.clear();
        each.act(*this);
        EXPECT_EQ(seen, each.atOnce);
        sink.flush();
        EXPECT_EQ(seen, each.bridge);
        for (QWidget* left : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            delete left;
        }
        sink.flush();
    }
}

} // namespace
} // namespace mirvak
