#pragma once

class QString;
class QWidget;

namespace mirvak {

// Tells assistive technologies a text that appeared on screen without the
// focus going to it (a notice, a banner, the outcome of an action): the
// widget showing it takes the text as its name, so that a screen reader
// reads the words shown, and a notification node over it, holding the
// text, becomes showing, which is what screen readers speak unprompted
// (Qt's bridge forwards no alert or announcement events). Told again for
// every call, also when the text repeats the last one; a call while the
// widget is hidden is told as it shows. A text told is told once: the
// widget hidden and shown again later does not tell it anew.
//
// GUI thread only.
struct Announcement {
    static void announce(QWidget* shownIn, const QString& text);
    // The notification node `shownIn` told its last text through, or null.
    static QWidget* node(QWidget* shownIn);
};

} // namespace mirvak
