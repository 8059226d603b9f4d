#include "Mirvak/shell/MainWindowSlots.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/detection-views/ChatMessagesView.h"
#include "Mirvak/detection/DetectionPossibleCalls.h"

#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchiveTrashView.h"
#include "Mirvak/recording/dashboard/RecordingDashboardView.h"
#include "Mirvak/insights/WeeklyDigestView.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/insights/SentimentReviewView.h"
#include "Mirvak/insights/SpeakerReviewSection.h"
#include "Mirvak/insights/SummaryReviewView.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/CollectionsView.h"
#include "Mirvak/calendar-views/MeetingBriefPanel.h"
#include "Mirvak/calendar-views/CalendarReviewView.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/cloud-views/CloudUploadConsentView.h"
#include "Mirvak/cloud-views/CloudUploadStatusView.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/meeting/ActionItemsArchiveView.h"
#include "Mirvak/meeting/ActionItemsReviewView.h"
#include "Mirvak/meeting/MeetingInsightsService.h"
#include "Mirvak/meeting/MeetingInsightsView.h"
#include "Mirvak/meeting/MeetingRenameView.h"
#include "Mirvak/meeting/NewMeetingCollectionView.h"
#include "Mirvak/processing-views/PostRecordingProcessingView.h"
#include "Mirvak/processing-views/PostRecordingProcessingRules.h"
#include "MirvakCore/platform/Error.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingNoteComposerView.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/recording/RecordingView.h"
#include "Mirvak/review/ReviewPlaybackModelPort.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "Mirvak/assistant/LiveInsightsPanel.h"
#include "Mirvak/shell/MainWindowMode.h"
#include "MirvakCore/platform/UserDefaults.h"

#include "Mirvak/ui/PlainPage.h"
#include "Mirvak/ui/WallpaperBackground.h"
#include "Mirvak/explore-views/ExploreView.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace mirvak {
namespace {

// The post-recording processing panel in the review's column, fed with the
// meeting, the transcript revisions and summaries the review loaded. The
// panel hides itself when it has nothing to offer, so it sits in a host
// that the review shows once the documents are in.
QWidget* postRecordingPanel(RecorderStore& store, ReviewView& review, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    const ReviewDocuments& documents = review.documents();
    auto* panel = new PostRecordingProcessingView(review.inputs().entry, documents.transcripts,
                                                  !documents.meetingWideSummaries().empty(), &store, host);
    layout->addWidget(panel);
    QObject::connect(&review, &ReviewView::changed, panel, [panel, &review] {
        const ReviewDocuments& current = review.documents();
        panel->setInputs(review.inputs().entry, current.transcripts, !current.meetingWideSummaries().empty());
    });
    // The panel's first offer arrives queued too, once the review is built.
    QObject::connect(panel, &PostRecordingProcessingView::offerChanged, &review, [panel, &review] {
        review.setTranscriptionInProgress(post_recording_rules::transcribes(panel->currentOffer()));
    });
    return host;
}

} // namespace

QWidget* MainWindowSlots::plainPage(const std::string& title, QWidget* parent) {
    return makePlainPage(title, parent);
}

