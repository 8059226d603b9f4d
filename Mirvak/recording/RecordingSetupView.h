#pragma once

#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/recording/RecordingSetupRules.h"
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace mirvak {

class ChosenWindowFollower;
class RecorderStore;
class RecordingOptionsView;
class WindowPickerView;

// The page on which the user prepares and starts a manual recording: what
// is recorded, the meeting window (chosen in the window picker), an
// optional title, the microphone in use and a status line above the start
// button. The options chosen here apply to the recording started from this
// page only; "Use Defaults" reloads the stored ones.
//
// A start runs in two recorder steps: verifySelectedWindow checks access
// and the window again (the only wait) and stores the window and title;
// then startRecording launches the capture. While the page shows, the
// chosen window follows the desktop (ChosenWindowFollower): a closed one is
// forgotten, and after a restart the window last chosen is chosen again. Refusals of the first step stay
// in the status line until the next start or window choice; the second
// reports its own failures. While a start runs the card and the button are
// disabled. When the page goes away during the check, the check is asked to
// stop and its answer is dropped without a message.
//
// Main thread only. Redraws from the recorder on every change.
class RecordingSetupView : public QWidget {
    Q_OBJECT

public:
    explicit RecordingSetupView(RecorderStore& store, QWidget* parent = nullptr);
    ~RecordingSetupView() override;

    const RecordingOptions& options() const { return options_; }
    bool isStarting() const { return isStarting_; }
    const std::optional<std::string>& problem() const { return problem_; }
    // The window chosen in the recorder that is still among its windows.
    std::optional<WindowChoice> selectedWindow() const;
    bool needsWindow() const { return options_.video || options_.applicationAudio; }
    RecordingSetupRules::State rulesState() const;

    // The user's actions, also for tests.
    void start();
    void chooseWindow();
    void selectWindow(const WindowChoice& choice);
    void useDefaults();
    void setOptions(const RecordingOptions& options);

    // The open window picker sheet, if any.
    WindowPickerView* windowPicker() const { return picker_; }
    QPushButton* startButton() const { return start_; }
    QLineEdit* titleField() const { return title_; }
    QLabel* statusLabel() const { return statusText_; }
    QWidget* windowChoice() const;
    RecordingOptionsView* optionsView() const { return optionsView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class WindowChoiceCard;
    struct StartTask;

    void refresh();
    void layoutFooter();
    void finishStart(const std::string* problem);

    RecorderStore& store_;
    RecordingOptions options_;
    bool isStarting_ = false;
    std::optional<std::string> problem_;
    std::shared_ptr<StartTask> startTask_;
    bool refreshing_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* card_ = nullptr;
    RecordingOptionsView* optionsView_ = nullptr;
    WindowChoiceCard* windowCard_ = nullptr;
    QLabel* microphoneNote_ = nullptr;
    QLineEdit* title_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* start_ = nullptr;
    QWidget* buttons_ = nullptr;
    QWidget* startProgress_ = nullptr;
    WindowPickerView* picker_ = nullptr;
    ChosenWindowFollower* follower_ = nullptr;
    std::string shownSymbol_;
};

} // namespace mirvak
