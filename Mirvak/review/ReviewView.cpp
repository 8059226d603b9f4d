/*
 * Runs the screen on which one meeting is reviewed: a scrolling column with the player and its
 * sections, beside a transcript pane. The constructor makes the widgets, and the first show
 * activates playback and starts four keyed loads whose results go into state the whole screen
 * shares. A change of that state ends in refresh(), which carries it to the widgets, the sheets,
 * the window's commands and the toolbar record. Loads compare keys before they run and costly
 * updates compare before they act, which keeps this cycle from feeding itself. Leaving is final:
 * it cancels the loads, stops playback and withdraws what was published.
 */
#include "Mirvak/review/ReviewView.h"

#include "Mirvak/ui/DescendantSignals.h"

#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/insights/SentimentReviewView.h"
#include "Mirvak/insights/SummaryReviewView.h"
#include "Mirvak/meeting/MeetingInsightsView.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/BandedPainting.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ScrollWheelGuard.h"
#include "Mirvak/catalog/PlaybackPositionStore.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "Mirvak/meeting/ClipExportView.h"
#include "Mirvak/meeting/MeetingExportView.h"
#include "Mirvak/meeting/MomentEditorView.h"
#include "Mirvak/meeting/ChapterTimelineStrip.h"
#include "Mirvak/meeting/MomentTimelineStrip.h"
#include "Mirvak/review/DeepLinkCopyItems.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/review/ReviewDeepLinkAction.h"
#include "Mirvak/review/ReviewDeepLinkModifier.h"
#include "Mirvak/review/ReviewFactLabel.h"
#include "Mirvak/review/ReviewMeetingTitle.h"
#include "Mirvak/review/ReviewNoteModel.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewPlaybackSpeedControls.h"
#include "Mirvak/ui/LayoutTabOrder.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/review/ReviewSplitLayout.h"
#include "Mirvak/review/ReviewStateBadge.h"
#include "Mirvak/review/transcript/TranscriptCorrectionView.h"
#include "Mirvak/review/transcript/TranscriptPaneDivider.h"
#include "Mirvak/ui/DelayedLoadingPresence.h"
#include "Mirvak/ui/LoadingCapsule.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/ScrollPane.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// Heights of the picture area in pixels: a video grows with the card's width up to the first, a
// meeting without video gets the second as a fixed height.
constexpr int playerMaximumHeight = 520;
constexpr int audioOnlyPlayerHeight = 64;

// Made empty and hidden. A label that is a row of the column is shown later by updateRows(), the
// one inside the player card by showProblem().
ProblemLabel* problemLabel(const std::string& symbol, const char* name, QWidget* parent) {
    auto* label = new ProblemLabel(QString(), symbol, parent);
    label->setObjectName(name);
    label->setSelectable(true);
    label->setWrapping(true);
    label->hide();
    return label;
}

// An absent text leaves the old one standing, because whether the label shows is decided
// elsewhere. An equal text is not set again, as this runs on every refresh.
void setProblemText(ProblemLabel* label, const std::optional<std::string>& text) {
    if (text && label->text().toStdString() != *text) {
        label->setText(QString::fromStdString(*text));
    }
}

// For a label that is no row of the column, such as the note problem in the player card:
// updateRows() does not know it, so its visibility has to be set along with its text.
void showProblem(ProblemLabel* label, const std::optional<std::string>& text) {
    label->setVisible(text.has_value());
    setProblemText(label, text);
}

QFont callout(const QFont& font) {
    return textFont(font, TextStyle::subheadline);
}

// The review's playback as the chapters section's tracker reads it: ready
// while the player's current item is ready to play.
class ReviewChapterPlayer : public ChapterPlaybackTracker::Player {
public:
    explicit ReviewChapterPlayer(const ReviewPlaybackPort& playback) : playback_(playback) {}
    bool isReadyToPlay() const override {
        // Readiness belongs to an item, not to the player, so the current item is asked for first;
        // having none counts as not ready.
        const std::optional<std::uint64_t> item = playback_.currentItem();
        return item && playback_.isItemReady(*item);
    }
    std::optional<double> currentTime() const override { return playback_.currentTime(); }

private:
    // Not owned. The port has to outlive this object and the tracker that reads through it, which
    // is why the screen's destructor deletes the chapters section itself.
    const ReviewPlaybackPort& playback_;
};

} // namespace

// --- Construction -------------------------------------------------------------

ReviewView::Loaders ReviewView::Loaders::of(CatalogService& service) {
    // The lambdas made here hold the service by reference, so it must outlive the loaders and each
    // review that has a copy of them. A loader left empty switches its part of the review off,
    // since the load functions return early on it.
    Loaders loaders;
    loaders.artifacts = [&service](const ArchiveEntry& entry, std::stop_token stop) {
        return service.reviewDerivedArtifacts(entry, stop);
    };
    loaders.sentiment = [&service](const ArchiveEntry& entry, SharedList<TranscriptDocument> transcripts,
                                   std::stop_token stop) {
        return service.sentiment(entry, std::move(transcripts), stop);
    };
    loaders.saveMoment = [&service](MomentMarker marker, ArchiveEntry entry) {
        return service.addNote(std::move(marker), std::move(entry));
    };
    loaders.chat = ChatReviewModel::readOf(service);
    // The speaker computation has an executor of its own: on the catalog
    // service's it would hold up the review's other reads. Only the
    // appearances are read there.
    auto speakerWork = std::make_shared<SerialExecutor>();
    // The lambda and its copies share the executor and keep it alive. The job owns its inputs: it
    // copies only the meeting out of the entry and moves the lists in, so it can finish without
    // the entry or the screen.
    loaders.speakers = [speakerWork](const ArchiveEntry& entry, SharedList<TranscriptDocument> transcripts,
                                     std::vector<SummaryDocument> summaries, std::optional<std::string> selected,
                                     std::stop_token stop) {
        return speakerWork->submit([meeting = entry.meeting, transcripts = std::move(transcripts),
                                    summaries = std::move(summaries), selected = std::move(selected), stop] {
            return SpeakerReviewModel::compute(meeting, transcripts, summaries, selected, stop);
        });
    };
    // The token goes unused here, so a cancelled read may still finish; readSpeakerAppearances()
    // drops its result by looking at the token itself.
    loaders.speakerAppearances = [&service](const ArchiveEntry& entry, std::stop_token) {
        return service.speakerProfiles(entry);
    };
    loaders.moments = MarkedMomentsView::Loaders::of(service);
    loaders.chapters = MeetingChaptersView::Service::of(service);
    return loaders;
}

// The order matters. The models come before build(), whose pieces read them, and the playback
// signals are connected after it, because refresh() touches the widgets that build() makes. The
// four loads do not start here but in arrive(), on the first show.
ReviewView::ReviewView(Inputs inputs, std::unique_ptr<ReviewPlaybackPort> playback, ReviewSettings& settings,
                       RecorderStore* store, Loaders loaders, Slots pieces, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), playback_(std::move(playback)), settings_(settings),
      store_(store), loaders_(std::move(loaders)), slots_(std::move(pieces)), artifactsTask_(this), chatTask_(this),
      sentimentTask_(this), speakersTask_(this) {
    setObjectName("reviewView");
    speakers_ = new SpeakerReviewModel(this);
    // Lightness runs from 0 to 255, so a window colour at 127 counts as dark and one at 128 as
    // light. This serves the sections made in build(); setTheme() replaces it afterwards.
    theme_.scheme = palette().color(QPalette::Window).lightness() < 128 ? Theme::Scheme::dark : Theme::Scheme::light;
    chapterPlayer_ = std::make_unique<ReviewChapterPlayer>(*playback_);
    note_ = new ReviewNoteModel(this);
    chat_ = new ChatReviewModel(this);
    // Only two facts about the chat matter to the column: whether it has messages and whether it
    // has a problem. setChatState() refreshes when one of them flips, so a chat that merely grows
    // leaves the screen alone.
    connect(chat_, &ChatReviewModel::changed, this,
            [this] { setChatState(!chat_->messages().empty(), chat_->problem().has_value()); });
    subtitleExport_ = new TranscriptSubtitleExportModel(this);
    subtitleSavePanel_ = new MeetingExportSavePanel(this);
    connect(subtitleExport_, &TranscriptSubtitleExportModel::changed, this, &ReviewView::subtitleExportChanged);
    build();

    // The action travels to the window's toolbar, which may keep it a
    // moment after this screen has gone.
    QPointer<ReviewView> self(this);
    // Made after build(), so the callbacks of the transcript panel and the moments section, which
    // are created there, test deepLinks_ for null before they use it.
    deepLinks_ = new ReviewDeepLinkModifier(this, inputs_.entry.id(), inputs_.entry.meeting.title(),
                                            inputs_.commandsEnabled, [self]() -> std::optional<double> {
                                                // linkTimeReady_ is the readiness as of the last
                                                // refresh. Until a refresh has found playback ready,
                                                // a link gets no time from here.
                                                if (!self || !self->linkTimeReady_) {
                                                    return std::nullopt;
                                                }
                                                return self->playback_->currentTime();
                                            });

    connect(&settings_, &ReviewSettings::changed, this, [this] {
        // Hiding the pane drops a pending wish to focus the find field. If it were kept, the next
        // plain reveal of the pane would pull the focus there.
        if (!settings_.showsTranscript()) {
            focusesFindOnReveal_ = false;
        }
        refresh();
    });
    connect(note_, &ReviewNoteModel::changed, this, [this] {
        // The model's draft decides about the popup: it opens when a draft appears and closes when
        // the draft goes. The tests of notePopup_ make a further change with the same draft do
        // nothing, and let the closing path come back here without closing twice.
        if (note_->draft() && !notePopup_) {
            showNoteEditor();
        } else if (!note_->draft() && notePopup_) {
            closeNoteEditor();
        }
        refresh();
    });
    connect(playback_.get(), &ReviewPlaybackPort::changed, this, &ReviewView::refresh);
    connect(playback_.get(), &ReviewPlaybackPort::currentItemChanged, this, &ReviewView::followItem);
    connect(playback_.get(), &ReviewPlaybackPort::itemReadinessChanged, this, [this](quint64 item, bool ready) {
        // Only the item the player holds now counts.
        const std::optional<std::uint64_t> current = playback_->currentItem();
        if (current && *current == item) {
            setPlayerReady(ready);
        }
    });
    if (inputs_.positionStore) {
        connect(inputs_.positionStore, &PlaybackPositionStore::changed, this, &ReviewView::refresh);
    }
    followComposer();
    // The player's readiness as it stands, then one refresh: following the
    // item would refresh a second time for the same state.
    const std::optional<std::uint64_t> item = playback_->currentItem();
    playerReady_ = item && playback_->isItemReady(*item);
    refresh();
    // The sections drawn in the theme's colours are handed the theme the
    // review shows, again after each change of the colours.
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) { setTheme(shown); });
}

ReviewView::~ReviewView() {
    // The focus moves while the column's controls go: the column must not
    // be asked to scroll meanwhile.
    disconnect(focusFollow_);
    // The moments section goes first, while the screen it reports its
    // editor to is still whole.
    if (MarkedMomentsView* moments = moments_) {
        // The member is cleared before the delete, so a callback that arrives while the section
        // goes down finds no section to act on.
        moments_ = nullptr;
        delete moments;
    }
    // The chapters section's tracker reads the playback this screen owns.
    if (MeetingChaptersView* chapters = chapters_) {
        chapters_ = nullptr;
        delete chapters;
    }
    // The pieces going down with the screen may still change the recorder
    // (the title releases its rename); the screen hears of it no more.
    if (store_) {
        disconnect(store_, nullptr, this, nullptr);
    }
    // Called while the playback, the models and the widgets still exist, since it uses all of
    // them. A screen that has left already is not affected.
    leave();
    // The window's own close, which comes after this screen is gone, hides
    // the pieces it held, and some report that (the transcript panel its
    // find field): the screen hears of them no more.
    disconnectDescendantsFrom(*this);
}

