#pragma once

#include "Mirvak/recorder/RecordingIndicatorNotice.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <string>
#include <string_view>

namespace mirvak {

// Draws one notice of the recording indicator inside the 320 × 76 panel:
// on a rounded translucent card, the status badge (its symbol in the
// status colour on a faint square), the headline (the notice's message,
// else the status title), the meeting title ("Mirvak" when empty) and a
// vertical grip. The whole card is one accessible element; it takes no
// mouse events, so a press anywhere reaches the panel, which moves.
class RecordingIndicatorView : public QWidget {
    Q_OBJECT

public:
    explicit RecordingIndicatorView(QWidget* parent = nullptr);

    void setNotice(RecordingIndicatorNotice notice);
    const RecordingIndicatorNotice& notice() const { return notice_; }
    void setTheme(const Theme& theme);
    // The desktop asks for no transparency: the card is the opaque window
    // colour. No Linux desktop says so today; kept for when one does.
    void setReduceTransparency(bool reduce);

    // The rules the view draws by, as plain functions.
    static std::string_view symbol(const RecordingIndicatorNotice& notice);
    // The status colour; none for "Recording stopped", which takes the
    // secondary text colour.
    static std::optional<Theme::Rgb> statusColor(RecordingIndicatorStatus status, const Theme& theme);
    static std::string headline(const RecordingIndicatorNotice& notice);
    static std::string secondLine(const RecordingIndicatorNotice& notice);
    // "Mirvak. <headline>. <meeting title as stored>".
    static std::string accessibleText(const RecordingIndicatorNotice& notice);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecordingIndicatorNotice notice_;
    Theme theme_;
    bool reduceTransparency_ = false;
};

} // namespace mirvak
