#include "Mirvak/shell/MarkMomentMenuButton.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QString>

namespace mirvak {

std::string MarkMomentMenuButton::label(bool canMarkMoment, bool reviewNote) {
    return !canMarkMoment && reviewNote ? "Add Note at Playhead" : "Mark Moment";
}

bool MarkMomentMenuButton::enabled(bool canMarkMoment, bool reviewNote) { return canMarkMoment || reviewNote; }

QKeySequence MarkMomentMenuButton::shortcut(const MomentShortcut& shortcut) {
    const QString key = QString::fromStdString(shortcut.key);
    const QString first = key.isEmpty() ? QStringLiteral("m") : key.left(key.front().isHighSurrogate() ? 2 : 1);
    Qt::KeyboardModifiers modifiers;
    // Super is Qt's Meta: the menu shows the combination the grab uses.
    if (shortcut.command) {
        modifiers |= Qt::MetaModifier;
    }
    if (shortcut.control) {
        modifiers |= Qt::ControlModifier;
    }
    if (shortcut.option) {
        modifiers |= Qt::AltModifier;
    }
    if (shortcut.shift) {
        modifiers |= Qt::ShiftModifier;
    }
    // Qt's key codes for printable characters are their upper-case code
    // points.
    const char32_t code = first.toUpper().toUcs4().value(0, U'M');
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(code)));
}

void MarkMomentMenuButton::run(RecorderStore& store, const std::function<void()>& reviewNote) {
    if (store.canMarkMoment()) {
        store.markMoment(hostUptime());
    } else if (reviewNote) {
        reviewNote();
    }
}

} // namespace mirvak