// Makes a review that follows its store. On each change of the store the meeting is looked up by
// its id in the current list and the inputs are built anew from what is found; a meeting that is
// no longer listed leaves the review with its last inputs.
ReviewView* ReviewView::forStore(RecorderStore& store, const ArchiveEntry& entry,
                                 std::unique_ptr<ReviewPlaybackPort> playback, Slots pieces, QWidget* parent) {
    auto* view = new ReviewView(inputsOf(store, entry), std::move(playback), ReviewSettings::of(store), &store,
                                Loaders::of(store.catalogService()), std::move(pieces), parent);
    const std::string meetingID = entry.id();
    QPointer<RecorderStore> recorder(&store);
    // The view is the connection's context object, so the connection ends with it and the plain
    // capture is not used afterwards. The store is held by a guarded pointer and checked in the
    // slot.
    connect(&store, &RecorderStore::changed, view, [view, recorder, meetingID] {
        if (!recorder) {
            return;
        }
        for (const ArchiveEntry& listed : recorder->entries()) {
            if (listed.id() == meetingID) {
                view->setInputs(inputsOf(*recorder, listed));
                return;
            }
        }
    });
    return view;
}

QDialog* ReviewView::exportSheet() const {
    return exportSheet_;
}

QDialog* ReviewView::clipSheet() const {
    return clipSheet_;
}

// Runs at the start of each refresh, so that sheets open from state alone: code that wants one
// sets showsExport_ or clipRequest_ and refreshes. A sheet that is still held is not opened a
// second time, and without a catalog service none can be made.
void ReviewView::presentSheets() {
    if (left_ || !inputs_.catalogService) {
        return;
    }
    if (showsExport_ && !exportSheet_) {
        presentExportSheet();
    }
    // A request opens one sheet. presentedClip_ keeps its id, so a refresh that falls between the
    // closing of the sheet and the clearing of the request does not open it again, while a request
    // with another id does open.
    if (clipRequest_ && !clipSheet_ && presentedClip_ != clipRequest_->id) {
        presentClipSheet(*clipRequest_);
    }
}

void ReviewView::presentExportSheet() {
    auto* sheet = new MeetingExportView(inputs_.entry, *inputs_.catalogService, inputs_.noteComposer, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    exportSheet_ = sheet;
    // finished follows acceptance, rejection and closing alike, so the flag falls back however the
    // sheet ends. If it stayed set, canLeaveMeeting() would keep the meeting open and the
    // transcript commands would stay off.
    connect(sheet, &QDialog::finished, this, [this] { setShowsExport(false); });
    sheet->open();
}

void ReviewView::presentClipSheet(const ClipExportRequest& request) {
    QPointer<ReviewView> self(this);
    // The player's time while it is a real position; the sheet's "Use
    // Current Time" is off otherwise.
    auto currentTime = [self]() -> std::optional<double> {
        if (!self) {
            return std::nullopt;
        }
        const std::optional<double> time = self->playback_->currentTime();
        return time && std::isfinite(*time) && *time >= 0 ? time : std::nullopt;
    };
    // The microphone is the one playing at the moment the sheet opens, whereas the time is a
    // function that asks the player anew on each call.
    auto* model = new ClipExportModel(inputs_.entry, *inputs_.catalogService, request, playback_->microphone(),
                                      std::move(currentTime));
    auto* sheet = new ClipExportView(model, {}, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    clipSheet_ = sheet;
    presentedClip_ = request.id;
    connect(sheet, &QDialog::finished, this, [this, id = request.id] {
        // Only the request this sheet was opened for is cleared. One that took its place meanwhile
        // is kept, and the screen just refreshes.
        if (clipRequest_ && clipRequest_->id == id) {
            setClipRequest(std::nullopt);
        } else {
            refresh();
        }
    });
    sheet->open();
}

// Takes a snapshot of the store for one meeting. The service, the position store and the composer
// in it are borrowed, not owned; the actions hold the store by a guarded pointer and do nothing
// once it has gone.
ReviewView::Inputs ReviewView::inputsOf(RecorderStore& store, const ArchiveEntry& entry) {
    Inputs inputs(entry);
    inputs.catalogService = &store.catalogService();
    inputs.positionStore = &store.playbackPositionStore();
    // Title changes are taken out of the archive's revision, so a rename does not reload the
    // documents, while changed moments count. Example: archive 12, titles 3 and moments 4 give 12
    // - 3 + 4 = 13; a rename that raises the first two to 13 and 4 gives 13 again.
    inputs.artifactRevision = store.archiveRevision() - store.archiveTitleRevision() + store.momentsRevision();
    inputs.noteInProgress = store.hasNoteInProgress(entry.id());
    inputs.noteComposer = &store.noteComposer(entry);
    inputs.playbackRequest = store.playbackRequest();
    inputs.momentReviewRequest = store.momentReviewRequest();
    inputs.commandsEnabled = !store.pendingRenameEntry() && !store.pendingNewCollectionEntry();
    if (const std::optional<ArchiveEntry> previous = store.adjacentReviewEntry(ReviewMeetingDirection::previous)) {
        inputs.previousMeetingTitle = ReviewDeepLinkAction::displayTitle(previous->meeting.title());
    }
    if (const std::optional<ArchiveEntry> next = store.adjacentReviewEntry(ReviewMeetingDirection::next)) {
        inputs.nextMeetingTitle = ReviewDeepLinkAction::displayTitle(next->meeting.title());
    }
    QPointer<RecorderStore> recorder(&store);
    // Moving to a neighbour needs a review sequence whose current meeting is this one. Otherwise
    // navigateMeeting stays empty and refresh() hides both buttons. The ids of the sequence and
    // the meeting are captured now, so each request names the place it was made from.
    if (store.reviewSequence() && store.reviewSequence()->currentID == entry.id()) {
        const Uuid sequenceID = store.reviewSequence()->id;
        const std::string meetingID = entry.id();
        inputs.navigateMeeting = [recorder, sequenceID, meetingID](ReviewMeetingDirection direction) {
            if (recorder) {
                recorder->reviewAdjacent(direction, sequenceID, meetingID);
            }
        };
    }
    inputs.artifactsChanged = [recorder] {
        if (recorder) {
            recorder->reloadArchive(false);
        }
    };
    inputs.notesChanged = [recorder] {
        if (recorder) {
            recorder->momentsDidChange();
        }
    };
    return inputs;
}

// Makes the widget tree. A factory in slots_ takes the place of the built-in piece, and a row that
// has neither stays null in rows_. Later code therefore tests a piece for null, or casts it,
// before using it.
void ReviewView::build() {
    split_ = new ReviewSplitLayout(this);

    column_ = ScrollPane().named("reviewColumn").make(this);
    column_->setMinimumWidth(0);
    // The column is no stop of its own for Tab, where a screen reader would
    // announce a nameless pane: the focus goes straight to its controls,
    // the area scrolls each into view, and the page keys a control leaves
    // unused still reach the area and scroll it.
    column_->setFocusPolicy(Qt::NoFocus);
    // The area scrolls a control into view only when the focus moves
    // between its own controls; Tab from the transcript (or Shift+Tab from
    // the sidebar) would put the focus on a control scrolled out of sight.
    // A control the keyboard focuses in the column comes into view however
    // the focus came (a click focuses what shows already).
    focusFollow_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && columnHost_ && columnHost_->isAncestorOf(now) && QApplication::mouseButtons() == Qt::NoButton) {
            column_->ensureWidgetVisible(now);
        }
    });
    columnHost_ = new QWidget(column_);
    columnHost_->setObjectName("reviewColumnContent");
    // The column grows while its sections arrive: only what a change
    // uncovers is painted again, not everything above it. The content
    // draws nothing that depends on its own size.
    columnHost_->setAttribute(Qt::WA_StaticContents);
    stack_ = new QVBoxLayout(columnHost_);
    stack_->setSpacing(20);
    stack_->setContentsMargins(columnMargin, columnMargin, columnMargin, columnMargin);
    column_->setWidget(columnHost_);
    // Watched for its first paint, which tells that the screen has been drawn and lets the moments
    // section build its rows.
    columnHost_->installEventFilter(this);
    // The column fills its window colour behind the cards (setWidget turns
    // its filling on), so the cards write their fill plainly.
    ReviewSection::markSolidBackdrop(columnHost_);
    ScrollWheelGuard::install(column_);
    // Watched for resizes, on which the side margins and the compact form of the playback tools
    // depend.
    column_->installEventFilter(this);
    split_->addWidget(column_);

    transcriptPane_ = new QWidget(this);
    transcriptPane_->setObjectName("transcriptPane");
    transcriptPane_->setBackgroundRole(QPalette::Base);
    transcriptPane_->setAutoFillBackground(true);
    auto* pane = new QHBoxLayout(transcriptPane_);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    // The divider gets functions instead of a width: it reads the setting and reports the drag and
    // its end to it. The layout takes the width from the same setting in refresh(), so the two
    // cannot drift apart.
    auto* divider = new TranscriptPaneDivider([this] { return settings_.transcriptWidth(); },
                                              [this](double width) { settings_.dragTranscriptWidth(width); },
                                              [this] { settings_.endTranscriptDrag(); }, transcriptPane_);
    pane->addWidget(divider);
    // A replacement that is not a TranscriptPanel gets no inputs or actions from this screen,
    // because transcriptPanel() casts and gives null for it.
    if (slots_.transcriptPanel) {
        transcriptPanel_ = slots_.transcriptPanel(*this, transcriptPane_);
    } else {
        auto* panel = new TranscriptPanel(transcriptPane_);
        transcriptPanel_ = panel;
        if (slots_.processingActions) {
            // The same factory also fills the processing row of the column, so it has to make a
            // separate widget on each call.
            panel->setProcessingOffer(slots_.processingActions(*this, panel));
        }
        connect(panel, &TranscriptPanel::findPublicationChanged, this, &ReviewView::publishCommands);
        setPanelActions();
    }
    // A pane narrower than its panel (the column keeps its width first)
    // scrolls sideways, so that no control of the panel is cut off.
    auto* panelScroll = ScrollPane()
                            .named("transcriptPanelScroll")
                            .horizontalBar(Qt::ScrollBarAsNeeded)
                            .verticalBar(Qt::ScrollBarAlwaysOff)
                            .make(transcriptPane_);
    panelScroll->setWidget(transcriptPanel_);
    // The pane's colour shows through (setWidget turns the panel's
    // filling on).
    transcriptPanel_->setAutoFillBackground(false);
    panelScroll->viewport()->setAutoFillBackground(false);
    pane->addWidget(panelScroll, 1);
    split_->addWidget(transcriptPane_);

    // Every row is made once, in column order; `updateRows` only shows or
    // hides them (a hidden row takes neither space nor spacing).
    auto place = [this](ReviewColumnRow which, QWidget* widget) {
        // A row without a widget is still entered in rows_, as null, so that the array can be
        // indexed by ReviewColumnRow throughout.
        if (widget) {
            widget->setProperty("reviewSlot", QString::fromUtf8(toString(which).data()));
            widget->hide();
            stack_->addWidget(widget);
        }
        rows_[static_cast<std::size_t>(which)] = widget;
    };
    auto section = [this](const Slots::Factory& factory) -> QWidget* {
        return factory ? factory(*this, columnHost_) : nullptr;
    };
    place(ReviewColumnRow::header, buildHeader(columnHost_));
    place(ReviewColumnRow::playerCard, buildPlayerCard(columnHost_));
    playbackProblem_ = problemLabel("exclamationmark.triangle.fill", "reviewPlaybackProblem", columnHost_);
    place(ReviewColumnRow::playbackProblem, playbackProblem_);
    positionProblem_ = problemLabel("exclamationmark.triangle", "reviewPositionProblem", columnHost_);
    positionProblem_->setTextFont(callout(font()));
    positionProblem_->setForegroundRole(QPalette::PlaceholderText);
    place(ReviewColumnRow::positionProblem, positionProblem_);
    place(ReviewColumnRow::noteEditor, buildNoteEditor(columnHost_));
    // A factory wins over the built-in section. makeChaptersPanel() in turn gives null when the
    // loaders cannot read chapters, and the row then never shows.
    place(ReviewColumnRow::chapters, slots_.chapters ? section(slots_.chapters) : makeChaptersPanel(columnHost_));
    place(ReviewColumnRow::moments, slots_.moments ? section(slots_.moments) : makeMomentsPanel(columnHost_));
    place(ReviewColumnRow::actionItems, section(slots_.actionItems));
    place(ReviewColumnRow::chat, section(slots_.chat));
    place(ReviewColumnRow::speakers, section(slots_.speakers));
    summaryProblem_ = problemLabel("exclamationmark.triangle.fill", "reviewSummaryProblem", columnHost_);
    summaryProblem_->setTextFont(callout(font()));
    place(ReviewColumnRow::summaryProblem, summaryProblem_);
    citationNotice_ = new QLabel(columnHost_);
    citationNotice_->setObjectName("reviewCitationNotice");
    // Plain text, so that anything in a notice that looks like markup is shown as written instead
    // of being rendered.
    citationNotice_->setTextFormat(Qt::PlainText);
    citationNotice_->setWordWrap(true);
    citationNotice_->setFont(callout(font()));
    citationNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    citationNotice_->setForegroundRole(QPalette::PlaceholderText);
    place(ReviewColumnRow::citationNotice, citationNotice_);
    place(ReviewColumnRow::processingOffer, section(slots_.processingActions));
    place(ReviewColumnRow::summaries, section(slots_.summaries));
    place(ReviewColumnRow::sentiment, section(slots_.sentiment));
    place(ReviewColumnRow::insights, section(slots_.insights));
    warnings_ = new ReviewSection(
        "Recording notes & missing data", "exclamationmark.triangle.fill",
        ThemedColor([](const QPalette& around) { return ProblemLabel::symbolColor(paletteScheme(around) == Theme::Scheme::dark); }),
        columnHost_);
    warnings_->setObjectName("reviewWarnings");
    place(ReviewColumnRow::recordingNotes, warnings_);
    // Takes up the height left over, so that a short column keeps its rows together at the top.
    stack_->addStretch(1);
    // The sections build their rows as their data arrive, after every
    // control made here: Tab goes down the column as it shows instead.
    LayoutTabOrder::follow(columnHost_);
}

QWidget* ReviewView::buildNoteEditor(QWidget* parent) {
    // Without a composer (or a view of it) there is nothing to recover.
    if (!inputs_.noteComposer || !slots_.noteComposer) {
        return nullptr;
    }
    noteEditor_ = new QWidget(parent);
    noteEditor_->setObjectName("reviewNoteEditor");
    auto* rows = new QVBoxLayout(noteEditor_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(20);
    noteEditorView_ = slots_.noteComposer(*this, noteEditor_);
    if (noteEditorView_) {
        rows->addWidget(noteEditorView_);
    }
    doneEditing_ = new QPushButton("Done Editing Note", noteEditor_);
    doneEditing_->setObjectName("reviewDoneEditingNote");
    doneEditing_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(doneEditing_, &QPushButton::clicked, this, [this] {
        // The composer is asked again at the click, since the button's state dates from the last
        // updateRows(). Clearing the flag lets the row go; refresh() sets it again at once if the
        // composer still calls for the editor.
        const std::optional<ReviewColumnRows::Composer> composer = composerFacts();
        if (composer && ReviewColumnRows::canFinishNoteEditing(*composer)) {
            setShowsNoteRecovery(false);
        }
    });
    rows->addWidget(doneEditing_, 0, Qt::AlignLeft);
    return noteEditor_;
}

QWidget* ReviewView::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName("reviewHeader");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* dateRow = new QBoxLayout(QBoxLayout::LeftToRight);
    dateRow_ = dateRow;
    dateRow->setSpacing(12);
    date_ = new QLabel(header);
    date_->setObjectName("reviewDateLine");
    date_->setFont(textFont(date_->font(), TextStyle::subheadline, QFont::Medium));
    date_->setForegroundRole(QPalette::PlaceholderText);
    dateRow->addWidget(date_);
    // updateDateRow() finds these items by position: 0 is the date, 1 this stretch, 2 the gap and
    // 3 the buttons. An item inserted among them would shift what it changes.
    dateRow->addStretch(1);
    dateRow->addSpacing(12);
    navigation_ = new QWidget(header);
    auto* buttons = new QHBoxLayout(navigation_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    previous_ = new QPushButton(SymbolIcon::icon("chevron.left"), "Previous", navigation_);
    previous_->setObjectName("reviewPreviousMeeting");
    previous_->setAccessibleName("Previous meeting");
    next_ = new QPushButton(SymbolIcon::icon("chevron.right"), "Next", navigation_);
    next_->setObjectName("reviewNextMeeting");
    next_->setAccessibleName("Next meeting");
    // The chevron follows the word on Next, as it points the way it goes.
    next_->setLayoutDirection(Qt::RightToLeft);
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    connect(previous_, &QPushButton::clicked, this, [this] {
        // Asked again at the click, so that a draft or an export begun since the buttons were last
        // updated still keeps the meeting open.
        if (inputs_.navigateMeeting && canLeaveMeeting()) {
            inputs_.navigateMeeting(ReviewMeetingDirection::previous);
        }
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        if (inputs_.navigateMeeting && canLeaveMeeting()) {
            inputs_.navigateMeeting(ReviewMeetingDirection::next);
        }
    });
    dateRow->addWidget(navigation_);
    column->addLayout(dateRow);

    title_ = new ReviewMeetingTitle(inputs_.entry, store_, header);
    column->addWidget(title_);

    facts_ = new QWidget(header);
    facts_->setObjectName("reviewFacts");
    facts_->setForegroundRole(QPalette::PlaceholderText);
    auto* factsRow = new QHBoxLayout(facts_);
    factsRow->setContentsMargins(0, 0, 0, 0);
    factsRow->setSpacing(10);
    badge_ = new ReviewStateBadge(inputs_.entry.meeting.state, facts_);
    factsRow->addWidget(badge_);
    auto* duration = new ReviewFactLabel("clock", facts_);
    // refresh() finds this label and the next by object name and uses the result without a test,
    // so the names here and there have to change together.
    duration->setObjectName("reviewDuration");
    auto* segments = new ReviewFactLabel("square.stack.3d.up", facts_);
    segments->setObjectName("reviewSegments");
    factsRow->addWidget(duration);
    factsRow->addWidget(segments);
    factsRow->addStretch(1);
    column->addWidget(facts_);

    if (slots_.cloudStatus) {
        column->addWidget(slots_.cloudStatus(*this, header));
    }
    if (slots_.calendarLink) {
        column->addWidget(slots_.calendarLink(*this, header));
    }
    return header;
}

QWidget* ReviewView::buildPlayerCard(QWidget* parent) {
    playerCard_ = new QWidget(parent);
    playerCard_->setObjectName("reviewPlayerCard");
    playerCard_->installEventFilter(this);
    auto* card = new QVBoxLayout(playerCard_);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    const bool hasVideo = inputs_.entry.meeting.effectiveRecordingOptions().video;
    auto* picture = new QWidget(playerCard_);
    // eventFilter() recognises the area by this name, both to paint its black backing and to find
    // it when the card is resized, and reads hasVideo to decide whether the height follows the
    // width.
    picture->setObjectName("reviewPlayerArea");
    picture->setProperty("hasVideo", hasVideo);
    picture->installEventFilter(this);
    // The player and the loading notice share one cell: the notice is
    // drawn over the picture, centred, and lets clicks through to it.
    auto* pictureLayout = new QGridLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    playerView_ = playback_->makePlayerView(hasVideo, picture);
    // The port may give no view. The area then holds only the loading notice, and showEvent() has
    // nothing to give the focus to.
    if (playerView_) {
        pictureLayout->addWidget(playerView_, 0, 0);
    }
    if (!hasVideo) {
        picture->setFixedHeight(audioOnlyPlayerHeight);
    }
    // Shown only once loading has lasted 0.3 s, so a quick load never
    // flashes it.
    loadingPresence_ = new DelayedLoadingPresence(
        loadingPresenceDelay,
        [](QWidget* parent) { return new LoadingCapsule("Preparing synchronized playback", parent); }, picture);
    loadingPresence_->setObjectName("reviewLoadingPresence");
    pictureLayout->addWidget(loadingPresence_, 0, 0);
    loadingPresence_->raise();
    card->addWidget(picture);

    auto* line = new QFrame(playerCard_);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setTextColor(line, ThemedColor([](const QPalette& around) { return ReviewSection::cardStroke(around); }));
    card->addWidget(line);

    auto* controls = new QVBoxLayout();
    controls->setContentsMargins(14, 10, 14, 10);
    controls->setSpacing(8);
    if (slots_.momentStrip) {
        controls->addWidget(slots_.momentStrip(*this, playerCard_));
    } else {
        // A marker seeks the player there on the microphone it plays, without
        // starting playback.
        momentStrip_ = new MomentTimelineStrip(
            [this](const MomentMarker& marker) {
                playback_->handle(PlaybackRequest::make(inputs_.entry.id(), playback_->microphone(), marker.offset),
                                  false);
            },
            playerCard_);
        momentStrip_->hide();
        controls->addWidget(momentStrip_);
    }
    // With neither a factory nor a reader of chapters there is no strip at all: chapterStrip_
    // stays null and showChapterStrip() returns at once.
    if (slots_.chapterStrip) {
        controls->addWidget(slots_.chapterStrip(*this, playerCard_));
    } else if (loaders_.chapters.chapters) {
        // A boundary seeks the player there on the microphone it plays,
        // without starting playback, as a moment's marker does.
        chapterStrip_ = new ChapterTimelineStrip(
            theme_,
            [this](const MeetingChapter& chapter) {
                playback_->handle(PlaybackRequest::make(inputs_.entry.id(), playback_->microphone(), chapter.start),
                                  false);
            },
            playerCard_);
        chapterStrip_->hide();
        controls->addWidget(chapterStrip_);
    }

    toolsRow_ = new QWidget(playerCard_);
    toolsRow_->setObjectName("reviewPlaybackTools");
    auto* tools = new QBoxLayout(QBoxLayout::LeftToRight, toolsRow_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(8);
    addNote_ = new QPushButton(SymbolIcon::icon("note.text.badge.plus"), "Add Note at Playhead", toolsRow_);
    addNote_->setObjectName("reviewAddNote");
    addNote_->setToolTip("Add a saved note at the current playback position (Mark Moment shortcut)");
    addNote_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(addNote_, &QPushButton::clicked, this, &ReviewView::addNoteAtPlayhead);
    tools->addWidget(addNote_, 0, Qt::AlignLeft);
    // This is item 1 of the row. updateCompact() finds it by that position and shrinks it to 0
    // when the tools are stacked.
    tools->addSpacing(12);
    tools->addStretch(1);

    auto* microphoneBox = new QWidget(toolsRow_);
    auto* microphoneRow = new QHBoxLayout(microphoneBox);
    microphoneRow->setContentsMargins(0, 0, 0, 0);
    microphoneRow->setSpacing(6);
    auto* micSymbol = new QLabel(microphoneBox);
    micSymbol->setAccessibleName(QString());
    // The label shows only when showTinted() reports that it had the symbol to draw; otherwise it
    // is hidden and leaves no gap in front of the box.
    micSymbol->setVisible(SymbolIcon::showTinted(micSymbol, "mic", 16, QPalette::PlaceholderText));
    microphoneRow->addWidget(micSymbol);
    microphone_ = new QComboBox(microphoneBox);
    microphone_->setObjectName("reviewPlaybackMicrophone");
    microphone_->setAccessibleName("Playback microphone");
    microphone_->setToolTip("Microphone track mixed into playback");
    microphone_->setMinimumWidth(120);
    microphone_->setMaximumWidth(240);
    // Has to stay the first entry: refresh() falls back to index 0 when the player's microphone is
    // not in the list.
    microphone_->addItem("Remote audio only", QString());
    for (const Source& source : ReviewViewRules::microphoneSources(inputs_.entry.meeting)) {
        // simplified() turns line breaks and runs of white space into single spaces, which keeps a
        // stored name on one line. The id goes in unchanged as the entry's data, because the
        // player is asked for it.
        QString name = QString::fromStdString(source.name).simplified();
        microphone_->addItem(name, QString::fromStdString(source.id));
    }
    // activated is emitted for a choice by the user and not for setCurrentIndex(), so refresh()
    // can move the box without switching the player's track. Choosing the track already playing
    // does nothing.
    connect(microphone_, &QComboBox::activated, this, [this](int index) {
        const std::string id = microphone_->itemData(index).toString().toStdString();
        if (id != playback_->microphone()) {
            playback_->selectMicrophone(id);
        }
    });
    microphoneRow->addWidget(microphone_);
    tools->addWidget(microphoneBox, 0, Qt::AlignLeft);
    controls->addWidget(toolsRow_);

    // Whoever makes the row, it may be null or of another class, so setInputs() and
    // documentsReplaced() cast it before they use it.
    speedRow_ = slots_.speedControls
                    ? slots_.speedControls(*this, playerCard_)
                    : playback_->makeSpeedControls(inputs_.entry.meeting, inputs_.commandsEnabled, playerCard_);
    if (speedRow_) {
        controls->addWidget(speedRow_);
    }
    if (QWidget* listening = slots_.listeningControls ? slots_.listeningControls(*this, playerCard_)
                                                      : playback_->makeListeningControls(inputs_.commandsEnabled,
                                                                                         playerCard_)) {
        controls->addWidget(listening);
    }
    noteProblem_ = problemLabel("exclamationmark.triangle.fill", "reviewNoteProblem", playerCard_);
    controls->addWidget(noteProblem_);
    card->addLayout(controls);
    return playerCard_;
}

// --- Inputs and lifecycle ---------------------------------------------------------

void ReviewView::setInputs(Inputs inputs) {
    // The old inputs are kept beside the new ones, because each step below acts only on what
    // differs between them. The refresh at the end runs in any case and takes care of whatever has
    // no step of its own.
    const Inputs previous = std::move(inputs_);
    inputs_ = std::move(inputs);
    if (inputs_.entry.meeting.title() != previous.entry.meeting.title() ||
        !(inputs_.entry.meeting == previous.entry.meeting)) {
        title_->setEntry(inputs_.entry);
        deepLinks_->setMeetingTitle(inputs_.entry.meeting.title());
    }
    // The pointers are compared, not what the composers hold: changes within the same composer
    // arrive through its own signal.
    if (inputs_.noteComposer != previous.noteComposer) {
        followComposer();
    }
    if (inputs_.commandsEnabled != previous.commandsEnabled) {
        deepLinks_->setEnabled(inputs_.commandsEnabled);
        if (auto* speed = qobject_cast<ReviewPlaybackSpeedControls*>(speedRow_)) {
            speed->setCommandsEnabled(inputs_.commandsEnabled);
        }
    }
    // Before the first show there is nothing to restart, as arrive() starts with the inputs of
    // that time. After leaving, nothing may start again.
    if (arrived_ && !left_) {
        // A review opened while its recording was being finished starts
        // assembling the meeting as it stood, often without the segments
        // the finish commits: when they change while that assembly is
        // still running or has failed, it starts again with them. A
        // playing review is left alone.
        if ((playback_->isLoading() || playback_->error()) &&
            inputs_.entry.meeting.segments != previous.entry.meeting.segments) {
            // activate() is given the entry at the time of the call, so the assembly under way has
            // to end before another can see the new segments.
            playback_->deactivate();
            playback_->activate(inputs_.entry, inputs_.positionStore, inputs_.playbackRequest,
                                inputs_.momentReviewRequest);
        }
        // A request changed to absent touches nothing.
        if (inputs_.playbackRequest != previous.playbackRequest && inputs_.playbackRequest) {
            playback_->handle(*inputs_.playbackRequest, false);
        }
        if (inputs_.momentReviewRequest != previous.momentReviewRequest) {
            // The local request, made when a note was saved here, is dropped so that the newer one
            // from the store can take effect.
            localMomentReviewRequest_.reset();
            playback_->noteMomentRequest(inputs_.momentReviewRequest);
        }
        // Reached on every change of the inputs, also when no document is concerned; a load whose
        // key is unchanged is then not run again.
        runLoads();
    }
    refresh();
}

void ReviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets the focus; a screen shown again leaves it where it is. The test
    // stands before arrive() because that sets arrived_.
    if (!arrived_ && playerView_) {
        // The keys go to the player (space plays and pauses), not to
        // whatever list of the window would take the focus otherwise.
        playerView_->setFocus(Qt::OtherFocusReason);
    }
    arrive();
    // Publishing has no effect while FocusedValues::of() finds nothing for the screen, so it is
    // tried again on each show, when the screen stands in its window.
    publishCommands();
}

void ReviewView::arrive() {
    // Both flags only ever go from false to true here. A screen arrives once, and one that has
    // left does not arrive again even if it is shown.
    if (arrived_ || left_) {
        return;
    }
    // Set before the work below, since runLoads() returns at once without it.
    arrived_ = true;
    playback_->activate(inputs_.entry, inputs_.positionStore, inputs_.playbackRequest, inputs_.momentReviewRequest);
    runLoads();
    refresh();
}

void ReviewView::leave() {
    if (left_) {
        return;
    }
    // Set first, because the calls below can lead back into this screen: presentSheets() and
    // runLoads() then start nothing, and a second call of leave() returns.
    left_ = true;
    // The export goes before the player: its dialog closes, nothing is
    // written.
    subtitleExport_->cancel();
    subtitleExport_->stopRun();
    artifactsTask_.cancel();
    chatTask_.cancel();
    sentimentTask_.cancel();
    speakersTask_.cancel();
    // A screen that was never shown has not activated its playback, so there is nothing to stop.
    if (arrived_) {
        playback_->deactivate();
    }
    // With left_ set, these two withdraw what the screen had published instead of renewing it.
    publishCommands();
    publishToolbarContext();
}

// --- Loads -----------------------------------------------------------------

ReviewView::LoadRuns ReviewView::loadRuns() const {
    return {artifactsTask_.runs(), chatTask_.runs(), sentimentTask_.runs(), speakersTask_.runs()};
}

// Starts whichever of the four loads has a new key. It is called again when a result or a
// selection feeds another key: new transcripts change the keys of the sentiment and the speakers,
// so documentsReplaced() comes back here. The round ends because an unchanged key starts nothing.
void ReviewView::runLoads() {
    if (!arrived_ || left_) {
        return;
    }
    loadArtifacts();
    loadChat();
    loadSentiment();
    loadSpeakers();
}

void ReviewView::loadArtifacts() {
    if (!loaders_.artifacts) {
        return;
    }
    const auto key = ReviewViewRules::artifactsKey(inputs_.entry.id(), inputs_.artifactRevision);
    if (artifactsTask_.key() == key) {
        return;
    }
    // The panel allows corrections only with a complete history, so they are off until the new
    // read has finished. With an unchanged key this line is not reached, and a mere refresh does
    // not switch them off.
    documents_.transcriptHistoryComplete = false;
    // The job gets copies of the entry and the reader, so it depends neither on inputs_, which may
    // be replaced while it runs, nor on the screen.
    const ArchiveEntry entry = inputs_.entry;
    auto read = loaders_.artifacts;
    artifactsTask_.run(
        key, [read, entry](std::stop_token stop) { return read(entry, stop); },
        [this](std::future<DerivedArtifactReview>& result) {
            // Noted before the result is applied, which may select another transcript;
            // documentsReplaced() compares the two.
            const std::string selection = documents_.selectedTranscriptID;
            try {
                documents_.apply(result.get());
            } catch (const CancellationError&) {
                // A cancelled read has no result of its own: the documents on screen stay and
                // nothing is refreshed.
                return;
            } catch (...) {
                // A failure is handled like a result: the documents take the message, and the
                // screen and the other loads follow as after a success.
                documents_.fail(describe(std::current_exception()));
            }
            documentsReplaced(selection);
        });
}

void ReviewView::documentsReplaced(const std::string& previousSelection) {
    // The silence plan of the speed row reads the loaded transcripts.
    if (auto* speed = qobject_cast<ReviewPlaybackSpeedControls*>(speedRow_)) {
        speed->setTranscripts(documents_.transcripts);
    }
    // Handled before the loads run, because it may end the speaker's playback and the selected
    // speaker is part of the speakers' key. In the other order the speakers would be computed for
    // a selection that is dropped a moment later.
    if (documents_.selectedTranscriptID != previousSelection) {
        selectedTranscriptChanged(documents_.selectedTranscriptID);
    }
    runLoads();
    refresh();
}

void ReviewView::loadChat() {
    if (!loaders_.chat) {
        return;
    }
    const ArchiveEntry entry = inputs_.entry;
    auto read = loaders_.chat;
    ChatReviewModel* chat = chat_;
    // The model keeps the messages it reads, so the result is not needed here. The task ties the
    // load to its key and cancels it when the screen leaves; the refresh then shows the model's
    // state.
    chatTask_.run(
        ReviewViewRules::chatKey(inputs_.entry.id(), inputs_.artifactRevision),
        [chat, read, entry](std::stop_token stop) { return chat->load(entry, read, stop); },
        [this](std::future<bool>&) { refresh(); });
}

void ReviewView::loadSentiment() {
    if (!loaders_.sentiment) {
        return;
    }
    const ArchiveEntry entry = inputs_.entry;
    // Shared until the load starts: most runs find the key unchanged.
    const SharedList<TranscriptDocument> transcripts = documents_.transcripts;
    auto read = loaders_.sentiment;
    sentimentTask_.run(
        ReviewViewRules::sentimentKey(entry.id(), inputs_.artifactRevision, transcripts),
        [read, entry, transcripts](std::stop_token stop) { return read(entry, transcripts, stop); },
        [this](std::future<MeetingSentiment>& result) {
            try {
                sentiment_ = result.get();
            } catch (const CancellationError&) {
                return;
            } catch (...) {
                // A failure becomes an empty reading whose one problem is the message. Readings of
                // earlier transcripts therefore do not stay on screen beside new ones, and the row
                // still has a problem to show.
                sentiment_ = MeetingSentiment{{}, std::nullopt, {describe(std::current_exception())}};
            }
            refresh();
        });
}

void ReviewView::loadSpeakers() {
    if (!loaders_.speakers) {
        return;
    }
    const auto key = ReviewViewRules::speakerKey(inputs_.entry.id(), inputs_.artifactRevision, selectedSpeakerID_,
                                                 documents_.transcripts, documents_.summaries);
    // Compared ahead of the task, because the steps below pause a selected speaker's playback and
    // begin a new run in the model, neither of which may happen for a load that does not start.
    if (speakersTask_.key() == key) {
        return;
    }
    // With a speaker selected, playback pauses on an empty plan for every
    // track until the new plans arrive.
    if (selectedSpeakerID_) {
        playback_->applySpeakerPlans(ReviewPlaybackPort::SpeakerPlans{}, std::nullopt);
    }
    const ArchiveEntry entry = inputs_.entry;
    auto load = loaders_.speakers;
    // The task's own token: the appearances read that follows its result
    // is cancelled with it.
    auto stop = std::make_shared<std::stop_token>();
    // begin() names this run by a token, which each later call to the model hands back. With it
    // the model can tell a late answer from that of the current run.
    const Uuid token = speakers_->begin(selectedSpeakerID_.has_value());
    speakersTask_.run(
        key,
        [load, entry, transcripts = documents_.transcripts, summaries = documents_.summaries,
         selected = selectedSpeakerID_, stop](std::stop_token taskStop) mutable {
            *stop = taskStop;
            // Handed on, not copied again: the revisions of a long meeting
            // are large, and this runs on the GUI thread.
            return load(entry, std::move(transcripts), std::move(summaries), std::move(selected), taskStop);
        },
        [this, token, stop](std::future<ReviewSpeakers>& result) {
            try {
                // When the model refuses the result, neither the plans nor the screen are touched:
                // the player may already be waiting for those of another run.
                if (!speakers_->apply(token, result.get())) {
                    return;
                }
            } catch (const CancellationError&) {
                return;
            } catch (...) {
                // Playback keeps what it has; the section shows the problem.
                speakers_->fail(token, describe(std::current_exception()));
                refresh();
                return;
            }
            // Asked for before the plans are applied. Applying them may end the speaker's playback
            // and begin a new speaker load, after which this run's token would be out of date.
            readSpeakerAppearances(token, *stop);
            applySpeakerPlans();
            refresh();
        });
}

void ReviewView::readSpeakerAppearances(const Uuid& token, std::stop_token stop) {
    if (!loaders_.speakerAppearances) {
        // Without a reader the model is told that there are no appearances, so it is not left
        // waiting for an answer.
        speakers_->applyAppearances(token, {});
        return;
    }
    std::future<SpeakerReviewModel::Appearances> read;
    // The reader can fail in two ways, by throwing here before it gives a future or through the
    // future itself; both end in appearancesFailed().
    try {
        read = loaders_.speakerAppearances(inputs_.entry, stop);
    } catch (...) {
        speakers_->appearancesFailed(token, describe(std::current_exception()));
        return;
    }
    QPointer<SpeakerReviewModel> model(speakers_);
    continueOnGuiThread(this, std::move(read),
                        [model, token, stop](std::future<SpeakerReviewModel::Appearances> ready) {
                            // The read may finish after the model has gone or after a newer run
                            // has cancelled this one. In either case its answer is dropped without
                            // a message.
                            if (!model || stop.stop_requested()) {
                                return;
                            }
                            try {
                                model->applyAppearances(token, ready.get());
                            } catch (const CancellationError&) {
                            } catch (...) {
                                model->appearancesFailed(token, describe(std::current_exception()));
                            }
                        });
}

void ReviewView::applySpeakerPlans() {
    std::optional<MeetingSpeakerProfile> profile;
    if (selectedSpeakerID_) {
        for (const MeetingSpeakerProfile& candidate : speakers_->profiles()) {
            if (candidate.id == *selectedSpeakerID_) {
                profile = candidate;
                break;
            }
        }
        // A selected speaker who is missing from the new profiles will get no plans, and the
        // player would stay paused on the empty ones that loadSpeakers() set. Ending the speaker's
        // playback gives the whole recording back.
        if (!profile) {
            endSpeakerPlayback();
            return;
        }
        // The speaker's first document becomes the selected transcript, so the text on screen
        // belongs to what is heard. A speaker without documents leaves the selection alone.
        if (!speakers_->documents().empty()) {
            setSelectedTranscriptID(speakers_->documents().front().id);
        }
    }
    const std::optional<std::string> microphone =
        profile ? ReviewViewRules::speakerMicrophone(inputs_.entry.meeting, profile->sourceID) : std::nullopt;
    // With no speaker selected and no plans in the player there is nothing to lift, so ordinary
    // playback is not disturbed when the speakers are merely computed.
    if (selectedSpeakerID_ || playback_->hasSpeakerPlans()) {
        playback_->applySpeakerPlans(speakers_->plans(), microphone);
    }
}

// Returns to the whole recording. Absent plans lift the restriction, while the empty set used by
// loadSpeakers() holds playback until plans arrive, so the two must not be confused. The id is
// cleared first, so that runLoads() works with a key without a speaker.
void ReviewView::endSpeakerPlayback() {
    selectedSpeakerID_.reset();
    playback_->applySpeakerPlans(std::nullopt, std::nullopt);
    runLoads();
    refresh();
}

// The plans are not changed here. runLoads() finds a new speaker key, and the load it starts
// pauses playback if a speaker is selected and applies the plans along with its result.
void ReviewView::setSelectedSpeakerID(std::optional<std::string> profileID) {
    if (profileID == selectedSpeakerID_) {
        return;
    }
    selectedSpeakerID_ = std::move(profileID);
    runLoads();
    refresh();
}

void ReviewView::setSelectedTranscriptID(const std::string& id) {
    // The transcript already selected changes nothing, so the panel can report its own choice back
    // without ending a speaker's playback.
    if (id == documents_.selectedTranscriptID) {
        return;
    }
    documents_.selectedTranscriptID = id;
    selectedTranscriptChanged(id);
    refresh();
}

// A speaker's playback holds only with the last transcript of the speaker's source; selecting
// another one ends it. Example: if the list holds t1 and then t2 from that source, selecting t2
// keeps the speaker and selecting t1 returns to the whole recording.
void ReviewView::selectedTranscriptChanged(const std::string& id) {
    if (!selectedSpeakerID_) {
        return;
    }
    const auto profile =
        std::find_if(speakers_->profiles().begin(), speakers_->profiles().end(),
                     [this](const MeetingSpeakerProfile& candidate) { return candidate.id == *selectedSpeakerID_; });
    // Without a profile the speaker's source is unknown, so nothing is decided here;
    // applySpeakerPlans() settles it when the speakers have been computed.
    if (profile == speakers_->profiles().end()) {
        return;
    }
    const auto newest = std::find_if(
        documents_.transcripts.rbegin(), documents_.transcripts.rend(),
        [&](const TranscriptDocument& document) { return document.sourceID == profile->sourceID; });
    // A source without a transcript has no entry to match, so any selection then ends the
    // speaker's playback.
    if (newest != documents_.transcripts.rend() && newest->id == id) {
        return;
    }
    endSpeakerPlayback();
}

// --- Player --------------------------------------------------------------------

void ReviewView::followItem() {
    const std::optional<std::uint64_t> item = playback_->currentItem();
    const bool ready = item ? playback_->isItemReady(*item) : false;
    if (ready == playerReady_ && transcriptPanel()) {
        // The transcript follows the player's item even when readiness
        // stays the same.
        refresh();
        return;
    }
    setPlayerReady(ready);
}

void ReviewView::setPlayerReady(bool ready) {
    if (ready == playerReady_) {
        return;
    }
    playerReady_ = ready;
    refresh();
}

bool ReviewView::playbackReady() const {
    return ReviewViewRules::playbackReady(playback_->isLoading(), playback_->error().has_value(), playerReady_);
}

bool ReviewView::showsTranscript() const {
    return settings_.showsTranscript();
}

// The wish is noted before the pane is shown, because the refresh that shows it hands the flag to
// the panel. The explicit refresh covers a pane that was on screen already, where the setting may
// have nothing to report.
void ReviewView::revealFind() {
    focusesFindOnReveal_ = true;
    settings_.setShowsTranscript(true);
    refresh();
}

TranscriptPanel* ReviewView::transcriptPanel() const {
    return qobject_cast<TranscriptPanel*>(transcriptPanel_);
}

// Computed from state on each refresh and not stored, so code that changes one of these conditions
// has to refresh for the panel to follow.
bool ReviewView::transcriptCommandsEnabled() const {
    return inputs_.commandsEnabled && !correction_ && !showsExport_ && !showsMomentEditor_ &&
           !note_->draft().has_value() && !subtitleExport_->isBusy();
}

// Built anew on every refresh, which includes the changes the player reports, so the long texts
// are passed as shared lists and not as copies.
TranscriptPanel::Inputs ReviewView::transcriptPanelInputs() const {
    const Meeting& meeting = inputs_.entry.meeting;
    TranscriptPanel::Inputs panel;
    panel.transcripts = documents_.transcripts;
    panel.sources = meeting.sources;
    panel.selectedTranscriptID = documents_.selectedTranscriptID;
    panel.artifactError = documents_.artifactError;
    panel.correctionNotice = correctionNotice_;
    panel.isExporting = subtitleExport_->isBusy();
    panel.exportNotice = subtitleExport_->notice();
    panel.exportProblem = subtitleExport_->problem();
    panel.commandsEnabled = transcriptCommandsEnabled();
    panel.playbackPlayer = playback_->mediaPlayer();
    // "Remote audio only" mixes no microphone in.
    if (const std::string microphone = playback_->microphone(); !microphone.empty()) {
        panel.playbackMicrophoneID = microphone;
    }
    panel.playbackAvailable = playbackReady();
    panel.correctionsAllowed = documents_.transcriptHistoryComplete;
    panel.transcriptionEnabled = meeting.permitsTranscription();
    panel.transcriptionInProgress = transcriptionInProgress_;
    panel.isLoading = !documents_.artifactsLoaded;
    panel.focusesFindOnAppear = focusesFindOnReveal_;
    panel.addNoteAllowed = ReviewViewRules::isFinished(meeting.state);
    // Only the selected revision's readings.
    if (const auto flagged = sentiment_.flagged.find(documents_.selectedTranscriptID);
        flagged != sentiment_.flagged.end()) {
        panel.sentimentSignals = flagged->second;
    }
    panel.speakerFilterID = selectedSpeakerID_;
    const SharedList<TranscriptDocument>& speakerDocuments = speakers_->sharedDocuments();
    // The speaker's version of the text is passed only if it belongs to the selected transcript.
    // It is a share of an element in the model's list; without a match the panel gets none.
    for (const TranscriptDocument& document : speakerDocuments) {
        if (document.id == documents_.selectedTranscriptID) {
            panel.speakerDocument = speakerDocuments.share(&document);
            break;
        }
    }
    return panel;
}

void ReviewView::setPanelActions() {
    TranscriptPanel* panel = transcriptPanel();
    if (!panel) {
        return;
    }
    // An exportClip action is set only while a clip can be cut, and that is how the panel learns
    // whether to offer it. The choice is remembered here, and refresh() builds the actions again
    // once it no longer holds.
    panelOffersClip_ = canExportClip();
    QPointer<ReviewView> self(this);
    TranscriptPanel::Actions actions;
    actions.selectTranscript = [self](const std::string& id) {
        if (self) {
            self->setSelectedTranscriptID(id);
        }
    };
    actions.seek = [self](const PlaybackRequest& request) {
        if (self) {
            // False asks the port not to start playback: the request moves the player, and a
            // paused one stays paused.
            self->playback_->handle(request, false);
        }
    };
    actions.correct = [self](const TranscriptCorrectionDraft& draft) {
        if (self) {
            self->openCorrection(draft);
        }
    };
    actions.exportSubtitles = [self](const TranscriptDocument& document) {
        if (self) {
            self->subtitleExport_->prepare(document, self->inputs_.entry);
        }
    };
    actions.cancelExport = [self] {
        if (self) {
            self->subtitleExport_->cancel();
        }
    };
    actions.addNote = [self](const TranscriptUtterance& passage) {
        if (self) {
            self->addNoteAtPassage(passage);
        }
    };
    actions.copyPassage = [](const std::string& text) {
        auto* data = new QMimeData;
        data->setText(QString::fromStdString(text));
        return ReviewDeepLinkAction::writeSystemClipboard(data);
    };
    if (panelOffersClip_) {
        actions.exportClip = [self](const TranscriptUtterance& passage) {
            if (self) {
                self->exportPassageClip(passage);
            }
        };
    }
    actions.repeatPassage = [self](const TranscriptDocument& document, const TranscriptUtterance& passage) {
        if (self) {
            self->repeatPassage(document, passage);
        }
    };
    actions.passageLinkItems = [self](QMenu& menu, double offset) {
        if (!self || !self->deepLinks_) {
            return;
        }
        // Noted before the link items are added: the last action already there marks the place
        // after which they go, and an empty menu has no such mark.
        const QList<QAction*> above = menu.actions();
        syncMenu(menu, DeepLinkCopyItems::passageLinkItems(self->deepLinks_->action(), offset),
                 above.isEmpty() ? nullptr : above.last());
    };
    panel->setActions(std::move(actions));
}

void ReviewView::addNoteAtPassage(const TranscriptUtterance& passage) {
    note_->begin(inputs_.entry.meeting.state, passage.start);
}

void ReviewView::exportPassageClip(const TranscriptUtterance& passage) {
    if (!canExportClip()) {
        return;
    }
    // Setting the request is enough, since the refresh reaches presentSheets(), which opens the
    // sheet for it.
    clipRequest_ = ClipExportRequest::transcriptPassage(passage, inputs_.entry.meeting.duration());
    refresh();
}

void ReviewView::repeatPassage(const TranscriptDocument& document, const TranscriptUtterance& passage) {
    // The whole recording repeats, not the speaker's parts of it.
    setSelectedSpeakerID(std::nullopt);
    // The document's source stands where other requests name the player's microphone, so the
    // passage is played with the track it was transcribed from.
    playback_->repeatPassage(PlaybackRequest::make(inputs_.entry.id(), document.sourceID, passage.start), passage.end);
}

void ReviewView::setShowsMomentEditor(bool shows) {
    // Reported by the moments section. While the flag is set, the transcript commands are off and
    // it counts in canLeaveMeeting().
    showsMomentEditor_ = shows;
    refresh();
}

void ReviewView::setShowsNoteRecovery(bool shows) {
    showsNoteRecovery_ = shows;
    refresh();
}

void ReviewView::setCitationNotice(std::optional<std::string> notice) {
    documents_.citationNotice = std::move(notice);
    refresh();
}

// --- Notes, clips and leaving ------------------------------------------------------

bool ReviewView::canAddNoteAtPlayhead() const {
    return ReviewViewRules::canAddNoteAtPlayhead(inputs_.commandsEnabled, playbackReady(), note_->draft().has_value(),
                                                 inputs_.entry.meeting.state);
}

void ReviewView::addNoteAtPlayhead() {
    ReviewPlaybackPort* playback = playback_.get();
    // The item's status as it is now, not the readiness last followed.
    const std::optional<std::uint64_t> item = playback->currentItem();
    const bool ready = !playback->isLoading() && !playback->error() && item && playback->isItemReady(*item);
    note_->beginAtPlayhead(inputs_.entry.meeting.state, ready, [playback] { return playback->currentTime(); });
}

void ReviewView::noteAtPlayheadRequested() {
    // Each open window may show a review that hears the same request. The check of the active
    // window leaves the note to the one the user is working in.
    if (left_ || !window()->isActiveWindow() || !canAddNoteAtPlayhead()) {
        return;
    }
    addNoteAtPlayhead();
}

// Stores the note through the loader and answers through done: with the text of the problem, or
// with nullopt once the note is stored. A loader that throws at once and one whose future fails
// are reported in the same way.
void ReviewView::saveNote(MomentMarker marker, std::function<void(std::optional<std::string>)> done) {
    if (!loaders_.saveMoment) {
        done("Notes cannot be saved here.");
        return;
    }
    std::future<MomentMarker> saving;
    try {
        saving = loaders_.saveMoment(std::move(marker), inputs_.entry);
    } catch (...) {
        done(describe(std::current_exception()));
        return;
    }
    // Kept now, because setInputs() may have put another entry in place by the time the note is
    // stored.
    const std::string meetingID = inputs_.entry.id();
    continueOnGuiThread(this, std::move(saving), [this, meetingID, done](std::future<MomentMarker> saved) {
        MomentMarker stored;
        try {
            stored = saved.get();
        } catch (...) {
            done(describe(std::current_exception()));
            return;
        }
        // Called before the local request is set, since it can lead through the store back to
        // setInputs(), which drops a local request when the store's own has changed.
        if (inputs_.notesChanged) {
            inputs_.notesChanged();
        }
        // A fresh id makes the request differ from the one before, so the moments section sees a
        // new one and can show the stored note.
        localMomentReviewRequest_ = MomentReviewRequest{Uuid::random(), meetingID, stored.id};
        done(std::nullopt);
        refresh();
    });
}

std::optional<MomentReviewRequest> ReviewView::effectiveMomentReviewRequest() const {
    return ReviewColumnRows::momentReviewRequest(localMomentReviewRequest_, inputs_.momentReviewRequest);
}

// Needs a draft, which it dereferences; the note model's handler calls it only after checking for
// one.
void ReviewView::showNoteEditor() {
    QPointer<ReviewView> self(this);
    notePopup_ = new MomentEditorView(
        *note_->draft(), std::nullopt,
        [self](MomentMarker marker, MomentEditorView::Done done) {
            if (self) {
                self->saveNote(std::move(marker), std::move(done));
            }
        },
        this);
    notePopup_->setWindowTitle("Add Note at Playhead");
    connect(notePopup_, &QDialog::finished, this, [self] {
        // Saved or cancelled: the draft goes.
        if (self) {
            // The popup is not taken down here. Clearing the draft makes the model report a
            // change, and its handler then calls closeNoteEditor().
            self->note_->setDraft(std::nullopt);
        }
    });
    notePopup_->open();
}

void ReviewView::closeNoteEditor() {
    if (!notePopup_) {
        return;
    }
    // The member is cleared and the connections are cut before the popup is hidden, so nothing
    // comes back to an editor on its way out. It is deleted later and not at once, because this
    // can run inside the popup's own finished signal.
    MomentEditorView* editor = notePopup_;
    notePopup_ = nullptr;
    editor->disconnect(this);
    editor->hide();
    editor->deleteLater();
}

QDialog* ReviewView::noteEditorPopup() const {
    return notePopup_;
}

// --- Marked moments ----------------------------------------------------------

QWidget* ReviewView::makeMomentsPanel(QWidget* parent) {
    if (!loaders_.moments.moments) {
        return nullptr;
    }
    MarkedMomentsView::Callbacks callbacks;
    QPointer<ReviewView> self(this);
    callbacks.editingChanged = [self](bool editing) {
        if (self) {
            self->setShowsMomentEditor(editing);
        }
    };
    callbacks.revealMoment = [self](const MomentReviewRequest& request) {
        if (self) {
            self->revealMoment(request);
        }
    };
    callbacks.momentsChanged = [self] {
        if (self && self->inputs_.notesChanged) {
            self->inputs_.notesChanged();
        }
    };
    callbacks.markersLoaded = [self](const std::vector<MomentMarker>& markers) {
        if (!self) {
            return;
        }
        // The strip is fed by the section's own load, so both show the same moments without a
        // second read. With a strip from a factory momentStrip_ is null, and only this list is
        // kept.
        self->timelineMoments_ = markers;
        if (self->momentStrip_) {
            self->momentStrip_->setMarkers(markers, self->inputs_.entry.meeting.duration());
            self->momentStrip_->setVisible(!markers.empty());
        }
    };
    if (canExportClip()) {
        callbacks.exportClip = [self](const MomentMarker& marker) {
            if (self) {
                self->exportMomentClip(marker);
            }
        };
    }
    callbacks.play = [self](const MomentPlayback& playback) {
        if (self) {
            self->playMoment(playback);
        }
    };
    callbacks.linkMenu = [self](double offset) {
        if (!self || !self->deepLinks_) {
            return std::vector<MenuEntry>{};
        }
        return DeepLinkCopyItems::momentLinkMenu(self->deepLinks_->action(), offset);
    };
    moments_ = new MarkedMomentsView(momentsInputs(), loaders_.moments, std::move(callbacks), parent);
    // Its rows wait for the screen's first frame (firstFrameDrawn).
    moments_->holdRows(true);
    return moments_;
}

MarkedMomentsView::Inputs ReviewView::momentsInputs() const {
    MarkedMomentsView::Inputs inputs(inputs_.entry);
    inputs.revision = inputs_.artifactRevision;
    inputs.excludingID = excludedMomentID();
    inputs.microphone = playback_->microphone();
    inputs.reviewRequest = effectiveMomentReviewRequest();
    return inputs;
}

// Compared in place before new inputs are made: they copy the meeting's
// every segment, and the review refreshes on each tick of its playback.
bool ReviewView::momentsInputsChanged() const {
    // Has to compare each field that momentsInputs() fills; one left out would reach the section
    // only when another changed. The entry comes last, as comparing it can mean going through all
    // its segments.
    const MarkedMomentsView::Inputs& held = moments_->inputs();
    return held.revision != inputs_.artifactRevision || held.excludingID != excludedMomentID() ||
           held.microphone != playback_->microphone() || held.reviewRequest != effectiveMomentReviewRequest() ||
           !(held.entry == inputs_.entry);
}

void ReviewView::revealMoment(const MomentReviewRequest& request) {
    // Once the section has laid out the row: centred in the column.
    QPointer<ReviewView> self(this);
    // Only the two ids are taken along. The row itself is looked up when the timer fires, as it
    // may be made, replaced or removed before then.
    const MomentReviewAnchor anchor{request.meetingID, request.markerID};
    QTimer::singleShot(0, this, [self, anchor] {
        if (!self || !self->moments_) {
            return;
        }
        QWidget* row = self->moments_->row(anchor);
        if (!row) {
            return;
        }
        // Geometry as laid out now, not as the last pass left it: the rows
        // asked for may have only just been made, their sections' layouts
        // not yet run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        self->stack_->activate();
        // Example: a row whose middle lies 900 pixels down the content, in a viewport 600 high,
        // puts the bar at 900 - 300 = 600. A middle at 100 gives -200, which becomes 0.
        const int centre = row->mapTo(self->columnHost_, QPoint(0, row->height() / 2)).y();
        // The scroll bar keeps the value inside the column's range.
        self->column_->verticalScrollBar()->setValue(centre - self->column_->viewport()->height() / 2);
    });
}

// Gathers the work that leaving could interrupt and lets ReviewViewRules decide. The navigation
// buttons use it twice, for their state on a refresh and again at the click.
bool ReviewView::canLeaveMeeting() const {
    ReviewViewRules::LeaveFacts facts;
    facts.commandsEnabled = inputs_.commandsEnabled;
    facts.correctionOpen = correction_.has_value();
    facts.subtitleExporting = subtitleExport_->isBusy();
    facts.showsExport = showsExport_;
    facts.showsMomentEditor = showsMomentEditor_;
    facts.noteDraftOpen = note_->draft().has_value();
    facts.showsNoteRecovery = showsNoteRecovery_;
    const std::optional<ReviewColumnRows::Composer> composer = composerFacts();
    // Either sign is enough: the store's flag, which is as old as the last inputs, or the state of
    // the composer as it is now. Without a composer only the flag counts.
    facts.composerBusy = inputs_.noteInProgress || (composer && ReviewColumnRows::composerBusy(*composer));
    return ReviewViewRules::canLeaveMeeting(facts);
}

bool ReviewView::canExportClip() const {
    return ReviewViewRules::canExportClip(inputs_.entry.meeting);
}

void ReviewView::exportMeetingCommand() {
    setShowsExport(true);
}

void ReviewView::exportClipAroundPlayhead() {
    const double time = playback_->currentTime().value_or(0);
    setClipRequest(ClipExportRequest::aroundPlayhead(time, inputs_.entry.meeting.duration()));
}

void ReviewView::setShowsExport(bool shows) {
    // The sheet reports its end here even if the flag has been cleared already; an unchanged flag
    // causes no further refresh.
    if (shows == showsExport_) {
        return;
    }
    showsExport_ = shows;
    refresh();
}

void ReviewView::setClipRequest(std::optional<ClipExportRequest> request) {
    // Not compared with the request already held: presentSheets() tells by the id whether a sheet
    // is due.
    clipRequest_ = std::move(request);
    refresh();
}

void ReviewView::publishMeetingCommand(FocusedValues& focused) {
    // The member's address serves as the owner. The note command is published under the screen
    // itself, so this one can be withdrawn without taking the note command along.
    const void* owner = &publishedMeeting_;
    if (left_ || !inputs_.commandsEnabled) {
        if (publishedMeeting_) {
            publishedMeeting_.reset();
            focused.withdraw(owner);
        }
        return;
    }
    const bool clip = canExportClip();
    // An equal command is not published again, which spares its readers a change on each refresh.
    // The flag is compared before the entry because it costs less.
    if (publishedMeeting_ && publishedMeeting_->second == clip && publishedMeeting_->first == inputs_.entry) {
        return;
    }
    publishedMeeting_.emplace(inputs_.entry, clip);
    QPointer<ReviewView> self(this);
    ReviewMeetingCommand command{inputs_.entry, {}, {}, clip, {}};
    command.exportMeeting = [self] {
        if (self) {
            self->exportMeetingCommand();
        }
    };
    command.exportClip = [self] {
        if (self && self->canExportClip()) {
            self->exportClipAroundPlayhead();
        }
    };
    // Looked up among the window's direct children at the time of publishing; null when the window
    // has no undo stack there.
    command.undoManager = window()->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly);
    focused.publish(ReviewKeys::meeting, owner, std::move(command));
}

