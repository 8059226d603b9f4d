#pragma once

#include "Mirvak/review/transcript/TranscriptCorrectionDraft.h"
#include "Mirvak/review/transcript/TranscriptFindSelection.h"
#include "Mirvak/review/transcript/TranscriptFollowScrollRequest.h"
#include "Mirvak/review/transcript/TranscriptPassageDelegate.h"
#include "Mirvak/review/transcript/TranscriptPassageListModel.h"
#include "Mirvak/review/transcript/TranscriptPassageRow.h"

#include <QListView>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <string>

class QMenu;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace mirvak {

// Kept out of headers that moc reads: its includes stop moc.
struct PlaybackRequest;

class TranscriptFindModel;
class TranscriptFollowModel;

// The transcript pane's scrolling list: the notices the review passes in,
// then a placeholder, an empty state or the shown revision's notes and one
// row per passage. Rows are painted (TranscriptPassageDelegate), so a
// 20,000-passage revision makes no widget per row; they are measured in
// batches so that a resize never blocks.
//
// It reads the panel's find and follow models: find matches are marked and
// the current one centred at once; while following, the playing passage
// lights up word by word and the list eases it to 30 % of its height. The
// user's own scrolling (wheel, scroll bar, scrolling keys) ends following;
// the list's own scrolls do not. A click plays from the passage; hover tools
// (real tool buttons in one overlay moved onto the hovered row) and a
// context menu offer the row's commands.
//
// A widget of the GUI thread. The panel that places it fills the inputs
// and the commands; absent optional commands hide their controls.
class TranscriptPassageList : public QListView {
    Q_OBJECT

public:
    struct Commands {
        std::function<void(const PlaybackRequest&)> seek;
        std::function<void(const TranscriptCorrectionDraft&)> correct;
        // Copies the text; false when the clipboard did not take it.
        std::function<bool(const std::string&)> copyPassage;
        std::function<void(const TranscriptUtterance&)> addNote; // optional
        bool addNoteAllowed = true;
        std::function<void(const TranscriptUtterance&)> exportClip;                               // optional
        std::function<void(const TranscriptDocument&, const TranscriptUtterance&)> repeatPassage; // optional
        // Adds the passage link items at an offset; optional.
        std::function<void(QMenu&, double offset)> addPassageLinkItems;
    };

    TranscriptPassageList(TranscriptFindModel* find, TranscriptFollowModel* follow, QWidget* parent = nullptr);
    ~TranscriptPassageList() override;

    void setInputs(TranscriptPassageListInputs inputs);
    const TranscriptPassageListInputs& inputs() const { return model_->inputs(); }
    void setCommands(Commands commands);
    void setTheme(const Theme& theme);
    void setReduceMotion(bool reduceMotion);
    // The player's current time; absent without a player.
    void setPlaybackClock(std::function<double()> clock);
    // The locale find marks are matched in (the find model's).
    void setFindLocale(std::string locale) { locale_ = std::move(locale); }

    TranscriptPassageListModel* listModel() const { return model_; }
    // The row inputs of a model row; none for notices.
    std::optional<TranscriptPassageRow> rowInputs(int row) const;
    // The hover tools' buttons (for the panel's tests and accessibility).
    QWidget* hoverTools() const { return tools_; }
    // Shows the hover tools on a row as the pointer would.
    void hoverRow(int row);
    // The context menu of a row, built as a right click builds it.
    QMenu* makeContextMenu(int row);
    // Scrolls so that the playing passage sits at 30 % of the height, eased
    // (or at once with reduce motion).
    void scrollToFollowed(const TranscriptFindSelection& selection);
    bool isScrollAnimating() const;

signals:
    // The user scrolled the list.
    void userScrolled();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    std::optional<TranscriptPassageDelegate::Presentation> presentation(int row) const;
    void findChanged();
    void followChanged();
    void endFollowMode();
    void copy(int row);
    void placeTools();
    void updateTools(int row);
    void updateSpokenTimer();
    void refreshRowWidgets();
    void remeasure(int row);
    void startAnimation(QVariantAnimation* animation, int milliseconds);

    TranscriptPassageListModel* model_;
    TranscriptPassageDelegate* delegate_ = nullptr;
    QPointer<TranscriptFindModel> find_;
    QPointer<TranscriptFollowModel> follow_;
    Commands commands_;
    Theme theme_;
    bool reduceMotion_ = false;
    std::function<double()> clock_;
    std::string locale_;

    // Row state.
    int hovered_ = -1;
    // The row the hover tools stand on: the hovered one, or the keyboard's
    // while a screen reader runs.
    int toolsRow_ = -1;
    // Passages whose last copy failed, by id, with the text they had: a
    // new text under the same id is another passage.
    std::map<std::string, std::string> copyFailed_;

    // What the find and follow models showed last, to see their changes.
    std::optional<TranscriptFindSelection> lastFindSelection_;
    std::int64_t lastNavigationRequest_ = 0;
    std::optional<TranscriptFollowScrollRequest> lastScrollRequest_;

    // Emphasis animations: from the previous playhead state to this one.
    std::optional<TranscriptFindSelection> previousPlayhead_;
    std::optional<std::int64_t> previousStarted_;
    bool previousFollowing_ = false;
    std::optional<TranscriptFindSelection> shownPlayhead_;
    std::optional<std::int64_t> shownStarted_;
    bool shownFollowing_ = false;
    QVariantAnimation* emphasisAnimation_ = nullptr;
    QVariantAnimation* playheadAnimation_ = nullptr;
    QVariantAnimation* scrollAnimation_ = nullptr;
    QTimer* spokenTimer_ = nullptr;

    QWidget* tools_ = nullptr;
    QToolButton* addNoteButton_ = nullptr;
    QToolButton* copyButton_ = nullptr;
    QToolButton* correctButton_ = nullptr;
};

} // namespace mirvak
