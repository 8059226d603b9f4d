#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QGroupBox>

#include "Mirvak/recorder/MomentShortcut.h"

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace mirvak {

class ProblemLabel;
class RecorderStore;

// The "Mark moment shortcut" group of the settings: the shortcut in force,
// a draft of it (a key and four modifiers) checked on every edit, "Restore
// Default" (which saves nothing) and "Save Shortcut", which moves the
// system-wide hot key first, then stores the draft and hands it to the
// recorder. Any failure leaves the stored value and the hot key as they
// were and shows why; any edit of the draft clears that and "Shortcut
// saved.".
class MomentShortcutSettingsView : public QGroupBox {
    Q_OBJECT

public:
    static constexpr const char* caption =
        "Choose a letter or number with Super or Ctrl. The Mark moment button also works without a shortcut.";
    static constexpr const char* savedText = "Shortcut saved.";

    explicit MomentShortcutSettingsView(RecorderStore& store, QWidget* parent = nullptr);

    const MomentShortcut& draft() const { return draft_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool isSaved() const { return saved_; }
    // "Save Shortcut" is on offer: the draft is acceptable and differs from
    // the shortcut in force.
    bool canSave() const;

    // A new draft; an equal one changes nothing.
    void setDraft(MomentShortcut draft);
    void saveDraft();
    void restoreDefault();

    QLabel* currentLabel() const { return current_; }
    QComboBox* keyPicker() const { return key_; }
    QCheckBox* superToggle() const { return super_; }
    QCheckBox* ctrlToggle() const { return ctrl_; }
    QCheckBox* altToggle() const { return alt_; }
    QCheckBox* shiftToggle() const { return shift_; }
    ProblemLabel* problemLabel() const { return problemLabel_; }
    QLabel* savedLabel() const { return savedLabel_; }
    QPushButton* restoreButton() const { return restore_; }
    QPushButton* saveButton() const { return save_; }

private:
    void storeChanged();
    void draftFromControls();
    void refresh();

    RecorderStore& store_;
    MomentShortcut inForce_;
    MomentShortcut draft_;
    std::optional<std::string> problem_;
    bool saved_ = false;
    bool updating_ = false;

    QLabel* current_ = nullptr;
    QComboBox* key_ = nullptr;
    QCheckBox* super_ = nullptr;
    QCheckBox* ctrl_ = nullptr;
    QCheckBox* alt_ = nullptr;
    QCheckBox* shift_ = nullptr;
    ProblemLabel* problemLabel_ = nullptr;
    QLabel* savedLabel_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace mirvak
