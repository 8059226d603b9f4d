#pragma once

#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "Mirvak/onboarding/WindowChoice.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class OnboardingSymbolLabel;
class RecorderStore;

// The optional ten-second test: the user chooses a window, records it as an
// ordinary meeting titled "Setup test" (the recorder stops it after ten
// seconds), watches one live level per audio source, and can open the
// finished test. The panel keeps only its chosen window, whether the
// chooser is open and a problem about the window; the rest (a test the
// worker refused, with its reason, among it) is read from the recorder and
// the setup coordinator on every refresh. Level rows are
// made again only when the set of audio tracks changes; a new level only
// moves its bar. A control that comes into sight (Record once a window is
// chosen, Stop when the test starts and again when its level rows push it
// down, Play after it) is announced, so that the page can scroll it into
// view.
class OnboardingRecordingTestView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* chooserSubtitle =
        "Select a window for your 10-second test, then start it with \u201CRecord 10-second Test\u201D.";

    explicit OnboardingRecordingTestView(RecorderStore& store, QWidget* parent = nullptr);
    ~OnboardingRecordingTestView() override;

    void refresh();

    const std::optional<WindowChoice>& testWindow() const { return testWindow_; }
    // A window chosen in the chooser (what its onSelect does).
    void chooseWindow(const WindowChoice& window);
    const std::optional<std::string>& windowProblem() const { return windowProblem_; }
    // The problem shown under the window row now, if any: the window's, or
    // why the worker refused the latest test.
    std::optional<QString> problem() const;
    bool showingWindowPicker() const { return chooser_ != nullptr; }
    QDialog* windowPicker() const { return chooser_; }
    // "Record 10-second Test": starts the test of the chosen window.
    void startTest();

    QPushButton* windowButton() const { return windowButton_; }
    QPushButton* recordButton() const { return record_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* playButton() const { return play_; }
    QString instruction() const;
    // The level rows shown now: name and bar value (0…1000), or -1 for
    // "Waiting for audio samples".
    std::vector<std::pair<QString, int>> levelRows() const;
    int levelRowBuilds() const { return levelRowBuilds_; }
    // The lowest control shown now: Play with the caption below it after a
    // test, else Stop while it runs, else Record.
    QWidget* lastControl() const;

signals:
    // `control` has just come into sight, or moved down with the content
    // above it; the page brings it into view (Play with its caption).
    void controlShown(QWidget* control);

private:
    struct LevelRowWidgets {
        std::string id;
        QWidget* row;
        QProgressBar* bar;
        QLabel* waiting;
    };

    void showWindowPicker();
    void closeWindowPicker();
    void playTest();
    void updateWindowButton();
    void updateLevels();

    RecorderStore& store_;
    std::optional<WindowChoice> testWindow_;
    std::optional<std::string> windowProblem_;
    QPointer<QDialog> chooser_;
    // The values the chooser's observers compare with their last reading.
    bool lastRecording_;
    // Whether the keyboard's focus was on the test's controls when one of
    // them went away, and is to come back to the one that stands for it
    // now, unless the user took it elsewhere meanwhile.
    bool keysWithTest_ = false;
    bool lastScreenReady_;

    QLabel* instruction_;
    QPushButton* windowButton_;
    QLabel* windowTitle_;
    QLabel* windowApp_;
    OnboardingSymbolLabel* problem_;
    QWidget* running_;
    QVBoxLayout* levels_;
    std::vector<LevelRowWidgets> levelRows_;
    int levelRowBuilds_ = 0;
    QWidget* idle_;
    QPushButton* record_;
    QPushButton* stop_;
    QWidget* played_;
    QPushButton* play_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace mirvak
