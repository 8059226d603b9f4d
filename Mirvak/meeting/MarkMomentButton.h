#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QWidget>

#include "MirvakCore/artifacts/MomentMarker.h"

#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace mirvak {

class ProblemLabel;
class RecorderStore;

// The button beside a running recording that marks the current moment,
// with the user's shortcut at its trailing edge, and below it the last
// problem saving a moment, when the last moment was marked, or why
// marking is not available now. It keeps nothing of its own: it redraws
// from the recorder whenever the recorder changes.
class MarkMomentButton : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* help =
        "Save this moment. Add a note in Mirvak; a title will be suggested after transcription.";

    // What the status line shows: the first case that applies.
    struct Facts {
        bool canMarkMoment = false;
        bool isRecording = false;
        std::optional<MomentMarker> lastMarkedMoment;
        std::optional<std::string> momentProblem;
    };
    struct Status {
        enum class Kind { none,
                          problem,
                          marked,
                          hint };
        Kind kind = Kind::none;
        std::string text;
        bool operator==(const Status&) const = default;
    };
    static Status status(const Facts& facts);

    explicit MarkMomentButton(RecorderStore& store, QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }
    QLabel* shortcutLabel() const { return shortcut_; }
    ProblemLabel* problemLabel() const { return problem_; }
    QLabel* statusLabel() const { return status_; }

    void refresh();

private:
    RecorderStore& store_;
    QPushButton* button_ = nullptr;
    QLabel* shortcut_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace mirvak