namespace {

// The theme the action-item rows colour their details with: the user's
// choice from the defaults, the scheme the window's palette shows.
Theme actionItemTheme(UserDefaults& defaults, const QWidget* window) {
    Theme theme;
    theme.selection = Theme::selectionOrDefault(defaults.string(ApplicationSettings::themeKey));
    const QColor background = (window ? window->palette() : QPalette()).color(QPalette::Window);
    theme.scheme = background.lightness() < 128 ? Theme::Scheme::dark : Theme::Scheme::light;
    return theme;
}

// The review's "Action items" section, reloaded when the review's
// artifacts or its loaded transcripts change.
QWidget* actionItemsSection(RecorderStore& store, ReviewView& review, QWidget* parent) {
    auto context = std::make_shared<ActionItemRowContext>();
    context->theme = actionItemTheme(store.defaults(), parent);
    auto* view = new ActionItemsReviewView(
        review.inputs().entry, ActionItemsReviewModel::Service::of(store.catalogService()), review.actionItemsRevision(),
        [&review](const ActionItem& item) { review.seekActionItem(item); }, context,
        parent);
    QObject::connect(&review, &ReviewView::changed, view,
                     [view, &review] { view->setInputs(review.inputs().entry, review.actionItemsRevision()); });
    return view;
}

// The review's "Insights" section over the application's insights service,
// following the meeting and the transcripts the review loaded; its
// monologue plays through the review.
QWidget* insightsSection(const std::shared_ptr<MeetingInsightsService>& service, ReviewView& review,
                         QWidget* parent) {
    QPointer<ReviewView> self(&review);
    auto* view = new MeetingInsightsView(
        review.theme(), review.inputs().entry.meeting, review.documents().transcripts, MeetingInsightsView::of(service),
        [self](double offset) {
            if (self) {
                self->playInsight(offset);
            }
        },
        parent);
    QObject::connect(&review, &ReviewView::changed, view, [view, &review] {
        view->setInputs(review.inputs().entry.meeting, review.documents().transcripts);
    });
    return view;
}

// The review's "Sentiment signals" section over the sentiment the review
// loaded; a flagged moment plays through the review.
QWidget* sentimentSection(ReviewView& review, QWidget* parent) {
    QPointer<ReviewView> self(&review);
    auto* view = new SentimentReviewView(
        review.theme(), review.sentiment(),
        [self](const SentimentMeetingSummary::Moment& moment) {
            if (self) {
                self->playSentimentMoment(moment);
            }
        },
        parent);
    // The view builds again only for a sentiment that differs.
    QObject::connect(&review, &ReviewView::changed, view, [view, &review] { view->setSentiment(review.sentiment()); });
    return view;
}

// The review's "Meeting notes": the summaries of the whole meeting, whose
// citations play through the review.
QWidget* summariesSection(ReviewView& review, QWidget* parent) {
    QPointer<ReviewView> self(&review);
    auto* view = new SummaryReviewView(
        review.theme(), review.documents().meetingWideSummaries(),
        [self](const SummaryCitation& citation) {
            if (self) {
                self->followSummaryCitation(citation);
            }
        },
        "Meeting notes", false, std::nullopt, parent);
    // The review tells of every playback tick: the summaries are picked out
    // again only when the loaded documents changed.
    auto seen = std::make_shared<std::vector<SummaryDocument>>(review.documents().summaries);
    QObject::connect(&review, &ReviewView::changed, view, [view, &review, seen] {
        if (review.documents().summaries != *seen) {
            *seen = review.documents().summaries;
            view->setSummaries(review.documents().meetingWideSummaries());
        }
    });
    return view;
}

// What the "Speakers" section is handed of the review now: the selection,
// the meeting's summaries and the selected speaker's plan for the
// microphone the review plays.
SpeakerReviewSection::Inputs speakerInputs(const ReviewView& review) {
    SpeakerReviewSection::Inputs inputs(review.inputs().entry);
    inputs.selection = review.selectedSpeakerID();
    inputs.summaries = review.documents().summaries;
    inputs.playbackPlan = review.speakerPlaybackPlan();
    return inputs;
}

// The review's "Speakers" section over the review's speaker model; a chip
// selects through the review, a speaker note's citation plays through it.
QWidget* speakersSection(RecorderStore& store, ReviewView& review, QWidget* parent) {
    QPointer<ReviewView> self(&review);
    auto* view = new SpeakerReviewSection(
        actionItemTheme(store.defaults(), parent), speakerInputs(review), review.speakers(),
        SpeakerReviewSection::saveOf(store.catalogService()),
        [self](const std::optional<std::string>& profileID) {
            if (self) {
                self->selectSpeaker(profileID);
            }
        },
        [self](const SummaryCitation& citation) {
            if (self) {
                self->followSpeakerCitation(citation);
            }
        },
        &store, parent);
    QObject::connect(&review, &ReviewView::changed, view,
                     [view, &review] { view->setInputs(speakerInputs(review)); });
    return view;
}

// The review's calendar link under the facts line: the linked event, or
// the offer to link one of the coordinator's overlapping events. A change
// reloads the archive; the review's new entry then reaches the section.
QWidget* calendarLinkSection(RecorderStore& store, ReviewView& review, QWidget* parent) {
    QPointer<ReviewView> self(&review);
    auto* view = new CalendarReviewView(
        review.inputs().entry, store.catalogService(), &store.calendars(),
        [self] {
            if (self && self->inputs().artifactsChanged) {
                self->inputs().artifactsChanged();
            }
        },
        parent);
    QObject::connect(&review, &ReviewView::changed, view, [view, &review] {
        const ArchiveEntry& entry = review.inputs().entry;
        if (!(entry == view->entry())) {
            view->setEntry(entry);
        }
    });
    return view;
}

// The review's "Chat" section over the review's own chat model; a message
// plays through the review.
QWidget* chatSection(RecorderStore& store, ReviewView& review, QWidget* parent) {
    QPointer<ReviewView> self(&review);
    return new ChatMessagesView(
        actionItemTheme(store.defaults(), parent), review.chat(),
        [self](double offset) {
            if (self) {
                self->playChatMessage(offset);
            }
        },
        parent);
}

} // namespace

