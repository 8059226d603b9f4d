#pragma once

#include "MirvakCore/search/ReviewRepeatRange.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QAction;

namespace mirvak {

class ReviewPlaybackModel;
class UserDefaults;

// The review's "Listening tools": a collapsible group for close listening —
// back and forward through the positions the playhead jumped between, a
// jump to a typed time, A–B repeat, a sleep timer and the context replayed
// when playback resumes. It holds no playback logic: each action is an
// operation of the playback model, and it redraws from the model's state.
// Its own state is only whether it is open, the typed time and the stored
// context setting ("review.contextMirvakSeconds").
// GUI thread only. The playback model is held weakly.
class ReviewListeningControls : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* contextKey = "review.contextMirvakSeconds";
    static constexpr double contextChoices[] = {0, 3, 5, 10};
    static constexpr int sleepMinutes[] = {5, 15, 30, 60};

    // Seconds since 1970: what the countdown counts down from.
    using Clock = std::function<double()>;

    ReviewListeningControls(ReviewPlaybackModel& playback, bool commandsEnabled,
                            std::shared_ptr<UserDefaults> defaults, QWidget* parent = nullptr, Clock clock = {});
    ~ReviewListeningControls() override;

    bool commandsEnabled() const { return commandsEnabled_; }
    void setCommandsEnabled(bool enabled);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    // --- Rules, callable without a display ---------------------------------
    // Loaded, without an error and with a duration.
    static bool isPlaybackReady(const ReviewPlaybackModel& playback);
    // "Repeating 1:05–1:12".
    static std::string repeatingText(const ReviewRepeatRange& range);
    // "Pauses in 0:42", never below zero.
    static std::string countdownText(double deadline, double now);
    // The stored context choice the model gets: 0 unless it is one offered.
    static double contextSeconds(std::optional<double> stored);

    // --- Actions -------------------------------------------------------------
    void submitJump();
    void markRepeatEnd();
    void syncContextSetting();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void contextChosen(int index);

    QPointer<ReviewPlaybackModel> playback_;
    bool commandsEnabled_ = false;
    bool expanded_ = false;
    std::shared_ptr<UserDefaults> defaults_;
    Clock clock_;

    QToolButton* disclosure_ = nullptr;
    QToolButton* header_ = nullptr;
    QWidget* content_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QLineEdit* timestamp_ = nullptr;
    QPushButton* go_ = nullptr;
    QToolButton* repeatMenuButton_ = nullptr;
    QMenu* repeatMenu_ = nullptr;
    QAction* markStart_ = nullptr;
    QAction* markEnd_ = nullptr;
    QAction* repeatDivider_ = nullptr;
    QAction* clearRepeat_ = nullptr;
    QToolButton* sleepMenuButton_ = nullptr;
    QMenu* sleepMenu_ = nullptr;
    std::vector<QAction*> sleepItems_;
    QAction* sleepDivider_ = nullptr;
    QAction* cancelSleep_ = nullptr;
    QComboBox* context_ = nullptr;
    QWidget* repeatingRow_ = nullptr;
    QLabel* repeating_ = nullptr;
    QWidget* countdownRow_ = nullptr;
    QLabel* countdown_ = nullptr;
    QLabel* notice_ = nullptr;
    QTimer* ticker_ = nullptr;
};

} // namespace mirvak
