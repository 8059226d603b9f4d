/*
 * Blocks the button's signals around the change, so its other signal listeners miss it too.
 */
#include "Mirvak/ui/UserToggle.h"

#include <QSignalBlocker>

namespace mirvak {

void setCheckedQuietly(QAbstractButton* button, bool checked) {
    if (button->isChecked() == checked) {
        return;
    }
    const QSignalBlocker quiet(button);
    button->setChecked(checked);
}

} // namespace mirvak
