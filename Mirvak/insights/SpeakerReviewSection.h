#pragma once

#include <QWidget>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/insights/SpeakerAppearanceEditor.h"
#include "Mirvak/insights/SpeakerReviewModel.h"
#include "Mirvak/insights/SummaryReviewView.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"

#include <QMenu>
#include <QPointer>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QHBoxLayout;

namespace mirvak {

class CatalogService;
class ProblemLabel;
class RecorderStore;
class ReviewSection;
class SpeakerSummaryControls;

// The review's "Speakers" section: the chips of the meeting's speaker
// profiles after "All Speakers" in a horizontal scroll area, the empty and
// loading states, and for the selected profile its passage count, whether
// its passages play with the review's microphone, "Edit Name and Avatar…"
// (a popup below the button) and the summary controls for a current
// individual, and its speaker notes. Everything it shows comes from the
// review's speaker model and the inputs the review hands in; it never
// changes transcript attribution: a name and avatar are a display choice
// of the meeting, stored through `save`.
//
// Its own state: the editor while open, whether a save runs, and the last
// problem of a save or summary request (shown before the model's). A new
// selection ends the editor, the summary request and the problem.
//
// Threading: GUI thread only; a save runs where `save` runs it and comes
// back to the GUI thread, dropped when the section is gone.
class SpeakerReviewSection : public QWidget {
    Q_OBJECT

public:
    // Stores one profile's appearance for the meeting.
    using Save = std::function<std::future<void>(SpeakerProfileAppearance, std::string profileID, ArchiveEntry)>;
    using Select = std::function<void(const std::optional<std::string>&)>;
    using Play = SummaryReviewView::Play;

    struct Inputs {
        explicit Inputs(ArchiveEntry meeting) : entry(std::move(meeting)) {}

        ArchiveEntry entry;
        std::optional<std::string> selection;
        // Every summary revision of the meeting.
        std::vector<SummaryDocument> summaries;
        // The selected profile's plan for the review's microphone.
        std::optional<SpeakerPlaybackPlan> playbackPlan;
    };

    // The catalog service's save.
    static Save saveOf(CatalogService& service);

    SpeakerReviewSection(Theme theme, Inputs inputs, SpeakerReviewModel& model, Save save, Select select, Play play,
                         RecorderStore* store, QWidget* parent = nullptr);
    ~SpeakerReviewSection() override;

    void setInputs(Inputs inputs);
    void setTheme(const Theme& theme);
    const Inputs& inputs() const { return inputs_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool saving() const { return saving_; }

    // Pieces, for tests and the real-window checks.
    ReviewSection* section() const { return section_; }
    QScrollArea* chipArea() const { return chipArea_; }
    QPushButton* allSpeakersButton() const { return all_; }
    // One chip per profile, in the model's order.
    const std::vector<QAbstractButton*>& chips() const { return chips_; }
    QLabel* emptyText() const { return empty_; }
    QWidget* details() const { return details_; }
    QLabel* passagesText() const { return passages_; }
    QLabel* noPlayableText() const { return noPlayable_; }
    QLabel* groupNote() const { return groupNote_; }
    QPushButton* editButton() const { return edit_; }
    SpeakerSummaryControls* summaryControls() const { return controls_; }
    QLabel* notesCaption() const { return notesCaption_; }
    SummaryReviewView* notes() const { return notes_; }
    QWidget* loadingRow() const { return loading_; }
    ProblemLabel* problemLabel() const { return problemLabel_; }
    // The editor while it is open.
    SpeakerAppearanceEditor* editor() const { return editor_; }
    // A chip's context menu while it is open.
    QMenu* chipMenu() const { return chipMenu_; }
    // How often the chips were made again (equal values make none).
    int chipBuilds() const { return chipBuilds_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void rebuildChips();
    // A chip's context menu: "Edit Name and Avatar…" for its profile; one
    // opened `fromKeyboard` starts on that entry.
    void showChipMenu(QWidget* chip, const std::string& profileID, QPoint at, bool fromKeyboard);
    void editProfile(const std::string& profileID);
    void openEditor();
    void saveEditor();
    void setProblem(std::optional<std::string> problem);
    QColor tint(bool selected) const;

    Theme theme_;
    Inputs inputs_;
    SpeakerReviewModel& model_;
    Save save_;
    Select select_;
    Play play_;
    QPointer<RecorderStore> store_;

    bool saving_ = false;
    // The profile whose editor opens once the review selects it.
    std::optional<std::string> editAfterSelection_;
    QPointer<QMenu> chipMenu_;
    std::optional<std::string> problem_;
    // What the chips were last made from.
    struct ChipFacts {
        std::vector<MeetingSpeakerProfile> profiles;
        SpeakerReviewModel::Appearances appearances;
        std::optional<std::string> selection;
        std::vector<Source> sources;
        Theme theme;
        bool operator==(const ChipFacts&) const = default;
    };
    std::optional<ChipFacts> chipFacts_;
    int chipBuilds_ = 0;

    ReviewSection* section_ = nullptr;
    QScrollArea* chipArea_ = nullptr;
    QWidget* chipRow_ = nullptr;
    QHBoxLayout* chipLayout_ = nullptr;
    QPushButton* all_ = nullptr;
    std::vector<QAbstractButton*> chips_;
    QLabel* empty_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel* passages_ = nullptr;
    QLabel* noPlayable_ = nullptr;
    QLabel* groupNote_ = nullptr;
    QPushButton* edit_ = nullptr;
    SpeakerSummaryControls* controls_ = nullptr;
    QLabel* notesCaption_ = nullptr;
    SummaryReviewView* notes_ = nullptr;
    QWidget* loading_ = nullptr;
    ProblemLabel* problemLabel_ = nullptr;
    QPointer<SpeakerAppearanceEditor> editor_;
};

} // namespace mirvak
