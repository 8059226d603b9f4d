#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QWidget>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/MeetingChapterSnapshot.h"
#include "Mirvak/meeting/ChapterPlaybackTracker.h"
#include "Mirvak/ui/MenuEntry.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/MeetingChapter.h"
#include "MirvakCore/platform/Shared.h"

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mirvak {

class CatalogService;
class HighlightedRow;
class ProblemLabel;
class ReviewSection;

// The "Chapters" section of one meeting's review: the topics detected from
// its transcripts, each a row with its start, title, excerpt and length
// that plays the meeting from its start when clicked. A chapter is renamed
// in place (its pencil or its menu) or set back to its suggested title;
// the chapter that holds the playing position is highlighted. When the
// saved chapters cannot be used the section says why and offers "Rebuild
// Chapters", and renaming waits for the rebuild.
//
// The load is keyed by the meeting and the ids of the transcripts: a new
// key cancels the running load, abandons an open rename and starts again;
// the rows on screen stay until the new result lands. Renames and
// rebuilds run to their end and apply their result when it arrives. Every
// list the section obtains is handed to the owner (`chaptersLoaded`) for
// the chapter strip. Failures are inline texts, never alerts.
//
// Threading: GUI thread only; the catalog service's requests run on its
// executor and come back through `continueOnGuiThread`.
class MeetingChaptersView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* explanationText = "Topics detected on this computer from the transcript. Click a "
                                                   "chapter to play it; rename one from its menu.";
    static constexpr const char* loadingText = "Finding chapters\u2026";
    static constexpr const char* emptyText = "No speech was found to divide into chapters.";
    static constexpr const char* rebuildTitle = "Rebuild Chapters";
    static constexpr const char* rebuildHelp =
        "Replace the saved chapters with newly detected ones. Renamed titles are lost.";
    static constexpr const char* loadProblemPrefix = "Chapters could not be prepared: ";
    static constexpr const char* renameProblemPrefix = "The chapter could not be renamed: ";
    static constexpr const char* rebuildProblemPrefix = "Chapters could not be rebuilt: ";
    static constexpr const char* currentChapterValue = "Current chapter";

    // The catalog service's chapter requests unless a test scripts them.
    struct Service {
        std::function<std::future<MeetingChapterSnapshot>(const ArchiveEntry&, std::vector<TranscriptDocument>,
                                                          std::stop_token)>
            chapters;
        std::function<std::future<std::vector<MeetingChapter>>(const std::string& chapterID, const std::string& title,
                                                               const ArchiveEntry&, std::vector<TranscriptDocument>)>
            rename;
        std::function<std::future<std::vector<MeetingChapter>>(const ArchiveEntry&, std::vector<TranscriptDocument>)>
            rebuild;

        static Service of(CatalogService& service);
    };

    struct Callbacks {
        // Every list the section obtains, for the chapter strip.
        std::function<void(const std::vector<MeetingChapter>&)> chaptersLoaded;
        // Play from the chapter's start.
        std::function<void(const MeetingChapter&)> play;
    };

    // `player` is the review's playback as the tracker reads it; it must
    // outlive the section.
    MeetingChaptersView(Theme theme, ArchiveEntry entry, Service service, std::vector<TranscriptDocument> transcripts,
                        const ChapterPlaybackTracker::Player& player, bool playbackAvailable, Callbacks callbacks,
                        std::unique_ptr<ChapterPlaybackTracker::Ticker> ticker = {}, QWidget* parent = nullptr);
    ~MeetingChaptersView() override;

    // What the review hands in as it changes; a new meeting or another list
    // of transcript ids reloads. The transcripts are shared with the review,
    // not copied: a long meeting's revisions are a few megabytes.
    void setInputs(const ArchiveEntry& entry, SharedList<TranscriptDocument> transcripts, bool playbackAvailable);
    void setTheme(const Theme& theme);

    // The row actions, as the rows call them.
    void beginRename(const MeetingChapter& chapter);
    void saveRename(const MeetingChapter& chapter);
    void cancelRename();
    void useSuggestedTitle(const MeetingChapter& chapter);
    void rebuild();
    // The text in the open title field.
    void setDraftTitle(std::string title);
    // A row's context menu: "Play from Here", "Rename Chapter…" and, for a
    // renamed chapter, "Use Suggested Title".
    std::vector<MenuEntry> rowMenu(const MeetingChapter& chapter);

    const MeetingChapterSnapshot& snapshot() const { return snapshot_; }
    bool isLoading() const { return loading_; }
    bool isSaving() const { return saving_; }
    const std::optional<std::string>& loadProblem() const { return loadProblem_; }
    const std::optional<std::string>& actionProblem() const { return actionProblem_; }
    const std::optional<std::string>& editingID() const { return editingID_; }
    const std::string& draftTitle() const { return draftTitle_; }
    // Renaming is possible: chapters without a reported problem, nothing
    // being saved.
    bool canRename() const;
    ChapterPlaybackTracker& tracker() const { return *tracker_; }
    // How often the section asked the service for chapters.
    int loadRuns() const { return loadRuns_; }

    // Pieces, for tests and the real-window checks.
    ReviewSection* section() const { return section_; }
    QLabel* loadingLabel() const { return loadingLabel_; }
    ProblemLabel* problemLabel() const { return problemLabel_; }
    QPushButton* rebuildButton() const { return rebuild_; }
    ProblemLabel* actionProblemLabel() const { return actionProblemLabel_; }
    QLabel* emptyLabel() const { return empty_; }
    // The row of a chapter, its play button, its pencil and, in edit mode,
    // its title field; none when the chapter has no such piece now.
    QWidget* row(const std::string& chapterID) const;
    QWidget* playButton(const std::string& chapterID) const;
    QToolButton* renameButton(const std::string& chapterID) const;
    QLineEdit* titleField() const;

signals:
    // Anything shown changed.
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row;

    void startLoad();
    void rename(const MeetingChapter& chapter, const std::string& title);
    void applyChapters(std::vector<MeetingChapter> chapters);
    void track();
    void refresh();
    void rebuildRows();
    void applyEnabled();
    void showCurrent();
    QWidget* makeRow(const MeetingChapter& chapter, Row& row);

    Theme theme_;
    ArchiveEntry entry_;
    Service service_;
    SharedList<TranscriptDocument> transcripts_;
    const ChapterPlaybackTracker::Player& player_;
    bool playbackAvailable_;
    Callbacks callbacks_;

    MeetingChapterSnapshot snapshot_;
    bool loading_ = false;
    std::optional<std::string> loadProblem_;
    std::optional<std::string> actionProblem_;
    std::optional<std::string> editingID_;
    std::string draftTitle_;
    bool saving_ = false;
    ChapterPlaybackTracker* tracker_ = nullptr;

    std::optional<std::vector<std::string>> loadKey_;
    std::stop_source loadStop_;
    std::uint64_t loadGeneration_ = 0;
    int loadRuns_ = 0;
    // What the tracker was last told; none while the section is hidden.
    struct Tracking {
        std::vector<MeetingChapter> chapters;
        bool available = false;
        bool operator==(const Tracking&) const = default;
    };
    std::optional<Tracking> tracked_;

    // What the rows show, to make them again only when it changed.
    struct RowsShown {
        std::vector<MeetingChapter> chapters;
        std::optional<std::string> editingID;
        bool operator==(const RowsShown&) const = default;
    };
    std::optional<RowsShown> rowsShown_;
    std::map<std::string, std::unique_ptr<Row>> rows_;

    ReviewSection* section_ = nullptr;
    QLabel* explanation_ = nullptr;
    QWidget* loadingRow_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    ProblemLabel* problemLabel_ = nullptr;
    QPushButton* rebuild_ = nullptr;
    ProblemLabel* actionProblemLabel_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

} // namespace mirvak
