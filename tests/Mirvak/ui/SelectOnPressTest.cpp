#include "Mirvak/ui/SelectOnPress.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

void send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The label stays plain until pressed, and the press that turns selection
// on is the one a drag continues: the user selects with one gesture.
TEST(SelectOnPressTest, TheFirstPressMakesTheTextSelectableAndADragSelects) {
    QLabel label("Budget planning with Ana");
    label.setTextFormat(Qt::PlainText);
    label.resize(300, 40);
    SelectOnPress::install(&label);
    label.show();
    QApplication::processEvents();
    EXPECT_EQ(label.textInteractionFlags() & Qt::TextSelectableByMouse, Qt::NoTextInteraction);
    EXPECT_EQ(label.cursor().shape(), Qt::IBeamCursor);

    const int y = label.height() / 2;
    const int start = label.contentsRect().left() + 1;
    send(label, QEvent::MouseButtonPress, QPoint(start, y), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    send(label, QEvent::MouseMove, QPoint(label.width() - 2, y), Qt::NoButton, Qt::LeftButton);
    send(label, QEvent::MouseButtonRelease, QPoint(label.width() - 2, y), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(label.selectedText().isEmpty());
    EXPECT_TRUE(QString("Budget planning with Ana").startsWith(label.selectedText().left(6)));
}

// A label that was already a link keeps that; selection joins it.
TEST(SelectOnPressTest, FlagsTheLabelHadAreKept) {
    QLabel label("text");
    label.setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    SelectOnPress::install(&label);
    send(label, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(label.textInteractionFlags(), Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
}

} // namespace
} // namespace mirvak