ReviewView::Slots MainWindowSlots::reviewSections() {
    ReviewView::Slots sections;
    // The meeting's note composer, recovered in the review column.
    sections.noteComposer = [](ReviewView& review, QWidget* parent) -> QWidget* {
        RecordingNoteComposer* composer = review.inputs().noteComposer;
        if (!composer) {
            return nullptr;
        }
        auto* editor = new RecordingNoteComposerView(*composer, parent);
        QObject::connect(&review, &ReviewView::changed, editor, &RecordingNoteComposerView::refresh);
        return editor;
    };
    return sections;
}

ReviewView::Slots::Factory MainWindowSlots::cloudStatus(RecorderStore& store) {
    // The meeting's latest uploads, under the facts line.
    return [&store](ReviewView& review, QWidget* header) {
        return CloudUploadStatusView::make(review.inputs().entry, &store, header);
    };
}

MainWindowSlots MainWindowSlots::completed() const {
    MainWindowSlots screens = *this;
    if (!screens.workspaces) {
        screens.workspaces = std::make_shared<ArchiveWorkspaceRegistry>();
    }
    if (!screens.archivePresentations.previews) {
        screens.archivePresentations.previews = std::make_shared<ArchivePreviewLoader>();
    }
    if (!screens.possibleCalls) {
        screens.possibleCalls = [](RecorderStore& store) -> PossibleCallSource* {
            DetectionCoordinator* detection = store.detection();
            return detection ? DetectionPossibleCalls::of(*detection) : nullptr;
        };
    }
    // Before the factories: the dashboard's speaking habits and every
    // review's Insights section share its cache.
    if (!screens.insights) {
        screens.insights = std::make_shared<MeetingInsightsService>();
    }
    if (!screens.archiveSection) {
        screens.archiveSection = [workspaces = screens.workspaces, presentations = screens.archivePresentations,
                                  insights = screens.insights](RecorderStore& store, const ArchiveSection& section,
                                                               QWidget* parent) -> QWidget* {
            if (section.kind == ArchiveSection::Kind::meetings || section.kind == ArchiveSection::Kind::collection) {
                // One browser serves every collection and all meetings; the
                // view mode is the setting, read and written at once.
                UserDefaults* defaults = &store.defaults();
                ArchiveBrowserView::ModeBinding mode{
                    [defaults] { return ArchiveViewModeSetting::read(*defaults); },
                    [defaults](ArchiveViewMode chosen) { ArchiveViewModeSetting::write(*defaults, chosen); }};
                return new ArchiveBrowserView(store, *workspaces, std::move(mode), presentations, parent);
            }
            if (section.kind == ArchiveSection::Kind::trash) {
                return new ArchiveTrashView(store, parent);
            }
            if (section.kind == ArchiveSection::Kind::dashboard) {
                UserDefaults* defaults = &store.defaults();
                return new RecordingDashboardView(
                    store, [defaults, parent] { return actionItemTheme(*defaults, parent); }, insights, parent);
            }
            if (section.kind == ArchiveSection::Kind::weeklyDigest) {
                UserDefaults* defaults = &store.defaults();
                return new WeeklyDigestView(
                    store, [defaults, parent] { return actionItemTheme(*defaults, parent); }, {}, parent);
            }
            if (section.kind == ArchiveSection::Kind::actionItems) {
                ActionItemsArchiveView::Options options;
                UserDefaults* defaults = &store.defaults();
                options.theme = [defaults, parent] { return actionItemTheme(*defaults, parent); };
                return new ActionItemsArchiveView(store, std::move(options), parent);
            }
            if (section.kind == ArchiveSection::Kind::explore) {
                // One screen serves every Explore page; it follows the
                // section's page itself.
                UserDefaults* defaults = &store.defaults();
                return new ExploreView(
                    store, [defaults, parent] { return actionItemTheme(*defaults, parent); },
                    parent);
            }
            if (section.kind == ArchiveSection::Kind::collections) {
                auto* collections = new RecorderCollectionsStore(store);
                auto* view = new CollectionsView(*collections, parent);
                collections->setParent(view);
                return view;
            }
            std::vector<std::pair<std::string, std::string>> names;
            for (const auto& collection : store.organization().collections.collections) {
                names.emplace_back(collection.id, collection.name);
            }
            return plainPage(MainWindowMode::sectionTitle(section, names), parent);
        };
    }
    if (!screens.review) {
        screens.review = [insights = screens.insights](RecorderStore& store, const ArchiveEntry& entry,
                                                       QWidget* parent) -> QWidget* {
            ReviewView::Slots pieces = reviewSections();
            pieces.insights = [insights](ReviewView& review, QWidget* column) {
                return insightsSection(insights, review, column);
            };
            pieces.actionItems = [&store](ReviewView& review, QWidget* column) {
                return actionItemsSection(store, review, column);
            };
            pieces.chat = [&store](ReviewView& review, QWidget* column) {
                return chatSection(store, review, column);
            };
            pieces.calendarLink = [&store](ReviewView& review, QWidget* header) {
                return calendarLinkSection(store, review, header);
            };
            pieces.summaries = [](ReviewView& review, QWidget* column) { return summariesSection(review, column); };
            pieces.speakers = [&store](ReviewView& review, QWidget* column) {
                return speakersSection(store, review, column);
            };
            pieces.sentiment = [](ReviewView& review, QWidget* column) { return sentimentSection(review, column); };
            pieces.cloudStatus = cloudStatus(store);
            pieces.processingActions = [&store](ReviewView& review, QWidget* slotParent) -> QWidget* {
                return postRecordingPanel(store, review, slotParent);
            };
            ReviewView* review = ReviewView::forStore(store, entry, std::make_unique<ReviewPlaybackModelPort>(nullptr, std::filesystem::path(),
                                                                                                              // The recorder's defaults, which outlive every review.
                                                                                                              std::shared_ptr<UserDefaults>(std::shared_ptr<void>(), &store.defaults())),
                                                      std::move(pieces), parent);
            // The sections drawn in the theme's colours follow the user's choice.
            review->setTheme(actionItemTheme(store.defaults(), parent));
            return review;
        };
    }
    if (!screens.recording) {
        screens.recording = [](RecorderStore& store, QWidget* parent) -> QWidget* {
            RecordingWorkspaceSlots panels;
            panels.liveInsights = [](RecorderStore& recorder, QWidget* parentWidget) -> QWidget* {
                return new LiveInsightsPanel(recorder.liveInsights(), true, parentWidget);
            };
            panels.brief = [](RecorderStore& recorder, const ArchiveEntry& entry, QWidget* parentWidget) -> QWidget* {
                return new MeetingBriefPanel(recorder, entry, parentWidget);
            };
            return new RecordingView(store, panels, parent);
        };
    }
    if (!screens.presentations.renameSheet) {
        screens.presentations.renameSheet = [](RecorderStore& store, const ArchiveEntry& entry,
                                               QWidget* parent) -> QDialog* {
            QPointer<RecorderStore> recorder(&store);
            return new MeetingRenameView(
                entry.meeting.title(),
                [recorder, entry](const std::string& title, MeetingRenameModel::Done done) {
                    if (!recorder) {
                        done(std::nullopt, std::make_exception_ptr(CancellationError()));
                        return;
                    }
                    recorder->rename(entry, title, std::move(done));
                },
                parent);
        };
    }
    if (!screens.presentations.consentSheet) {
        screens.presentations.consentSheet = [](CloudUploadCoordinator& cloud, const CloudUploadRequest& request,
                                                QWidget* parent) -> QDialog* {
            QPointer<CloudUploadCoordinator> coordinator(&cloud);
            return new CloudUploadConsentView(
                request,
                [coordinator, request] {
                    if (coordinator) {
                        coordinator->approve(request);
                    }
                },
                parent);
        };
    }
    if (!screens.presentations.newCollectionPopover) {
        screens.presentations.newCollectionPopover = [](RecorderStore& store, const ArchiveEntry& entry,
                                                        QWidget* parent) -> QWidget* {
            QPointer<RecorderStore> recorder(&store);
            auto* model = new MeetingCollectionCreationModel(
                [recorder, entry] { return recorder && recorder->canOrganize(entry); },
                [recorder, entry](const std::string& name, MeetingCollectionCreationModel::Done done) {
                    if (!recorder) {
                        done(std::make_exception_ptr(CancellationError()));
                        return;
                    }
                    recorder->createCollection(name, entry, std::move(done));
                });
            auto* view =
                new NewMeetingCollectionView(MeetingCollectionCreationModel::meetingTitle(entry.meeting.title()), model,
                                             parent);
            // Whether the meeting may still be organised follows the recorder.
            QObject::connect(&store, &RecorderStore::changed, model, &MeetingCollectionCreationModel::changed);
            return view;
        };
    }
    return screens;
}

} // namespace mirvak