void ReviewView::publishToolbarContext() {
    if (left_) {
        // Withdrawing sends one last signal, with an empty record, so that the toolbar can let the
        // controls go. The record is reset first, and further calls find nothing to withdraw.
        if (toolbarContext_) {
            toolbarContext_.reset();
            emit toolbarContextChanged(toolbarContext_);
        }
        return;
    }
    std::optional<ReviewDeepLinkAction> link;
    if (deepLinks_) {
        link = deepLinks_->action();
    }
    const bool canClip = canExportClip();
    const bool ready = playbackReady();
    // Lists the same fields in the same order as ReviewToolbarContext::key(), because the two are
    // compared; a field added there has to be added here. The texts are views into inputs_, so the
    // key serves only within this call.
    const ReviewToolbarContext::Key key{inputs_.entry.id(), inputs_.entry.meeting.title(), playback_.get(),
                                        canClip, inputs_.artifactRevision, ready, link.has_value()};
    if (toolbarContext_ && toolbarContext_->key() == key) {
        return;
    }
    ReviewToolbarContext context(inputs_.entry);
    context.player = playback_.get();
    context.review = this;
    context.canExportClip = canClip;
    context.playbackReady = ready;
    context.revision = inputs_.artifactRevision;
    context.link = std::move(link);
    toolbarContext_ = std::move(context);
    emit toolbarContextChanged(toolbarContext_);
}

