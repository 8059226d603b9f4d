#include "Mirvak/ui/SectionFocus.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace mirvak {

namespace {

bool reachable(const QWidget* control) {
    return control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) &&
           !control->focusProxy();
}

// A list, a table, a grid of cards: a surface that scrolls and takes the
// focus itself. A text editor scrolls too, but it is a field to type in.
bool isList(const QWidget* control) {
    return qobject_cast<const QAbstractScrollArea*>(control) && !qobject_cast<const QTextEdit*>(control) &&
           !qobject_cast<const QPlainTextEdit*>(control);
}

} // namespace

QWidget* SectionFocus::target(QWidget* screen) {
    if (!screen || !screen->isVisible()) {
        return nullptr;
    }
    QWidget* first = nullptr;
    // The focus chain is the Tab order; it runs through the whole window
    // and back, so the walk stops where it leaves the screen for good.
    for (QWidget* control = screen->nextInFocusChain(); control && control != screen;
         control = control->nextInFocusChain()) {
        if (!screen->isAncestorOf(control) || !reachable(control)) {
            continue;
        }
        if (isList(control)) {
            return control;
        }
        if (!first) {
            first = control;
        }
    }
    return first;
}

bool SectionFocus::enter(QWidget* screen) {
    QWidget* control = target(screen);
    if (!control) {
        return false;
    }
    control->setFocus(Qt::ShortcutFocusReason);
    return control->hasFocus();
}

} // namespace mirvak
