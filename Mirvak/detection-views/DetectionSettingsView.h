#pragma once

#include "Mirvak/recorder/MomentShortcut.h"

#include <QScrollArea>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace mirvak {

class DetectionCoordinator;
struct DetectionPreferences;
class DetectionHealthView;
class ProblemLabel;
class RecorderStore;

// The "Detection" tab of the settings window: what the detector may do,
// which providers and sources count, the shortcuts and start at login, the
// health of detection and the setup actions (bridges, extension folder,
// diagnostics, journal).
//
// It keeps no state: every control shows a field of the coordinator's
// preferences and writes a full edited copy back through the recorder;
// every status comes from the coordinator, whose `changed()` it follows.
// Without a coordinator the tab is empty.
class DetectionSettingsView : public QScrollArea {
    Q_OBJECT

public:
    // The blocks of other areas the tab embeds, and the desktop's services
    // it uses; the shell fills them. A block left empty is not shown.
    struct Blocks {
        std::function<QWidget*(QWidget* parent)> startAtLogin;
        std::function<QWidget*(QWidget* parent)> momentShortcutSettings;
        std::function<QWidget*(QWidget* parent)> permissions;
        // The mark-moment shortcut as the desktop writes it ("Ctrl+M").
        std::function<std::string(const MomentShortcut&)> shortcutText;
        // Shows a folder in the file manager.
        std::function<void(const std::filesystem::path&)> openFolder;
    };

    static constexpr const char* browserKeys[] = {"chrome", "edge", "brave"};
    static constexpr double graceChoices[] = {60.0, 90.0, 120.0};

    DetectionSettingsView(RecorderStore& store, Blocks blocks, QWidget* parent = nullptr);

    void refresh();
    // Opens the coordinator's journal folder; the folder is not checked.
    void showDetectionJournal();

    QWidget* content() const { return content_; }
    QComboBox* modePicker() const { return mode_; }
    QComboBox* gracePicker() const { return grace_; }
    QCheckBox* hotkeySwitch() const { return hotkey_; }
    const std::vector<QCheckBox*>& providerSwitches() const { return providers_; }
    QCheckBox* nativeSwitch() const { return native_; }
    QCheckBox* browserSwitch() const { return browser_; }
    QLabel* shortcutNote() const { return shortcutNote_; }
    QLabel* microphoneNote() const { return microphoneNote_; }
    QLabel* nativeStatusLabel() const { return nativeStatus_; }
    QLabel* nativeStatusIcon() const { return nativeIcon_; }
    QLabel* browserStatusLabel() const { return browserStatus_; }
    QWidget* setupMessageRow() const { return setupMessageRow_; }
    QLabel* setupMessageLabel() const { return setupMessage_; }
    ProblemLabel* journalProblemLabel() const { return journalProblem_; }
    DetectionHealthView* healthView() const { return health_; }

private:
    void build(DetectionCoordinator& detection);
    void apply(const std::function<void(DetectionPreferences&)>& edit);

    RecorderStore& store_;
    DetectionCoordinator* detection_ = nullptr;
    Blocks blocks_;
    QWidget* content_ = nullptr;
    DetectionHealthView* health_ = nullptr;
    QComboBox* mode_ = nullptr;
    QComboBox* grace_ = nullptr;
    QCheckBox* hotkey_ = nullptr;
    QLabel* shortcutNote_ = nullptr;
    std::vector<QCheckBox*> providers_;
    QLabel* microphoneNote_ = nullptr;
    QCheckBox* native_ = nullptr;
    QLabel* nativeStatus_ = nullptr;
    QLabel* nativeIcon_ = nullptr;
    QCheckBox* browser_ = nullptr;
    QLabel* browserStatus_ = nullptr;
    QWidget* setupMessageRow_ = nullptr;
    QLabel* setupMessage_ = nullptr;
    ProblemLabel* journalProblem_ = nullptr;
};

} // namespace mirvak
