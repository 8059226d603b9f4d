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
    // The palette shows the same text, so the menu binds exactly what it
    // reads.
    return QKeySequence::fromString(QString::fromStdString(shortcut.displayText()), QKeySequence::PortableText);
}

void MarkMomentMenuButton::run(RecorderStore& store, const std::function<void()>& reviewNote) {
    if (store.canMarkMoment()) {
        store.markMoment(hostUptime());
    } else if (reviewNote) {
        reviewNote();
    }
}

} // namespace mirvak
