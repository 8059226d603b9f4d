#pragma once

#include <QFrame>

#include "MirvakCore/processing/MeetingSpeakerProfile.h"
#include "MirvakCore/processing/SpeakerProfileAppearance.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace mirvak {

// The popup that names one speaker profile and picks its avatar for one
// meeting: the heading, the name field (the transcript's name as its
// placeholder), the "Avatar" picker (Initials, then each symbol of the
// avatar table shown as its icon; the stored names stay the symbol names),
// the note that a label verifies nothing, and Cancel and Save. 300 px wide,
// placed below the control it was opened from.
//
// It stores nothing itself: Save reports the entered values through
// `saveRequested` and the popup stays open until its owner closes it (a
// refused save keeps it open with the values as entered); Cancel closes
// it. Closing it any way emits `closed`.
class SpeakerAppearanceEditor : public QFrame {
    Q_OBJECT

public:
    static constexpr int popupWidth = 300;

    SpeakerAppearanceEditor(const MeetingSpeakerProfile& profile, const SpeakerProfileAppearance& stored,
                            QWidget* parent = nullptr);

    const std::string& profileID() const { return profileID_; }
    // The values as entered: the name untrimmed, the chosen symbol.
    SpeakerProfileAppearance entered() const;
    // Save is disabled while a save runs.
    void setSaving(bool saving);
    // Shows the popup with its top left corner below `anchor`.
    void openBelow(QWidget* anchor);

    QLineEdit* nameField() const { return name_; }
    QComboBox* avatarPicker() const { return avatar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

signals:
    void saveRequested();
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::string profileID_;
    QLineEdit* name_ = nullptr;
    QComboBox* avatar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace mirvak
