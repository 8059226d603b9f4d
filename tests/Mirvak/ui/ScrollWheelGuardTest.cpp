// The wheel over a scroll area scrolls it, whatever field the pointer
// passes over; a picker, number field or slider changes by the wheel only once it
// has the focus, and fields outside the area are left alone.
#include "Mirvak/ui/ScrollWheelGuard.h"

#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mirvak {
namespace {

// Builds one downward wheel notch at the widget's centre and hands it straight to that widget.
// sendEvent returns only after the event is handled, so callers can read values and the scroll
// position on the next line. The real pointer plays no part.
void turnWheelDownOver(QWidget* widget) {
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    // Qt counts wheel angles in eighths of a degree, so -120 is 15 degrees, one notch of a common
    // mouse, turned down. The pixel delta stays null, as with such a mouse.
    QWheelEvent down(inside, widget->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &down);
}

// A short area over a tall column: a picker, a number field and a seek
// bar, then room enough to scroll.
struct Pane {
    // Each field starts where a downward notch can move it: the picker at its first of three
    // items, the number at 50, the slider at 500 of 1000. The 1200 pixels of spacing against a 160
    // pixel area give the scroll bar a range to move in.
    Pane() {
        area->resize(320, 160);
        auto* content = new QWidget(area.get());
        auto* column = new QVBoxLayout(content);
        picker = new QComboBox(content);
        picker->addItems({"Local model", "AI provider", "Off"});
        number = new QSpinBox(content);
        number->setValue(50);
        seek = new QSlider(Qt::Horizontal, content);
        seek->setRange(0, 1000);
        seek->setValue(500);
        column->addWidget(picker);
        column->addWidget(number);
        column->addWidget(seek);
        column->addSpacing(1200);
        area->setWidget(content);
        ScrollWheelGuard::install(area.get());
        area->show();
        // A widget reports the focus only in the active window, so the focused cases depend on
        // this request taking effect.
        area->activateWindow();
    }
    int scrolled() const { return area->verticalScrollBar()->value(); }

    // Owns the whole pane: the area takes the content widget through setWidget, and the raw
    // pointers below are children of that content, valid only while the area lives.
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QComboBox* picker = nullptr;
    QSpinBox* number = nullptr;
    QSlider* seek = nullptr;
};

TEST(ScrollWheelGuardTest, TheWheelScrollsTheAreaAndChangesAFieldOnlyWhileItHasTheFocus) {
    struct Case {
        const char* name;
        std::function<QWidget*(Pane&)> under;
        std::function<int(Pane&)> value;
        bool focused;
        bool changes;
        bool scrolls;
    };
    // The columns are functions because each row gets a pane of its own, made later in the loop.
    const Case cases[] = {
        {"a picker passed over", [](Pane& p) { return p.picker; }, [](Pane& p) { return p.picker->currentIndex(); },
         false, false, true},
        {"a number field passed over", [](Pane& p) { return p.number; }, [](Pane& p) { return p.number->value(); },
         false, false, true},
        {"a picker the user chose", [](Pane& p) { return p.picker; }, [](Pane& p) { return p.picker->currentIndex(); },
         true, true, false},
        {"a number field the user chose", [](Pane& p) { return p.number; },
         [](Pane& p) { return p.number->value(); }, true, true, false},
        {"a seek bar passed over", [](Pane& p) { return p.seek; }, [](Pane& p) { return p.seek->value(); }, false,
         false, true},
        {"a seek bar the user chose", [](Pane& p) { return p.seek; }, [](Pane& p) { return p.seek->value(); }, true,
         true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Pane pane;
        QWidget* under = row.under(pane);
        if (row.focused) {
            under->setFocus();
            ASSERT_TRUE(test::processEventsUntil([&] { return under->hasFocus(); }));
        } else {
            EXPECT_NE(under->focusPolicy(), Qt::WheelFocus) << "the wheel would hand it the focus";
        }
        const int before = row.value(pane);
        turnWheelDownOver(under);
        // With the picker unfocused, the index stays 0 and the bar leaves 0; focused, the index
        // moves and the bar stays at 0.
        EXPECT_EQ(row.value(pane) != before, row.changes);
        EXPECT_EQ(pane.scrolled() > 0, row.scrolls);
    }
}

TEST(ScrollWheelGuardTest, FieldsAddedLaterAreCoveredAndFieldsElsewhereAreLeftAlone) {
    Pane pane;
    // Created after the guard was installed in Pane's constructor.
    auto* later = new QComboBox(pane.area->widget());
    later->addItems({"1×", "1.5×", "2×"});
    pane.area->widget()->layout()->addWidget(later);
    later->show();
    QCoreApplication::processEvents();
    turnWheelDownOver(later);
    EXPECT_EQ(later->currentIndex(), 0);

    QComboBox elsewhere;
    elsewhere.addItems({"one", "two"});
    elsewhere.show();
    QCoreApplication::processEvents();
    turnWheelDownOver(&elsewhere);
    EXPECT_EQ(elsewhere.currentIndex(), 1) << "a picker outside the area works as Qt's own";
}

} // namespace
} // namespace mirvak
