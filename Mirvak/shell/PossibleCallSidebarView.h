#pragma once

#include "MirvakCore/detection/DetectionPreferences.h"
#include "MirvakCore/detection/PossibleCallExplanation.h"
#include "MirvakCore/detection/PossibleCall.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace mirvak {

// What the card reads of detection: the suggested calls, the explanation
// for one, the dismissal and the hook that opens the manual recording
// setup. Detection coordination provides it; the card observes `changed`.
class PossibleCallSource {
public:
    virtual ~PossibleCallSource() = default;
    virtual std::vector<PossibleCall> possibleCalls() const = 0;
    virtual std::string possibleCallStatus(const std::string& bundleID,
                                           const std::optional<MeetingProvider>& provider) const = 0;
    virtual void dismissPossibleCall(const PossibleCall& call) = 0;
    // Opens the manual recording setup; empty when nothing installed it.
    virtual std::function<void()> openManualSetup() const = 0;
};

// The sidebar card "Possible call in …" for the first suggested call, with
// "Record Manually…" and "Dismiss". Without a source or a call it is hidden
// and takes no space.
class PossibleCallSidebarView : public QWidget {
    Q_OBJECT

public:
    explicit PossibleCallSidebarView(PossibleCallSource* source, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* explanationLabel() const { return explanation_; }
    QPushButton* recordButton() const { return record_; }
    QPushButton* dismissButton() const { return dismiss_; }
    // Reads the source again (on each of its changes).
    void refresh();
    // Another source, or none (when the one shown goes away).
    void setSource(PossibleCallSource* source);

private:
    PossibleCallSource* source_;
    std::optional<PossibleCall> shown_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* record_ = nullptr;
    QPushButton* dismiss_ = nullptr;
};

} // namespace mirvak