void ReviewView::publishCommands() {
    FocusedValues* focused = FocusedValues::of(this);
    if (!focused) {
        return;
    }
    // The note command is on offer exactly while it is available; the link
    // copies follow the commands through their modifier.
    publishMeetingCommand(*focused);
    // notePublished_ records what stands published, so repeated refreshes publish or withdraw only
    // when the offer changes.
    const bool offered = !left_ && canAddNoteAtPlayhead();
    if (offered && !notePublished_) {
        QPointer<ReviewView> self(this);
        focused->publish(ReviewKeys::note, this, ReviewNoteCommand{[self] {
                             // Asked again when the command is used, because the offer is only as
                             // fresh as the last refresh.
                             if (self && self->canAddNoteAtPlayhead()) {
                                 self->addNoteAtPlayhead();
                             }
                         }});
        notePublished_ = true;
    } else if (!offered && notePublished_) {
        focused->withdraw(this);
        notePublished_ = false;
    }

    // The panel's find model, while it takes find commands; the pane's
    // command while the screen takes commands. Each under its own owner, so
    // the note's withdrawal above leaves them alone.
    TranscriptPanel* panel = transcriptPanel();
    const bool finds = !left_ && panel && panel->publishesFind();
    // Compared with the model that stands published, not with a flag: if another panel has put its
    // own find model there, this one must not withdraw it.
    if (finds && focused->model(ReviewKeys::transcriptFind) != &panel->find()) {
        focused->publishModel(ReviewKeys::transcriptFind, panel, &panel->find());
    } else if (!finds && panel && focused->model(ReviewKeys::transcriptFind) == &panel->find()) {
        focused->withdraw(panel);
    }
    // The transcript panel's command, published under an owner of its own
    // so that withdrawing the note leaves it; republished when the panel
    // shows or hides, so that readers see its current state.
    const void* transcriptOwner = &publishedTranscriptShown_;
    // There are three states: absent means that the command is withdrawn, while true and false are
    // both published. Hiding the pane therefore publishes a new command, and leaving or pausing
    // the commands removes it.
    const std::optional<bool> shown =
        left_ || !inputs_.commandsEnabled ? std::nullopt : std::optional(showsTranscript());
    if (shown != publishedTranscriptShown_) {
        // Recorded before publishing, so a reader that reacts at once and causes another refresh
        // finds the state settled and does not set off a second publishing.
        publishedTranscriptShown_ = shown;
        if (shown) {
            QPointer<ReviewView> self(this);
            ReviewTranscriptCommand command;
            command.isShown = *shown;
            command.setShown = [self](bool show) {
                if (self) {
                    self->settings_.setShowsTranscript(show);
                    self->refresh();
                }
            };
            command.revealFind = [self] {
                if (self) {
                    self->revealFind();
                }
            };
            focused->publish(ReviewKeys::transcript, transcriptOwner, std::move(command));
        } else {
            focused->withdraw(transcriptOwner);
        }
    }
}

