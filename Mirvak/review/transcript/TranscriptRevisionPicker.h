#pragma once

#include <QComboBox>
#include <QString>

class QFontMetrics;

namespace mirvak {

// The transcript pane's revision picker: a combo box whose closed label
// keeps the end of a long revision label, the time that tells copies of one
// track apart, where a plain combo box would cut the label at its end. The
// list shows every label whole; the owner gives the closed picker the whole
// label as its tool tip and accessible description.
class TranscriptRevisionPicker : public QComboBox {
public:
    explicit TranscriptRevisionPicker(QWidget* parent = nullptr);

    // What the closed picker shows of `label` ("<track> · <kind> · <date>,
    // <time>") in `width` pixels drawn with `metrics`, the first that fits:
    // the whole label; the label with its date left out ("Application
    // audio · Names from other tracks · … 10:14 AM"); that with the track's
    // name cut at its end, at least four letters of it left ("Applica… ·
    // Names from other tracks · … 10:14 AM"); else the label with its middle
    // left out ("Application audio · Names…, 2027, 10:14 AM"). The track it
    // starts with and the time it ends with always stay, and the kind as
    // long as there is room for it.
    static QString closedText(const QString& label, const QFontMetrics& metrics, int width);

    // What the closed picker shows now: `closedText` of the current label in
    // the room its style leaves for the label.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirvak
