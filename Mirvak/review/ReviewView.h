#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QWidget>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/DerivedArtifactReview.h"
#include "Mirvak/catalog/MeetingSentiment.h"
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/catalog/TranscriptCorrectionResult.h"
#include "Mirvak/detection/ChatReviewModel.h"
#include "Mirvak/insights/ReviewSpeakers.h"
#include "Mirvak/insights/SpeakerReviewModel.h"
#include "Mirvak/meeting/ChapterPlaybackTracker.h"
#include "Mirvak/meeting/MarkedMomentsView.h"
#include "Mirvak/meeting/MeetingChaptersView.h"
#include "Mirvak/recorder/MomentReviewRequest.h"
#include "Mirvak/recorder/ReviewMeetingSequence.h"
#include "Mirvak/meeting/ClipExportRequest.h"
#include "Mirvak/review/KeyedTask.h"
#include "Mirvak/review/ReviewColumnRows.h"
#include "Mirvak/review/ReviewDocuments.h"
#include "Mirvak/review/ReviewHeaderFormat.h"
#include "Mirvak/review/ReviewJumps.h"
#include "Mirvak/review/ReviewToolbarContext.h"
#include "Mirvak/review/ReviewViewRules.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptSubtitleExportModel.h"
#include "MirvakCore/artifacts/MomentMarker.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace mirvak {

class CatalogService;
class DelayedLoadingPresence;
class FocusedValues;
class MeetingExportSavePanel;
class MomentEditorView;
class ChapterTimelineStrip;
class MomentTimelineStrip;
class PlaybackPositionStore;
class ProblemLabel;
class RecorderStore;
class RecordingNoteComposer;
class ReviewDeepLinkModifier;
class ReviewMeetingTitle;
class ReviewNoteModel;
class ReviewPlaybackPort;
class ReviewSettings;
class ReviewSplitLayout;
class ReviewStateBadge;
class TranscriptCorrectionView;

// The review screen of one recorded meeting in the main window: on the
// left a scrolling column with the header (date, Previous/Next, the title
// that renames inline, the facts), the player card (player, strips, Add
// Note at Playhead, the microphone picker) and the meeting's sections; on
// the right, while the user keeps it shown, the transcript pane behind a
// draggable divider. The window makes one per meeting and updates its
// inputs while the meeting stays the same.
//
// It owns its playback model for its lifetime: on arrival (first shown) it
// activates it for the meeting and starts the loads of the derived
// documents (artifacts, chat, sentiment, speakers), each keyed so that a
// new artifact revision or another document list restarts exactly the
// loads that depend on it; on leaving it deactivates the model, which saves
// the position. Requests to play a position or review a moment reach the
// model as they change. It publishes the meeting, transcript and note
// commands and the link copies to its window while its commands are
// enabled, and hands the window's toolbar its record on every update where
// it changed (toolbarContextChanged), withdrawing it when it leaves.
//
// Threading: GUI thread only; the loads run on the catalog service and
// come back through `continueOnGuiThread`, dropped when stale.
class ReviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumColumnWidth = 960;
    static constexpr int columnMargin = 24;
    static constexpr std::chrono::milliseconds loadingPresenceDelay{300};

    struct Inputs {
        explicit Inputs(ArchiveEntry meeting) : entry(std::move(meeting)) {}

        ArchiveEntry entry;
        CatalogService* catalogService = nullptr;
        PlaybackPositionStore* positionStore = nullptr;
        std::int64_t artifactRevision = 0;
        // The meeting's note composer has unsaved changes, is saving or
        // shows a problem.
        bool noteInProgress = false;
        // The meeting's note composer, when the host has one; it outlives
        // the screen.
        RecordingNoteComposer* noteComposer = nullptr;
        std::optional<PlaybackRequest> playbackRequest;
        std::optional<MomentReviewRequest> momentReviewRequest;
        bool commandsEnabled = true;
        std::optional<std::string> previousMeetingTitle;
        std::optional<std::string> nextMeetingTitle;
        // Present only when the review was opened from a list.
        std::function<void(ReviewMeetingDirection)> navigateMeeting;
        std::function<void()> artifactsChanged;
        std::function<void()> notesChanged;
        // Where subtitles go, chosen by the host; none: the save dialog.
        TranscriptSubtitleExportModel::ChooseDestination chooseSubtitleDestination;
    };

    // The reads behind the loads and the note save; the catalog service's
    // unless a test scripts them. A load without a body does not run.
    struct Loaders {
        std::function<std::future<DerivedArtifactReview>(const ArchiveEntry&, std::stop_token)> artifacts;
        std::function<std::future<MeetingSentiment>(const ArchiveEntry&, SharedList<TranscriptDocument>,
                                                    std::stop_token)>
            sentiment;
        // The chat model's read.
        ChatReviewModel::Read chat;
        // The speaker model's computation (`SpeakerReviewModel::compute`
        // off the GUI thread): entry, transcripts, summaries, selected
        // profile.
        std::function<std::future<ReviewSpeakers>(const ArchiveEntry&, SharedList<TranscriptDocument>,
                                                  std::vector<SummaryDocument>, std::optional<std::string>,
                                                  std::stop_token)>
            speakers;
        // The meeting-local speaker names and avatars, read once the
        // computation's result is in; without it the speaker load ends with
        // no appearances.
        std::function<std::future<SpeakerReviewModel::Appearances>(const ArchiveEntry&, std::stop_token)>
            speakerAppearances;
        std::function<std::future<MomentMarker>(MomentMarker, ArchiveEntry)> saveMoment;
        // The marked moments section's reads and writes; without them the
        // section is not placed.
        MarkedMomentsView::Loaders moments;
        // The chapters section's requests; without them the section and
        // the chapter strip are not placed.
        MeetingChaptersView::Service chapters;

        // The catalog service's reads.
        static Loaders of(CatalogService& service);
    };

    // Where the pieces other screens build plug into the column; an empty
    // slot shows nothing.
    struct Slots {
        using Factory = std::function<QWidget*(ReviewView&, QWidget* parent)>;
        Factory transcriptPanel;
        Factory cloudStatus;
        Factory calendarLink;
        Factory momentStrip;
        Factory chapterStrip;
        Factory speedControls;
        Factory listeningControls;
        // The editor of `Inputs::noteComposer`, shown above the sections
        // while its note is not safely stored.
        Factory noteComposer;
        Factory chapters;
        Factory moments;
        Factory actionItems;
        Factory chat;
        Factory speakers;
        Factory processingActions;
        Factory summaries;
        Factory sentiment;
        Factory insights;
    };

    ReviewView(Inputs inputs, std::unique_ptr<ReviewPlaybackPort> playback, ReviewSettings& settings,
               RecorderStore* store, Loaders loaders, Slots pieces = {}, QWidget* parent = nullptr);
    ~ReviewView() override;

    // The review of `entry` as the window's review slot makes it: inputs
    // from the recorder, kept up to date while the meeting stays selected.
    static ReviewView* forStore(RecorderStore& store, const ArchiveEntry& entry,
                                std::unique_ptr<ReviewPlaybackPort> playback, Slots pieces, QWidget* parent);
    // The inputs the window hands the review of `entry`.
    static Inputs inputsOf(RecorderStore& store, const ArchiveEntry& entry);

    const Inputs& inputs() const { return inputs_; }
    // Same meeting, new inputs: only what changed reacts.
    void setInputs(Inputs inputs);

    // Arrival and departure (the first show and the end of the screen).
    void arrive();
    void leave();
    bool hasArrived() const { return arrived_; }

    const ReviewDocuments& documents() const { return documents_; }
    const MeetingSentiment& sentiment() const { return sentiment_; }
    // The speaker review state: one load per meeting, artifact revision,
    // selection and document list (`loadRuns().speakers`).
    SpeakerReviewModel& speakers() const { return *speakers_; }
    const std::optional<std::string>& selectedSpeakerID() const { return selectedSpeakerID_; }
    void setSelectedSpeakerID(std::optional<std::string> profileID);
    void setSelectedTranscriptID(const std::string& id);
    bool playerReady() const { return playerReady_; }
    bool playbackReady() const;
    bool compactPlaybackBar() const { return compactPlaybackBar_; }
    bool showsTranscript() const;
    bool focusesFindOnReveal() const { return focusesFindOnReveal_; }
    // Find in Transcript: focus the find field once the pane shows.
    void revealFind();

    // The transcript pane's panel (none while a slot places another
    // widget) and what the screen hands it.
    TranscriptPanel* transcriptPanel() const;
    TranscriptPanel::Inputs transcriptPanelInputs() const;
    // The panel takes commands only while nothing modal of the screen is
    // open: a correction, the export sheet, the moment editor, a note.
    bool transcriptCommandsEnabled() const;
    // The panel's passage actions.
    void addNoteAtPassage(const TranscriptUtterance& passage);
    void exportPassageClip(const TranscriptUtterance& passage);
    void repeatPassage(const TranscriptDocument& document, const TranscriptUtterance& passage);

    // The correction sheet: open for a passage's draft while `correction`
    // holds it; closing the sheet clears it. A saved correction becomes
    // the last and selected revision, with the notice above the passages.
    void openCorrection(TranscriptCorrectionDraft draft);
    const std::optional<TranscriptCorrectionDraft>& correction() const { return correction_; }
    TranscriptCorrectionView* correctionSheet() const;
    void correctionSaved(const TranscriptCorrectionResult& result);
    const std::optional<std::string>& correctionNotice() const { return correctionNotice_; }

    // The subtitle export of the transcript pane: a pending request runs
    // (destination chooser, then the catalog service's writer) until a
    // new request, none, or the screen leaving cancels it.
    TranscriptSubtitleExportModel& subtitleExport() const { return *subtitleExport_; }
    // The save dialog of the subtitle export, used when the host chooses
    // no destination itself.
    MeetingExportSavePanel& subtitleSavePanel() const { return *subtitleSavePanel_; }

    // What other pieces of the screen report.
    void setShowsMomentEditor(bool shows);
    void setShowsNoteRecovery(bool shows);
    void setCitationNotice(std::optional<std::string> notice);
    // The meeting's chat, loaded with the other documents; the chat
    // section draws it.
    ChatReviewModel& chat() const { return *chat_; }
    // Whether the chat holds messages or a problem (either one places the
    // section); the model reports it on every change.
    void setChatState(bool hasMessages, bool hasProblem);
    // The chapters the chapters section last loaded, for the player's strip.
    void setTimelineChapters(std::vector<MeetingChapter> chapters);
    // Whether a transcription of the meeting is queued or running, as the
    // processing offer shows it: the transcript pane then leaves the word
    // to the offer instead of saying that none was made yet.
    void setTranscriptionInProgress(bool inProgress);
    // The colours of the sections that draw with the theme (the user's
    // choice); until set, the default theme in the palette's scheme.
    void setTheme(const Theme& theme);
    const Theme& theme() const { return theme_; }
    // The playback as the chapters section's tracker reads it.
    const ChapterPlaybackTracker::Player& chapterPlayer() const { return *chapterPlayer_; }
    const std::vector<MeetingChapter>& timelineChapters() const { return timelineChapters_; }

    // The column: the rows present now, in order, and what decides them.
    const std::vector<ReviewColumnRow>& visibleRows() const { return visibleRows_; }
    ReviewColumnRows::Inputs columnInputs() const;
    // The widget of a row; none for a section no slot places.
    QWidget* row(ReviewColumnRow which) const { return rows_[static_cast<std::size_t>(which)]; }
    // How often the column's rows were re-evaluated (a playing review
    // causes none per tick).
    int columnUpdates() const { return columnUpdates_; }
    bool showsNoteRecovery() const { return showsNoteRecovery_; }
    QPushButton* doneEditingNoteButton() const { return doneEditing_; }
    // What the sections are handed.
    std::string actionItemsRevision() const;
    std::optional<std::string> excludedMomentID() const;
    std::optional<SpeakerPlaybackPlan> speakerPlaybackPlan() const;

    // The sections' picks (each one turns into a jump and applies it).
    void playMoment(const MomentPlayback& moment);
    void seekActionItem(const ActionItem& item);
    void playChatMessage(double offset);
    void playInsight(double offset);
    void playChapter(const MeetingChapter& chapter);
    void followSummaryCitation(const SummaryCitation& citation);
    void playSentimentMoment(const SentimentMeetingSummary::Moment& moment);
    void selectSpeaker(const std::optional<std::string>& speakerID);
    void followSpeakerCitation(const SummaryCitation& citation);
    void exportMomentClip(const MomentMarker& marker);
    // Centres the moment's row in the column, once laid out.
    void revealMoment(const MomentReviewRequest& request);
    // What the jumps read of the screen now.
    ReviewJumps::State jumpState() const;
    void apply(const ReviewJump& jump);

    ReviewNoteModel& noteModel() const { return *note_; }
    ReviewPlaybackPort& playback() const { return *playback_; }
    bool canAddNoteAtPlayhead() const;
    // Add Note at Playhead, the note command and the note shortcut.
    void addNoteAtPlayhead();
    // The application's moment shortcut while nothing records: answered
    // only by the review in the active window, and only while a note can
    // begin.
    void noteAtPlayheadRequested();
    // Saves the edited note; `done` gets the failure's text, none on
    // success (then the owner hears of it and the note is revealed).
    void saveNote(MomentMarker marker, std::function<void(std::optional<std::string>)> done);
    const std::optional<MomentReviewRequest>& localMomentReviewRequest() const { return localMomentReviewRequest_; }
    // The moment request the moments section follows: the screen's own
    // first.
    std::optional<MomentReviewRequest> effectiveMomentReviewRequest() const;

    bool canLeaveMeeting() const;
    bool canExportClip() const;
    void exportMeetingCommand();
    void exportClipAroundPlayhead();
    bool showsExport() const { return showsExport_; }
    // True opens the meeting export sheet; closing the sheet sets it back.
    void setShowsExport(bool shows);
    const std::optional<ClipExportRequest>& clipRequest() const { return clipRequest_; }
    // A request opens the clip export sheet for it; closing the sheet
    // clears it.
    void setClipRequest(std::optional<ClipExportRequest> request);
    // The record last handed to the window's toolbar; none once the screen
    // has left.
    const std::optional<ReviewToolbarContext>& toolbarContext() const { return toolbarContext_; }

    // How often each load started (tests count restarts).
    struct LoadRuns {
        int artifacts = 0;
        int chat = 0;
        int sentiment = 0;
        int speakers = 0;
    };
    LoadRuns loadRuns() const;
    bool artifactsLoading() const { return artifactsTask_.isRunning(); }
    bool loadsRunning() const {
        return artifactsTask_.isRunning() || chatTask_.isRunning() || sentimentTask_.isRunning() ||
               speakersTask_.isRunning();
    }

    // Pieces, for tests and the real-window checks.
    QScrollArea* column() const { return column_; }
    QWidget* transcriptPane() const { return transcriptPane_; }
    QWidget* playerCard() const { return playerCard_; }
    // "Preparing synchronized playback" over the picture, shown once
    // loading has lasted loadingPresenceDelay.
    DelayedLoadingPresence* loadingPresence() const { return loadingPresence_; }
    QPushButton* addNoteButton() const { return addNote_; }
    QComboBox* microphonePicker() const { return microphone_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    ReviewMeetingTitle* title() const { return title_; }
    QLabel* dateLine() const { return date_; }
    QWidget* factsLine() const { return facts_; }
    // The moment editor of the note at the playhead, while it is open.
    QDialog* noteEditorPopup() const;
    // The meeting export and clip export sheets, while they are open.
    QDialog* exportSheet() const;
    QDialog* clipSheet() const;
    MarkedMomentsView* momentsPanel() const { return moments_; }
    MomentTimelineStrip* momentStrip() const { return momentStrip_; }
    MeetingChaptersView* chaptersPanel() const { return chapters_; }
    ChapterTimelineStrip* chapterStrip() const { return chapterStrip_; }
    // The moments drawn on the player's strip, as the section last loaded
    // them.
    const std::vector<MomentMarker>& timelineMoments() const { return timelineMoments_; }
    ReviewDeepLinkModifier* deepLinks() const { return deepLinks_; }

signals:
    // Anything the screen shows changed.
    void changed();
    // The toolbar record changed by its equality, or was withdrawn (none)
    // when the screen left.
    void toolbarContextChanged(const std::optional<ReviewToolbarContext>& context);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildPlayerCard(QWidget* parent);
    void placeSlot(const Slots::Factory& factory, QWidget*& shown, int index);

    void runLoads();
    void loadArtifacts();
    void loadChat();
    void loadSentiment();
    void loadSpeakers();
    void readSpeakerAppearances(const Uuid& token, std::stop_token stop);
    void applySpeakerPlans();
    void documentsReplaced(const std::string& previousSelection);
    void selectedTranscriptChanged(const std::string& id);
    void endSpeakerPlayback();

    void followItem();
    void setPlayerReady(bool ready);
    void updateCompact();
    void updateDateRow();
    // Lets the pieces held back for the first frame go, on the next turn.
    void firstFrameDrawn();
    void publishCommands();
    void publishMeetingCommand(FocusedValues& focused);
    void publishToolbarContext();
    void setPanelActions();
    void showNoteEditor();
    void closeNoteEditor();
    QWidget* makeMomentsPanel(QWidget* parent);
    QWidget* makeChaptersPanel(QWidget* parent);
    void showChapterStrip();
    MarkedMomentsView::Inputs momentsInputs() const;
    bool momentsInputsChanged() const;
    QWidget* buildNoteEditor(QWidget* parent);
    std::optional<ReviewColumnRows::Composer> composerFacts() const;
    void followComposer();
    void updateRows();
    void showWarnings(const std::vector<std::string>& warnings);
    // Opens the export sheet while it is asked for and the clip sheet for a
    // new clip request (with the catalog service only); closing a sheet
    // ends what opened it.
    void presentSheets();
    void presentExportSheet();
    void presentClipSheet(const ClipExportRequest& request);
    void refresh();
    void subtitleExportChanged();
    void chooseSubtitleDestination(const std::string& filename, std::stop_token stop,
                                   TranscriptSubtitleExportModel::Answer answer);

    Inputs inputs_;
    std::unique_ptr<ReviewPlaybackPort> playback_;
    ReviewSettings& settings_;
    QPointer<RecorderStore> store_;
    Loaders loaders_;
    Slots slots_;
    ReviewHeaderFormat format_;

    bool arrived_ = false;
    // The screen has painted its first frame.
    bool drawn_ = false;
    bool left_ = false;
    ReviewDocuments documents_;
    MeetingSentiment sentiment_;
    SpeakerReviewModel* speakers_ = nullptr;
    std::optional<std::string> selectedSpeakerID_;
    bool playerReady_ = false;
    bool compactPlaybackBar_ = false;
    bool focusesFindOnReveal_ = false;
    bool transcriptionInProgress_ = false;
    std::optional<TranscriptCorrectionDraft> correction_;
    QPointer<TranscriptCorrectionView> correctionSheet_;
    std::optional<std::string> correctionNotice_;
    TranscriptSubtitleExportModel* subtitleExport_ = nullptr;
    MeetingExportSavePanel* subtitleSavePanel_ = nullptr;
    // The request the subtitle run was started for; none while none runs.
    std::optional<Uuid> subtitleRunKey_;
    bool showsMomentEditor_ = false;
    bool showsNoteRecovery_ = false;
    bool showsExport_ = false;
    std::optional<ClipExportRequest> clipRequest_;
    std::optional<MomentReviewRequest> localMomentReviewRequest_;
    ReviewNoteModel* note_ = nullptr;
    bool notePublished_ = false;
    bool panelOffersClip_ = false;
    // The transcript panel's state last published to the window; none while
    // nothing is published.
    std::optional<bool> publishedTranscriptShown_;
    // The meeting command last published: its meeting and clip readiness.
    std::optional<std::pair<ArchiveEntry, bool>> publishedMeeting_;
    std::optional<ReviewToolbarContext> toolbarContext_;
    // Playback was ready at the last update: links carry the player's time
    // only then.
    bool linkTimeReady_ = false;

    KeyedTask<DerivedArtifactReview> artifactsTask_;
    ChatReviewModel* chat_ = nullptr;
    KeyedTask<bool> chatTask_;
    KeyedTask<MeetingSentiment> sentimentTask_;
    KeyedTask<ReviewSpeakers> speakersTask_;

    ReviewSplitLayout* split_ = nullptr;
    QScrollArea* column_ = nullptr;
    QWidget* columnHost_ = nullptr;
    QMetaObject::Connection focusFollow_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* transcriptPane_ = nullptr;
    QWidget* transcriptPanel_ = nullptr;
    ReviewDeepLinkModifier* deepLinks_ = nullptr;

    QLabel* date_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QWidget* navigation_ = nullptr;
    QBoxLayout* dateRow_ = nullptr;
    ReviewMeetingTitle* title_ = nullptr;
    QWidget* facts_ = nullptr;
    ReviewStateBadge* badge_ = nullptr;
    QLabel* duration_ = nullptr;
    QLabel* segments_ = nullptr;

    QWidget* playerCard_ = nullptr;
    QWidget* playerView_ = nullptr;
    DelayedLoadingPresence* loadingPresence_ = nullptr;
    QPushButton* addNote_ = nullptr;
    QComboBox* microphone_ = nullptr;
    QWidget* toolsRow_ = nullptr;
    QWidget* speedRow_ = nullptr;
    ProblemLabel* noteProblem_ = nullptr;
    QPointer<MomentEditorView> notePopup_;
    MarkedMomentsView* moments_ = nullptr;
    MomentTimelineStrip* momentStrip_ = nullptr;
    std::vector<MomentMarker> timelineMoments_;
    ProblemLabel* playbackProblem_ = nullptr;
    ProblemLabel* positionProblem_ = nullptr;
    ProblemLabel* summaryProblem_ = nullptr;
    QLabel* citationNotice_ = nullptr;
    QWidget* warnings_ = nullptr;
    std::vector<std::string> warningsShown_;
    QPointer<RecordingNoteComposer> composer_;
    QWidget* noteEditor_ = nullptr;
    QWidget* noteEditorView_ = nullptr;
    QPushButton* doneEditing_ = nullptr;
    bool chatHasMessages_ = false;
    bool chatHasProblem_ = false;
    std::vector<MeetingChapter> timelineChapters_;
    Theme theme_;
    std::unique_ptr<ChapterPlaybackTracker::Player> chapterPlayer_;
    MeetingChaptersView* chapters_ = nullptr;
    ChapterTimelineStrip* chapterStrip_ = nullptr;
    std::array<QWidget*, ReviewColumnRows::rowCount> rows_{};
    std::vector<ReviewColumnRow> visibleRows_;
    std::optional<ReviewColumnRows::Inputs> shownRowInputs_;
    int columnUpdates_ = 0;
    QPointer<QDialog> exportSheet_;
    QPointer<QDialog> clipSheet_;
    std::optional<Uuid> presentedClip_;
};

} // namespace mirvak