// --- Column rows -----------------------------------------------------------------

void ReviewView::followComposer() {
    // composer_ is kept apart from inputs_ because the inputs already name the new composer when
    // this runs, and the old one is needed to disconnect it. Only connections to this screen are
    // cut.
    if (composer_) {
        disconnect(composer_, nullptr, this, nullptr);
    }
    composer_ = inputs_.noteComposer;
    if (composer_) {
        connect(composer_, &RecordingNoteComposer::changed, this, &ReviewView::refresh);
    }
}

std::optional<ReviewColumnRows::Composer> ReviewView::composerFacts() const {
    // Having no composer is told apart from having an idle one, since the rules take the facts as
    // optional. The marker's id likewise stays unset until the composer has a marker.
    if (!composer_) {
        return std::nullopt;
    }
    ReviewColumnRows::Composer facts;
    facts.hasUnsavedChanges = composer_->hasUnsavedChanges();
    facts.isSaving = composer_->isSaving();
    facts.hasProblem = composer_->problem().has_value();
    if (composer_->marker()) {
        facts.markerID = composer_->marker()->id;
    }
    return facts;
}

// Collects the facts that decide which rows show. updateRows() does nothing while they are equal
// to the last set, so a new condition for a row has to become a field here or the row will not
// follow it.
ReviewColumnRows::Inputs ReviewView::columnInputs() const {
    ReviewColumnRows::Inputs column;
    column.playbackError = playback_->error().has_value();
    column.positionProblem = inputs_.positionStore && inputs_.positionStore->problem().has_value();
    column.composer = composerFacts();
    column.showsNoteRecovery = showsNoteRecovery_;
    column.hasTranscripts = !documents_.transcripts.empty();
    column.chatHasMessages = chatHasMessages_;
    column.chatHasProblem = chatHasProblem_;
    column.summaryError = documents_.summaryError.has_value();
    column.citationNotice = documents_.citationNotice.has_value();
    column.hasMeetingWideSummaries = !documents_.meetingWideSummaries().empty();
    column.sentimentHasSummary = sentiment_.summary.has_value();
    column.sentimentHasProblems = !sentiment_.problems.empty();
    column.warningCount = inputs_.entry.meeting.warnings.size();
    return column;
}

