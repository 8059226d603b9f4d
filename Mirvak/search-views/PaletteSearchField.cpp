/*
 * Passes edits and navigation keys out through the owner's closures and takes the owner's text
 * back through setBoundText. It listens to textEdited, which Qt sends for user edits but not for
 * setText, so text set by the owner isn't reported back to it. Entering a window leads to a
 * delayed focus request.
 */
#include "Mirvak/search-views/PaletteSearchField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace mirvak {

PaletteSearchField::PaletteSearchField(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setObjectName("paletteSearchField");
    setPlaceholderText(placeholder);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont font = this->font();
    font.setPointSizeF(20);
    setFont(font);
    setAccessibleName(accessibleLabel);
    // A transparent field over the panel's own background.
    setStyleSheet("QLineEdit { background: transparent; border: none; }");
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (edited) {
            edited(text.toStdString());
        }
    });
}

void PaletteSearchField::setBoundText(const std::string& text) {
    const QString bound = QString::fromStdString(text);
    if (this->text() != bound) {
        setText(bound);
    }
}

void PaletteSearchField::keyPressEvent(QKeyEvent* event) {
    // The event is accepted even when no closure is set, so such a key neither reaches the line
    // edit nor travels on to the parent.
    const auto call = [event](const std::function<void()>& closure) {
        if (closure) {
            closure();
        }
        event->accept();
    };
    const auto step = [this, &call](int offset) { call([this, offset] { if (move) { move(offset); } }); };
    // Modified arrows (selection, word moves) stay the field's.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Keypad keys carry a modifier flag of their own; with it masked out above, the keypad's Enter
    // still submits.
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
            step(-1);
            return;
        case Qt::Key_Down:
            step(1);
            return;
        case Qt::Key_PageUp:
            step(-pageStep);
            return;
        case Qt::Key_PageDown:
            step(pageStep);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            call(submit);
            return;
        case Qt::Key_Escape:
            call(cancel);
            return;
        default:
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

bool PaletteSearchField::event(QEvent* event) {
    const bool handled = QLineEdit::event(event);
    // Entering a window: on first show and whenever the field is moved into
    // another window.
    if (event->type() == QEvent::Show || (event->type() == QEvent::ParentChange && isVisible())) {
        // A field reparented while hidden makes its request later, from the Show event.
        requestFocus();
    }
    return handled;
}

void PaletteSearchField::requestFocus() {
    QPointer<PaletteSearchField> self(this);
    QWidget* window = this->window();
    // By the next turn the field may be gone, hidden or in another window, so all three are
    // checked. The window pointer is merely compared, never dereferenced, as that window may have
    // been destroyed.
    QTimer::singleShot(0, this, [self, window] {
        if (self && self->window() == window && self->isVisible()) {
            self->activateWindow();
            self->setFocus(Qt::OtherFocusReason);
        }
    });
}

} // namespace mirvak
