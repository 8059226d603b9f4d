#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QWidget>

#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/review/KeyedTask.h"
#include "Mirvak/review/transcript/TranscriptCorrectionDraft.h"
#include "MirvakCore/analytics/SentimentDocument.h"
#include "MirvakCore/archive/library/manifest/Source.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"
#include "MirvakCore/platform/Shared.h"

#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace mirvak {

// Kept out of headers that moc reads: its includes stop moc.
struct PlaybackRequest;

class ProblemLabel;
class TranscriptFindModel;
class TranscriptFollowModel;
class TranscriptPassageList;

// The transcript pane of a review: the header (title, Export Subtitles…,
// the revision picker, the export's progress, problem and notice, the find
// field and the follow controls) above the passage list. The review hands
// it everything it shows as inputs and hears of the user's acts through
// the actions; the panel owns only its find model, its follow model and
// the reading layout of the revision on screen.
//
// Derived work is keyed so that only what changed is redone: the follow
// index by the revision, the speaker filter and whether the speaker's
// document is there; the reading layout (built on a worker thread, a stale
// one dropped) by the revision, the filter and whether a revision shows;
// the search by those and the query. The playback context (player and
// item by identity, sources, microphone, availability, commands) is handed
// to the follow model only when it changes, without reloading anything.
//
// Finding turns following off: focusing the find field, typing in it or
// the find command. Turning following on takes the focus out of the field.
//
// A widget of the GUI thread.
class TranscriptPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* exportHelp = "Export this selected transcript revision as a WebVTT file";
    static constexpr const char* followHelp = "Keep the passage at the playhead in view and dim the rest, like "
                                              "synced lyrics. Finding text or scrolling manually turns following off.";
    static constexpr double readingTimestampInterval = 60;

    // The revisions are shared with the review, not copied: it hands its
    // inputs over at every refresh, and a long revision is a few megabytes.
    struct Inputs {
        SharedList<TranscriptDocument> transcripts;
        std::vector<Source> sources;
        std::string selectedTranscriptID;
        std::optional<std::string> artifactError;
        std::optional<std::string> correctionNotice;
        bool commandsEnabled = true;
        bool isExporting = false;
        std::optional<std::string> exportNotice;
        std::optional<std::string> exportProblem;
        MediaPlayer* playbackPlayer = nullptr;
        std::optional<std::string> playbackMicrophoneID;
        bool playbackAvailable = false;
        bool correctionsAllowed = true;
        bool transcriptionEnabled = true;
        // A transcription of the meeting is queued or running.
        bool transcriptionInProgress = false;
        bool isLoading = false;
        bool focusesFindOnAppear = false;
        bool addNoteAllowed = false;
        std::map<std::string, UtteranceSentiment> sentimentSignals;
        std::optional<std::string> speakerFilterID;
        Shared<TranscriptDocument> speakerDocument;
    };

    // The panel's ways out; an absent optional action hides its control.
    struct Actions {
        // Writes the selected revision (the picker's binding).
        std::function<void(const std::string&)> selectTranscript;
        std::function<void(const PlaybackRequest&)> seek;
        std::function<void(const TranscriptCorrectionDraft&)> correct;
        std::function<void(const TranscriptDocument&)> exportSubtitles; // optional
        std::function<void()> cancelExport;                             // optional
        std::function<void(const TranscriptUtterance&)> addNote;        // optional
        // Copies a text; false when the clipboard did not take it.
        std::function<bool(const std::string&)> copyPassage;
        std::function<void(const TranscriptUtterance&)> exportClip;                               // optional
        std::function<void(const TranscriptDocument&, const TranscriptUtterance&)> repeatPassage; // optional
        // Adds a passage's link copies to its menu, at the passage's offset; optional.
        std::function<void(QMenu&, double offset)> passageLinkItems;
    };

    // What the follow model is handed; players and items compare by
    // identity, sources by id, name and kind.
    struct PlaybackContext {
        const MediaPlayer* player = nullptr;
        const void* item = nullptr;
        std::vector<Source> sources;
        std::optional<std::string> microphoneID;
        bool available = false;
        bool commandsEnabled = false;
        bool operator==(const PlaybackContext&) const = default;
    };
    // The identity of the reading layout.
    struct ReadingRequest {
        std::string revisionID;
        std::optional<std::string> speakerID;
        bool loaded = false;
        bool operator==(const ReadingRequest&) const = default;
    };
    // The identity of the search.
    struct SearchRequest {
        std::string revisionID;
        bool speakerDocumentPresent = false;
        std::optional<std::string> speakerID;
        std::string query;
        bool operator==(const SearchRequest&) const = default;
    };
    // The identity of the follow index: the three values side by side, so
    // that ("ab", no filter) and ("a", filter "b") stay apart.
    struct FollowKey {
        std::string revisionID;
        std::optional<std::string> speakerID;
        bool speakerDocumentPresent = false;
        bool operator==(const FollowKey&) const = default;
    };

    // The revision shown: the selected one of `transcripts`, or the speaker's
    // document while a speaker filter is set; none when neither is there.
    // It points into `inputs`: read, not copied, since a long revision is a
    // few megabytes.
    static const TranscriptDocument* displayedDocument(const Inputs& inputs);
    // The same, sharing the inputs' storage.
    static Shared<TranscriptDocument> sharedDisplayedDocument(const Inputs& inputs);
    // "<source name> · Speaker tags · <date>"; the source id when the
    // source is unknown. What made the revision follows the name: " ·
    // Speaker tags", " · User correction", and " · Names from other
    // tracks" for a copy that only wrote the names read in another track
    // (`writesNamesOfOtherTracks`). `locale` empty: the user's.
    static std::string revisionLabel(const TranscriptDocument& revision, const std::vector<Source>& sources,
                                     const std::string& locale = {});
    // The picker's labels of `revisions`, in order, no two alike: labels
    // that would read alike give the time to the second, and any still
    // alike end in " (1)", " (2)" … in the list's order.
    static std::vector<std::string> revisionLabels(const std::vector<TranscriptDocument>& revisions,
                                                   const std::vector<Source>& sources,
                                                   const std::string& locale = {});
    static PlaybackContext playbackContext(const Inputs& inputs);
    static ReadingRequest readingRequest(const Inputs& inputs);
    static SearchRequest searchRequest(const Inputs& inputs, const std::string& query);
    static FollowKey followKey(const Inputs& inputs);

    // `find` and `follow` none: models of its own (tests hand scripted ones).
    explicit TranscriptPanel(QWidget* parent = nullptr, TranscriptFindModel* find = nullptr,
                             TranscriptFollowModel* follow = nullptr);
    ~TranscriptPanel() override;

    const Inputs& inputs() const { return inputs_; }
    void setInputs(Inputs inputs);
    void setActions(Actions actions);

    TranscriptFindModel& find() const { return *find_; }
    TranscriptFollowModel& follow() const { return *follow_; }
    const Shared<TranscriptReadingLayout>& reading() const { return reading_; }
    // Whether the find model is on offer to the window's find commands.
    bool publishesFind() const;
    // The export button's action: the stored revision with the shown one's
    // id, nothing when it is not stored.
    void exportSelectedRevision();
    // How often the follow index and the layout were asked for (tests).
    int followLoads() const { return followLoads_; }
    int readingRuns() const { return readingTask_.runs(); }
    int syncs() const { return syncs_; }

    // Pieces, for tests and the window's checks.
    QLineEdit* findField() const { return findField_; }
    QComboBox* revisionPicker() const { return picker_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* cancelExportButton() const { return cancelExport_; }
    QCheckBox* followToggle() const { return followToggle_; }
    // The status shows `accessibleName()`, shortened to its width.
    QLabel* findStatus() const { return status_; }
    QToolButton* previousMatchButton() const { return previous_; }
    QToolButton* nextMatchButton() const { return next_; }
    QToolButton* clearFindButton() const { return clear_; }
    QWidget* findArea() const { return findArea_; }
    QWidget* exportProgress() const { return progressRow_; }
    ProblemLabel* exportProblemLabel() const { return exportProblem_; }
    QLabel* exportNoticeLabel() const { return exportNotice_; }
    TranscriptPassageList* passageList() const { return list_; }

    // The offer to transcribe the meeting, shown above the passage list's
    // notice once the documents are read and there is no transcript: the
    // pane is where the user looks for one. The panel takes `offer` as its
    // child; the offer may hide itself when it has nothing to offer.
    void setProcessingOffer(QWidget* offer);
    QWidget* processingOffer() const { return offerHost_; }

signals:
    // Whether the find model is on offer changed.
    void findPublicationChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void appear();
    void disappear();
    void syncPlayback();
    void runTasks();
    void stopFollowing();
    void findChanged();
    void followChanged();
    void refreshHeader();
    void refreshFindArea();
    void refreshList();
    void showStatus();
    void applyColours();

    TranscriptFindModel* find_;
    TranscriptFollowModel* follow_;
    Inputs inputs_;
    Actions actions_;
    bool onScreen_ = false;

    Shared<TranscriptReadingLayout> reading_;
    std::optional<PlaybackContext> context_;
    std::optional<FollowKey> followKey_;
    std::optional<ReadingRequest> readingKey_;
    std::optional<SearchRequest> searchKey_;
    KeyedTask<TranscriptReadingLayout> readingTask_;
    int followLoads_ = 0;
    int syncs_ = 0;
    std::int64_t lastFocusRequest_ = 0;
    std::string lastQuery_;
    bool published_ = false;
    // What the picker's labels were made from.
    struct LabelFacts {
        std::string id;
        std::string sourceID;
        std::optional<TranscriptDocument::RevisionOrigin> origin;
        std::optional<std::string> parentVersionID;
        double createdAt = 0;
        bool operator==(const LabelFacts&) const = default;
    };
    std::vector<LabelFacts> labelled_;
    std::vector<Source> labelledSources_;

    QLabel* title_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QComboBox* picker_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancelExport_ = nullptr;
    ProblemLabel* exportProblem_ = nullptr;
    QLabel* exportNotice_ = nullptr;
    QWidget* offerHost_ = nullptr;
    QWidget* findArea_ = nullptr;
    QWidget* findRow_ = nullptr;
    QLabel* magnifier_ = nullptr;
    QLineEdit* findField_ = nullptr;
    QToolButton* clear_ = nullptr;
    QCheckBox* followToggle_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* followProblem_ = nullptr;
    TranscriptPassageList* list_ = nullptr;
};

} // namespace mirvak