void ReviewView::updateRows() {
    const ReviewColumnRows::Inputs column = columnInputs();
    if (shownRowInputs_ == column) {
        return;
    }
    // Equal facts give equal rows and have returned above, so columnUpdates_ counts only the
    // passes in which the facts had changed.
    shownRowInputs_ = column;
    ++columnUpdates_;
    visibleRows_ = ReviewColumnRows::visible(column);
    std::array<bool, ReviewColumnRows::rowCount> present{};
    for (ReviewColumnRow which : visibleRows_) {
        present[static_cast<std::size_t>(which)] = true;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // isVisibleTo() tells whether the row would show if the column did. isVisible() would be
        // false for each row as long as the window is not on screen, and the comparison would be
        // wrong then.
        if (rows_[i] && rows_[i]->isVisibleTo(columnHost_) != present[i]) {
            rows_[i]->setVisible(present[i]);
        }
    }
    // The composer's facts are part of the comparison above, so a change that affects the button
    // gets this far.
    if (doneEditing_ && column.composer) {
        doneEditing_->setEnabled(ReviewColumnRows::canFinishNoteEditing(*column.composer));
    }
}

void ReviewView::showWarnings(const std::vector<std::string>& warnings) {
    warningsShown_ = warnings;
    auto* section = static_cast<ReviewSection*>(warnings_);
    section->content()->setSpacing(8);
    // takeAt() gives up only the layout's item, so the row's widget has to be deleted as well, and
    // before the item, which is what knows it. The loop ends when takeAt(0) finds nothing.
    while (QLayoutItem* item = section->content()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ThemedColor orange(
        [](const QPalette& around) { return ProblemLabel::symbolColor(paletteScheme(around) == Theme::Scheme::dark); });
    // One row per stored warning, equal texts included.
    for (const std::string& warning : warningsShown_) {
        auto* row = new QWidget(section);
        row->setObjectName("reviewWarningRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* symbol = new QLabel(row);
        SymbolIcon::showTinted(symbol, "exclamationmark.triangle", 14, orange);
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* text = new QLabel(QString::fromStdString(warning), row);
        text->setObjectName("reviewWarningText");
        // A warning is shown literally, even if its text contains something that looks like
        // markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(callout(font()));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 1);
        section->content()->addWidget(row);
    }
}

std::string ReviewView::actionItemsRevision() const {
    return ReviewColumnRows::actionItemsRevision(inputs_.artifactRevision, documents_.transcripts);
}

std::optional<std::string> ReviewView::excludedMomentID() const {
    return ReviewColumnRows::excludedMomentID(composerFacts(), showsNoteRecovery_);
}

std::optional<SpeakerPlaybackPlan> ReviewView::speakerPlaybackPlan() const {
    return ReviewColumnRows::speakerPlan(playback_->speakerPlans(), playback_->microphone());
}

void ReviewView::setChatState(bool hasMessages, bool hasProblem) {
    if (hasMessages == chatHasMessages_ && hasProblem == chatHasProblem_) {
        return;
    }
    chatHasMessages_ = hasMessages;
    chatHasProblem_ = hasProblem;
    refresh();
}

void ReviewView::setTimelineChapters(std::vector<MeetingChapter> chapters) {
    timelineChapters_ = std::move(chapters);
    // This runs inside a callback of the chapters section, and a full refresh() would hand that
    // section its inputs again from there. Only the strip and the listeners need the new chapters.
    showChapterStrip();
    emit changed();
}

void ReviewView::showChapterStrip() {
    if (!chapterStrip_) {
        return;
    }
    chapterStrip_->setChapters(timelineChapters_, inputs_.entry.meeting.duration());
    // A single chapter has no boundary between chapters to jump to, so the strip needs at least
    // two, and a loaded transcript besides.
    const bool shows = timelineChapters_.size() >= 2 && !documents_.transcripts.empty();
    // Asked relative to the card, so the answer is right even while the window is hidden, and an
    // unchanged state does not disturb the layout.
    if (chapterStrip_->isVisibleTo(playerCard_) != shows) {
        chapterStrip_->setVisible(shows);
    }
}

void ReviewView::setTranscriptionInProgress(bool inProgress) {
    if (inProgress == transcriptionInProgress_) {
        return;
    }
    transcriptionInProgress_ = inProgress;
    if (TranscriptPanel* panel = transcriptPanel()) {
        // Only the panel's inputs read this flag, so they are handed over directly and the rest of
        // the screen is not refreshed.
        panel->setInputs(transcriptPanelInputs());
    }
}

void ReviewView::setTheme(const Theme& theme) {
    theme_ = theme;
    if (chapters_) {
        chapters_->setTheme(theme);
    }
    if (chapterStrip_) {
        chapterStrip_->setTheme(theme);
    }
    // This section and the two below come from factories, so they are reached through their rows
    // and a cast: an absent row or a widget of another class is passed over.
    if (auto* insights = qobject_cast<MeetingInsightsView*>(row(ReviewColumnRow::insights))) {
        insights->setTheme(theme);
    }
    if (auto* sentiment = qobject_cast<SentimentReviewView*>(row(ReviewColumnRow::sentiment))) {
        sentiment->setTheme(theme);
    }
    if (auto* summaries = qobject_cast<SummaryReviewView*>(row(ReviewColumnRow::summaries))) {
        summaries->setTheme(theme);
    }
}

// --- Chapters ------------------------------------------------------------------

QWidget* ReviewView::makeChaptersPanel(QWidget* parent) {
    if (!loaders_.chapters.chapters) {
        return nullptr;
    }
    QPointer<ReviewView> self(this);
    MeetingChaptersView::Callbacks callbacks;
    callbacks.chaptersLoaded = [self](const std::vector<MeetingChapter>& chapters) {
        if (self) {
            self->setTimelineChapters(chapters);
        }
    };
    callbacks.play = [self](const MeetingChapter& chapter) {
        if (self) {
            self->playChapter(chapter);
        }
    };
    chapters_ = new MeetingChaptersView(theme_, inputs_.entry, loaders_.chapters, documents_.transcripts,
                                        *chapterPlayer_, playbackReady(), std::move(callbacks), {}, parent);
    return chapters_;
}

// --- Jumps ------------------------------------------------------------------------

ReviewJumps::State ReviewView::jumpState() const {
    // The state points into the documents and the speaker model instead of copying them. It is
    // good for computing one jump and must not be kept, as the next load can replace what it
    // points to.
    ReviewJumps::State state;
    state.meetingID = inputs_.entry.id();
    state.microphone = playback_->microphone();
    state.transcripts = &documents_.transcripts.value();
    state.selectedSpeakerID = selectedSpeakerID_;
    state.profiles = &speakers_->profiles();
    state.speakerDocuments = &speakers_->documents();
    return state;
}

// Carries out a jump that ReviewJumps has worked out. The speaker filter comes first: a cleared
// one has to lift the old speaker's plans before the player is sent outside them, and a new one
// has to hold playback before the request moves it. The seek comes after the transcript and the
// notice, and the loads and the refresh follow once for all changes together.
void ReviewView::apply(const ReviewJump& jump) {
    if (jump.changesNothing()) {
        return;
    }
    switch (jump.speakerFilter) {
    case ReviewJump::SpeakerFilter::keep:
        break;
    case ReviewJump::SpeakerFilter::clear:
        selectedSpeakerID_.reset();
        playback_->applySpeakerPlans(std::nullopt, std::nullopt);
        break;
    case ReviewJump::SpeakerFilter::select:
        playback_->applySpeakerPlans(ReviewPlaybackPort::SpeakerPlans{}, std::nullopt);
        selectedSpeakerID_ = jump.speakerID;
        break;
    }
    if (jump.showsTranscript) {
        settings_.setShowsTranscript(true);
    }
    if (jump.selectTranscriptID && *jump.selectTranscriptID != documents_.selectedTranscriptID) {
        // Set directly, as setSelectedTranscriptID() would refresh in the middle of the jump. The
        // rule about the speaker's playback is still applied, just as for a choice made in the
        // panel.
        documents_.selectedTranscriptID = *jump.selectTranscriptID;
        selectedTranscriptChanged(documents_.selectedTranscriptID);
    }
    if (jump.citationNotice) {
        documents_.citationNotice = *jump.citationNotice;
    }
    if (jump.request) {
        playback_->handle(*jump.request, jump.startsPlaying);
    }
    // A changed speaker restarts the speaker load.
    runLoads();
    refresh();
}

// This and the jumps below differ only in the ReviewJumps function that turns the present state
// into a plan. apply() carries the plan out, so what holds for all jumps belongs there.
void ReviewView::playMoment(const MomentPlayback& moment) {
    apply(ReviewJumps::moment(jumpState(), moment));
}

void ReviewView::seekActionItem(const ActionItem& item) {
    apply(ReviewJumps::actionItem(jumpState(), item));
}

void ReviewView::playChatMessage(double offset) {
    apply(ReviewJumps::chatMessage(jumpState(), offset));
}

void ReviewView::playInsight(double offset) {
    apply(ReviewJumps::insight(jumpState(), offset));
}

void ReviewView::playChapter(const MeetingChapter& chapter) {
    apply(ReviewJumps::chapter(jumpState(), chapter));
}

void ReviewView::followSummaryCitation(const SummaryCitation& citation) {
    apply(ReviewJumps::summaryCitation(jumpState(), citation));
}

void ReviewView::playSentimentMoment(const SentimentMeetingSummary::Moment& moment) {
    apply(ReviewJumps::sentimentMoment(jumpState(), moment));
}

void ReviewView::selectSpeaker(const std::optional<std::string>& speakerID) {
    apply(ReviewJumps::selectSpeaker(jumpState(), speakerID));
}

void ReviewView::followSpeakerCitation(const SummaryCitation& citation) {
    apply(ReviewJumps::speakerCitation(jumpState(), citation));
}

void ReviewView::exportMomentClip(const MomentMarker& marker) {
    if (!canExportClip()) {
        return;
    }
    clipRequest_ = ClipExportRequest::markedMoment(marker, inputs_.entry.meeting.duration());
    refresh();
}

// --- Drawing -------------------------------------------------------------------

void ReviewView::firstFrameDrawn() {
    // Set before anything else, because eventFilter() tests it on each paint of the column and has
    // to call this only for the first.
    drawn_ = true;
    // The first frame paints every piece of the screen at once; the note
    // rows come on the turns after it rather than in the same one.
    QPointer<ReviewView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->moments_) {
            self->moments_->holdRows(false);
        }
    });
}

