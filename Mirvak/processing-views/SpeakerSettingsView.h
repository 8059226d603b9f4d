#pragma once

#include <QGroupBox>

class QCheckBox;

namespace mirvak {

class UserDefaults;

// "Speaker tags · Experimental": whether speaker tags are collected in
// Meet recordings, kept under "speakers.enabled" (on when absent), which
// the recorder reads when it starts speaker-tag capture. Toggling writes
// the key at once, true or false, never removing it.
class SpeakerSettingsView : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* key = "speakers.enabled";

    explicit SpeakerSettingsView(UserDefaults& defaults, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }

private:
    UserDefaults& defaults_;
    QCheckBox* toggle_;
};

} // namespace mirvak
