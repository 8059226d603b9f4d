#pragma once

#include "Mirvak/explore-views/ExploreTrackerEditorRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreTracker.h"

#include <QDialog>

#include <functional>
#include <thread>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace mirvak {

class RecorderStore;

// The sheet in which a tracker is made or changed: its name, one of eight
// colours, its words (with proposals under "Also heard" from the library's
// transcripts) and "Notify me". Every control edits a private copy; only
// Create / Save hands the finished tracker to `save`, once, and closes the
// sheet. Window-modal over its parent. GUI thread only.
class ExploreTrackerEditor : public QDialog {
    Q_OBJECT

public:
    // Filled by the application shell from its notification centre:
    // asking whether the desktop lets Mirvak post notifications (the
    // answer may come later, on the GUI thread), and opening the desktop's
    // notification settings. An empty one reads as "not allowed" and does
    // nothing.
    struct Notifications {
        std::function<void(std::function<void(bool allowed)> answer)> readAuthorization;
        std::function<void()> openSettings;
    };
    using Save = std::function<void(const ExploreTracker&)>;

    static constexpr int sheetWidth = 520;
    static constexpr int swatchSize = 18;

    ExploreTrackerEditor(const Theme& theme, RecorderStore& store, ExploreTracker tracker, bool isNew, Save save,
                         Notifications notifications, QWidget* parent = nullptr);
    ~ExploreTrackerEditor() override;

    const ExploreTracker& tracker() const { return tracker_; }
    const std::string& draft() const { return draft_; }
    const std::vector<ExploreTrackerEditorRules::Suggestion>& suggestions() const { return suggestions_; }
    bool notificationsDenied() const { return denied_; }
    bool requestingPermission() const { return requesting_; }

    // Return in the word field.
    void submitDraft();
    void setDraft(const std::string& draft);
    void removeWord(const std::string& word);
    void addSuggestion(const std::string& term);
    void chooseColor(int swatch);
    void setNotifies(bool on);
    // Create / Save.
    void confirm();

    QLineEdit* nameField() const { return name_; }
    QLineEdit* wordField() const { return word_; }
    QCheckBox* notifySwitch() const { return notify_; }
    QWidget* deniedRow() const { return deniedRow_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QAbstractButton* swatch(int index) const { return swatches_[static_cast<std::size_t>(index)]; }
    QWidget* suggestionRow() const { return suggestionRow_; }
    std::vector<QAbstractButton*> suggestionButtons() const;
    std::vector<QAbstractButton*> chipButtons() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    void rebuildSuggestions();
    void computeSuggestions();
    void updateControls();
    // The sheet's height for its content at its fixed width.
    void fitHeight();

    Theme theme_;
    RecorderStore& store_;
    ExploreTracker tracker_;
    bool isNew_ = false;
    Save save_;
    Notifications notifications_;
    std::string draft_;
    std::vector<ExploreTrackerEditorRules::Suggestion> suggestions_;
    std::vector<std::string> suggestedFor_;
    // The run for the current word list; a newer list stops and replaces
    // it, and only the current run's answer is applied.
    std::uint64_t suggestionRun_ = 0;
    std::jthread suggestionWorker_;
    // Stopped runs, joined when the sheet goes (each ends after its word).
    std::vector<std::jthread> retiredWorkers_;
    bool denied_ = false;
    bool requesting_ = false;

    QLineEdit* name_ = nullptr;
    QLineEdit* word_ = nullptr;
    QWidget* chips_ = nullptr;
    QCheckBox* notify_ = nullptr;
    QWidget* deniedRow_ = nullptr;
    QWidget* suggestionRow_ = nullptr;
    QWidget* suggestionHost_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<QAbstractButton*> swatches_;
};

} // namespace mirvak