// One filter serves the column, its content, the player card and the picture area. Except for the
// picture's paint, events go on to their widgets, so the work here is added to the normal
// handling. The picture's paint is consumed, and the black backing is all the area draws itself.
bool ReviewView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == columnHost_ && event->type() == QEvent::Paint && !drawn_) {
        // The column's content is opaque and never wholly covered by its
        // cards: it paints in every frame that shows the column.
        firstFrameDrawn();
    }
    if (watched == column_ && event->type() == QEvent::Resize) {
        updateCompact();
    } else if (watched == playerCard_ && event->type() == QEvent::Paint) {
        QPainter painter(playerCard_);
        ReviewSection::paintCard(painter, QRectF(playerCard_->rect()), playerCard_->palette(),
                                 ReviewSection::solidBackdrop(playerCard_));
    } else if (watched == playerCard_ && event->type() == QEvent::Resize) {
        QWidget* area = playerCard_->findChild<QWidget*>("reviewPlayerArea");
        if (area && area->property("hasVideo").toBool()) {
            // The height is 16:9 of the card's width up to the maximum: 800 wide gives 450, while
            // 1000 would give 562 and is held at 520. Without video the area keeps the fixed
            // height set when it was made.
            area->setFixedHeight(std::min(playerMaximumHeight, playerCard_->width() * 9 / 16));
        }
    } else if (watched->objectName() == "reviewPlayerArea" && event->type() == QEvent::Paint) {
        // Black behind the picture, with the card's rounded top corners.
        auto* area = static_cast<QWidget*>(watched);
        QPainter painter(area);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = ReviewSection::cornerRadius;
        QPainterPath path;
        const QRectF bounds(area->rect());
        // The rounded rectangle is one radius taller than the area and is clipped to it, so its
        // lower corners fall outside. The top corners come out round and the bottom edge straight.
        path.addRoundedRect(bounds.adjusted(0, 0, 0, radius), radius, radius);
        painter.setClipRect(bounds);
        // An antialiased fill as tall as the picture: drawn in bands, so
        // that Qt keeps it on this thread.
        BandedPainting::draw(painter, area->rect(), [&] { painter.fillPath(path, Qt::black); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReviewView::updateDateRow() {
    // A column too narrow for the date and the meeting buttons side by side
    // puts the buttons below the date, so neither is cut off.
    // Before the column is first laid out its width is none of the
    // window's: the row keeps its form until then.
    if (!column_->isVisible()) {
        return;
    }
    const QMargins margins = stack_->contentsMargins();
    const int room = column_->viewport()->width() - margins.left() - margins.right();
    // The two widths are counted with 24 between them. Example: a date 200 wide and buttons 180
    // wide need 404, so 400 of room stacks them and 404 does not. Hidden buttons need no room and
    // never cause stacking.
    const bool stacked = !navigation_->isHidden() &&
                         date_->sizeHint().width() + 24 + navigation_->sizeHint().width() > room;
    const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (dateRow_->direction() != direction) {
        dateRow_->setDirection(direction);
        dateRow_->setAlignment(navigation_, stacked ? Qt::AlignLeft : Qt::Alignment());
        // The stretch and the 12-point gap belong to the row form only.
        if (QSpacerItem* stretch = dateRow_->itemAt(1)->spacerItem()) {
            stretch->changeSize(0, 0, stacked ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Minimum);
        }
        if (QSpacerItem* gap = dateRow_->itemAt(2)->spacerItem()) {
            gap->changeSize(stacked ? 0 : 12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        }
        // changeSize() on a spacer does not make the layout measure again; without this call the
        // row would keep its old gaps.
        dateRow_->invalidate();
    }
}

void ReviewView::updateCompact() {
    const int width = column_->width();
    // A column wider than maximumColumnWidth splits the surplus between its two sides, which
    // centres the content: 300 too wide gives 150 each. In a narrower one the difference is
    // negative, and columnMargin is the least that remains.
    const int side = std::max(columnMargin, (width - maximumColumnWidth) / 2);
    stack_->setContentsMargins(side, columnMargin, side, columnMargin);
    // Called after the margins are set, because it subtracts them to find the room for the date
    // and the buttons.
    updateDateRow();
    const bool compact = ReviewSplitLayout::isCompact(width);
    // The margins follow each resize, but the tools row is rebuilt, and the change announced, only
    // when the width crosses the compact limit.
    if (compact == compactPlaybackBar_) {
        return;
    }
    compactPlaybackBar_ = compact;
    auto* tools = static_cast<QBoxLayout*>(toolsRow_->layout());
    tools->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    tools->setSpacing(compact ? 10 : 8);
    // The 12-px spacer and the stretch belong to the row form only.
    if (QSpacerItem* spacer = tools->itemAt(1)->spacerItem()) {
        spacer->changeSize(compact ? 0 : 12, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    tools->invalidate();
    emit changed();
}

// Carries the state to every part of the screen. It runs on each change the player reports, so the
// costly parts, such as rows, warnings, moments, commands and the toolbar record, are compared
// first and touched only when they differ. A new step here should cost as little when nothing has
// changed.
void ReviewView::refresh() {
    presentSheets();
    const Meeting& meeting = inputs_.entry.meeting;
    // Header.
    date_->setText(QString::fromStdString(format_.date(meeting.startedAt)));
    navigation_->setVisible(static_cast<bool>(inputs_.navigateMeeting));
    updateDateRow();
    const bool canLeave = canLeaveMeeting();
    const auto previous =
        ReviewViewRules::navigationButton(ReviewMeetingDirection::previous, inputs_.previousMeetingTitle, canLeave);
    const auto next = ReviewViewRules::navigationButton(ReviewMeetingDirection::next, inputs_.nextMeetingTitle, canLeave);
    previous_->setEnabled(previous.enabled);
    previous_->setToolTip(QString::fromStdString(previous.help));
    next_->setEnabled(next.enabled);
    next_->setToolTip(QString::fromStdString(next.help));
    badge_->setState(meeting.state);
    facts_->findChild<ReviewFactLabel*>("reviewDuration")
        ->setText(QString::fromStdString(format_.duration(meeting.duration())));
    facts_->findChild<ReviewFactLabel*>("reviewSegments")
        ->setText(QString::fromStdString(format_.segments(static_cast<std::int64_t>(meeting.segments.size()))));

    // Player card.
    loadingPresence_->setActive(playback_->isLoading());
    addNote_->setEnabled(canAddNoteAtPlayhead());
    const int chosen = microphone_->findData(QString::fromStdString(playback_->microphone()));
    microphone_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    showProblem(noteProblem_, note_->problem());
    setProblemText(playbackProblem_, playback_->error());
    setProblemText(positionProblem_,
                   inputs_.positionStore ? inputs_.positionStore->problem() : std::optional<std::string>());

    // The note editor, once on screen, stays until "Done Editing Note".
    if (ReviewColumnRows::showsNoteEditor(composerFacts(), showsNoteRecovery_)) {
        // Set before the moments section and the rows are worked out, since excludedMomentID() and
        // columnInputs() both read the flag.
        showsNoteRecovery_ = true;
    }
    // The moments section follows the revision, the request, the note
    // open in the editor and the microphone played.
    if (moments_ && momentsInputsChanged()) {
        moments_->setInputs(momentsInputs());
    }
    if (chapters_) {
        chapters_->setInputs(inputs_.entry, documents_.transcripts, playbackReady());
    }
    showChapterStrip();

    // The column's messages and warnings.
    setProblemText(summaryProblem_, documents_.summaryError);
    if (const QString notice = QString::fromStdString(documents_.citationNotice.value_or(""));
        citationNotice_->text() != notice) {
        citationNotice_->setText(notice);
    }
    // The lists are compared as a whole, because showWarnings() deletes and makes all the rows
    // again, which would also lose any text selected in them.
    if (warningsShown_ != meeting.warnings) {
        showWarnings(meeting.warnings);
    }
    // Comes after the texts are set, so that a row which appears now already holds its message.
    updateRows();

    // The transcript pane.
    transcriptPane_->setVisible(settings_.showsTranscript());
    split_->setTranscriptWidth(settings_.transcriptWidth());
    if (TranscriptPanel* panel = transcriptPanel()) {
        if (panelOffersClip_ != canExportClip()) {
            setPanelActions();
        }
        panel->setInputs(transcriptPanelInputs());
    }
    if (correctionSheet_) {
        correctionSheet_->refresh();
    }
    // Updated before the commands and the toolbar record go out, so that a reader who asks for a
    // link's time at once gets the answer that fits this state.
    linkTimeReady_ = playbackReady();
    publishCommands();
    publishToolbarContext();
    // Emitted last, so that listeners find the widgets and the published commands up to date.
    emit changed();
}

} // namespace mirvak
