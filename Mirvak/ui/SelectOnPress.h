#pragma once

#include <QObject>

class QLabel;

namespace mirvak {

// Makes a label's text selectable by the mouse when the mouse first presses
// on it. A selectable label lays its text out as a text document, which for
// a list of hundreds of lines costs most of the list's build and layout, so
// the labels stay plain until the user reaches for one; the press that
// turns selection on already starts it. The label shows the text cursor
// from the start. Owned by the label. Threading: GUI thread only.
class SelectOnPress : public QObject {
public:
    static void install(QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SelectOnPress(QLabel* label);
};

} // namespace mirvak
