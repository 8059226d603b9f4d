// The keyboard's focus ring of the shared style on the controls that fill
// themselves (a chosen segment on the highlight, a prominent button on its
// tint, a default button), on a heading, in the light and the dark scheme:
// drawn widgets, focused against unfocused, differ by a ring that can be
// told from what stood there. Focus the program gives shows the ring after
// a key, not after a click.
#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/ui/ApplicationStyle.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/KeyboardFocus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::FocusChange;

class FocusRingTest : public testing::Test {
protected:
    void SetUp() override {
        previousStyle_ = QApplication::style()->name();
        QApplication::setStyle(new ApplicationStyle);
        FocusRing::followInput(*QCoreApplication::instance());
    }
    void TearDown() override { QApplication::setStyle(previousStyle_); }

    // A window in `scheme` holding a field to park the focus on and the
    // control `make` builds.
    std::unique_ptr<QWidget> windowWith(Theme::Scheme scheme, const std::function<QWidget*(QWidget*)>& make,
                                        QWidget** control) {
        auto window = std::make_unique<QWidget>();
        Theme theme;
        theme.scheme = scheme;
        window->setPalette(theme.windowPalette());
        auto* row = new QHBoxLayout(window.get());
        *control = make(window.get());
        row->addWidget(*control);
        window->resize(320, 80);
        window->show();
        QApplication::processEvents();
        return window;
    }

    QString previousStyle_;
};

// name, how the control is built
struct RingCase {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
};

QWidget* chosenSegment(QWidget* parent) {
    auto* segment = new QToolButton(parent);
    segment->setText("Exact");
    segment->setCheckable(true);
    segment->setChecked(true);
    segment->setStyleSheet("QToolButton { border: 1px solid palette(mid); padding: 3px 12px; background: "
                           "palette(button); border-radius: 5px; } QToolButton:checked { background: "
                           "palette(highlight); color: palette(highlighted-text); border-color: palette(highlight); }");
    FocusRing::install(segment, 5, nullptr, FocusRing::whileChecked());
    return segment;
}

QWidget* prominentButton(QWidget* parent) {
    auto* button = new QPushButton("Start Recording", parent);
    button->setStyleSheet("QPushButton { background: palette(highlight); color: palette(highlighted-text); border: "
                          "none; border-radius: 6px; padding: 4px 12px; } QPushButton:focus { outline: none; }");
    FocusRing::install(button, 6, nullptr, [](const QWidget& control) -> std::optional<QColor> {
        return control.palette().color(QPalette::HighlightedText);
    });
    return button;
}

QWidget* defaultButton(QWidget* parent) {
    auto* button = new QPushButton("Export\u2026", parent);
    button->setDefault(true);
    return button;
}

QWidget* plainButton(QWidget* parent) { return new QPushButton("Cancel", parent); }

QWidget* heading(QWidget* parent) {
    auto* label = new QLabel("Make it yours", parent);
    label->setFocusPolicy(Qt::TabFocus);
    FocusRing::install(label, 6);
    return label;
}

const std::vector<RingCase>& ringCases() {
    static const std::vector<RingCase> cases = {
        {"chosen segment on the highlight", chosenSegment},
        {"prominent button on its fill", prominentButton},
        {"default button", defaultButton},
        {"plain button", plainButton},
        {"heading", heading},
    };
    return cases;
}

TEST_F(FocusRingTest, TheRingShowsOnEveryFillInBothSchemes) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const std::string schemeName = scheme == Theme::Scheme::dark ? "dark" : "light";
        for (const RingCase& each : ringCases()) {
            SCOPED_TRACE(std::string(each.name) + ", " + schemeName);
            QWidget* control = nullptr;
            const auto window = windowWith(scheme, each.make, &control);
            const FocusChange change = test::focusChangeOf(control);
            EXPECT_TRUE(control->hasFocus());
            EXPECT_TRUE(change.seen()) << change;
        }
    }
}

// A control given the focus by the program, after the user's last input
// was (row's column) a key or a click.
TEST_F(FocusRingTest, FocusGivenByTheProgramShowsTheRingAfterAKeyOnly) {
    // name, whether the last input is a key, whether the ring shows
    struct Case {
        const char* name;
        bool key;
        bool ring;
    };
    for (const Case& each : {Case{"after a key", true, true}, Case{"after a click", false, false}}) {
        SCOPED_TRACE(each.name);
        QWidget* control = nullptr;
        const auto window = windowWith(Theme::Scheme::light, plainButton, &control);
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        if (each.key) {
            test::pressKey(window.get(), Qt::Key_A);
        } else {
            QMouseEvent down(QEvent::MouseButtonPress, QPointF(2, 2), window->mapToGlobal(QPointF(2, 2)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &down);
        }
        EXPECT_EQ(FocusRing::lastInputWasKey(), each.key);
        FocusRing::give(control);
        QApplication::processEvents();
        EXPECT_TRUE(control->hasFocus());
        EXPECT_EQ(FocusRing::shows(*control), each.ring);
    }
}

} // namespace
} // namespace mirvak
