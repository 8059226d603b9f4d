#pragma once

class QString;
class QWidget;

namespace mirvak {

// Tells assistive technologies a text that appeared on screen without the
// focus going to it (a notice, a banner, the outcome of an action): the
// widget showing it takes the text as its name, so that a screen reader
// reads the words shown, and raises an alert, which screen readers speak
// at once. Told again for every call, also when the text repeats the last
// one.
//
// GUI thread only.
struct Announcement {
    static void announce(QWidget* shownIn, const QString& text);
};

} // namespace mirvak
