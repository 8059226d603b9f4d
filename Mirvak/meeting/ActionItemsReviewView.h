#pragma once

#include <QWidget>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/meeting/ActionItemRowContext.h"
#include "Mirvak/meeting/ActionItemsReviewModel.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class ActionItemRow;
class ProblemLabel;
class ReviewSection;

// The "Action items" section of a meeting's review: its checklist with
// rows, the empty states (transcribe, find, nothing found), a composer
// for an item of the user's own and the action bar ("Add Item", "Scan
// Transcript Again", the open count). Everything it shows comes from its
// model; it keeps only the composer's draft.
//
// It loads on the key "<meeting id>:<revision>": a new key cancels the
// running load and starts another. Rows are kept by item id and rebuilt
// only when their item changed, so an edit in progress survives a reload.
//
// Threading: GUI thread only.
class ActionItemsReviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* loadingText = "Loading action items\u2026";
    static constexpr const char* noTranscriptText = "Action items come from the transcript. Transcribe this meeting "
                                                    "to find commitments and requests, or add your own.";
    static constexpr const char* scanOfferText = "Mirvak can look through the transcript for commitments, requests, "
                                                 "and deadlines in English and Portuguese. Nothing leaves your "
                                                 "computer.";
    static constexpr const char* nothingFoundText =
        "No action items were found in the transcript. Add your own, or scan again after correcting the transcript.";
    static constexpr const char* scanAgainHelp =
        "Look for new action items in the latest transcript. Your checked, edited, and removed items are kept.";

    enum class EmptyState { none,
                            noTranscript,
                            scanOffer,
                            nothingFound };

    ActionItemsReviewView(ArchiveEntry entry, ActionItemsReviewModel::Service service, std::string revision,
                          std::function<void(const ActionItem&)> seek,
                          std::shared_ptr<const ActionItemRowContext> context, QWidget* parent = nullptr);
    ~ActionItemsReviewView() override;

    // A new entry or revision reloads when the key changed.
    void setInputs(ArchiveEntry entry, std::string revision);

    // "1 open", "1,234 open" in the system locale.
    static std::string openCountText(std::size_t open);
    static EmptyState emptyState(const ActionItemsReviewModel& model);

    ActionItemsReviewModel& model() const { return *model_; }
    const std::optional<std::string>& draft() const { return draft_; }
    bool isSavingDraft() const { return isSavingDraft_; }
    void openComposer();
    void saveDraft();
    void closeComposer();

    // Pieces, for the review, tests and the real-window checks.
    ReviewSection* section() const { return section_; }
    QLabel* loadingLabel() const { return loading_; }
    ProblemLabel* problemLabel() const { return problem_; }
    QPushButton* reloadButton() const { return reload_; }
    QLabel* refreshProblemLabel() const { return refreshProblem_; }
    QLabel* emptyLabel() const { return empty_; }
    QPushButton* findButton() const { return find_; }
    QLineEdit* composerField() const { return field_; }
    QPushButton* composerSave() const { return composerSave_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* scanAgainButton() const { return scanAgain_; }
    QLabel* openCountLabel() const { return openCount_; }
    ActionItemRow* row(const std::string& itemID) const;
    int dividerCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startKeyedLoad();
    void refresh();
    void refreshRows(const std::vector<ActionItem>& items);

    ArchiveEntry entry_;
    ActionItemsReviewModel::Service service_;
    std::string revision_;
    std::function<void(const ActionItem&)> seek_;
    std::shared_ptr<const ActionItemRowContext> context_;
    ActionItemsReviewModel* model_ = nullptr;
    std::optional<std::string> draft_;
    bool isSavingDraft_ = false;
    // Whether "Find Action Items" was pressed from the keyboard and its
    // scan has not finished.
    bool focusAfterScan_ = false;
    std::stop_source keyedLoad_;
    std::string loadKey_;

    ReviewSection* section_ = nullptr;
    QLabel* loading_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QPushButton* reload_ = nullptr;
    QLabel* refreshProblem_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* emptyBox_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* find_ = nullptr;
    QWidget* composer_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* composerSave_ = nullptr;
    QPushButton* composerCancel_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* scanAgain_ = nullptr;
    QProgressBar* working_ = nullptr;
    QLabel* openCount_ = nullptr;
    std::map<std::string, ActionItemRow*> rowByID_;
    std::vector<QWidget*> dividers_;
};

} // namespace mirvak
