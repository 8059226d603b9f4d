/*
 * Builds the transcript pane and keeps its widgets, the find and follow models and the passage
 * list in step with one set of inputs. New inputs are stored first; while the pane is on screen
 * they are then compared with the remembered playback context and task keys, and only work whose
 * key changed is started again. The header, find area and list are redrawn from the inputs and the
 * models' state. User commands leave through the action callbacks or go to a model, and their
 * effect comes back as new inputs or a change signal. Hiding the pane cancels the work and forgets
 * the keys, so the next appearance starts afresh.
 */
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/ui/FocusRing.h"

#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/catalog/CollectionsViewRules.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/review/transcript/TranscriptRevisionPicker.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/transcripts/TranscriptRevisionKind.h"
#include "MirvakCore/platform/Error.h"
#include "Mirvak/ui/UserToggle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <thread>

namespace mirvak {

namespace {

// Starts hidden and is shown by showText() once there is a message. Plain text keeps characters
// such as "<" in a message from being read as markup.
QLabel* secondaryCaption(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(textFont(label->font(), TextStyle::footnote));
    label->hide();
    return label;
}

// No text hides the label and empties it. A text that is present but empty still leaves the label
// visible.
void showText(QLabel* label, const std::optional<std::string>& text) {
    label->setVisible(text.has_value());
    const QString shown = QString::fromStdString(text.value_or(""));
    if (label->text() != shown) {
        label->setText(shown);
    }
}

// Falls back to a text glyph when the symbol has no icon. With Qt::TabFocus a click does not take
// the keyboard focus, so the find field keeps it while the user clicks through the matches.
QToolButton* iconButton(const char* symbol, const char* fallback, const char* name, const QString& help,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    const QIcon icon = SymbolIcon::icon(symbol);
    if (icon.isNull()) {
        button->setText(fallback);
    } else {
        button->setIcon(icon);
    }
    button->setAutoRaise(true);
    // Compact, so that the status beside them keeps its whole text in a
    // narrow pane.
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(22, 22);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// --- Rules ------------------------------------------------------------------------

const TranscriptDocument* TranscriptPanel::displayedDocument(const Inputs& inputs) {
    // A speaker filter takes precedence over the selected revision. While the speaker's document
    // is not there yet the result is null rather than the unfiltered revision, so passages of
    // other speakers do not appear under the filter. The pointer is borrowed from the inputs and
    // must not be kept after they are replaced.
    if (inputs.speakerFilterID) {
        return inputs.speakerDocument ? &*inputs.speakerDocument : nullptr;
    }
    for (const TranscriptDocument& revision : inputs.transcripts) {
        if (revision.id == inputs.selectedTranscriptID) {
            return &revision;
        }
    }
    return nullptr;
}

// Makes the same choice as displayedDocument(), but returns a shared handle for holders that may
// outlast the current inputs, such as the layout thread started in runTasks().
Shared<TranscriptDocument> TranscriptPanel::sharedDisplayedDocument(const Inputs& inputs) {
    if (inputs.speakerFilterID) {
        return inputs.speakerDocument;
    }
    const TranscriptDocument* shown = displayedDocument(inputs);
    return shown ? inputs.transcripts.share(shown) : Shared<TranscriptDocument>();
}

namespace {

// "<source name> · <what made it> · <created>", the time to the minute or,
// with `seconds`, to the second.
std::string labelOf(const TranscriptDocument& revision, const std::vector<Source>& sources, const std::string& locale,
                    bool seconds) {
    // The source's ID stands in for its name when no source in the list matches.
    std::string label = revision.sourceID;
    for (const Source& source : sources) {
        if (source.id == revision.sourceID) {
            label = source.name;
            break;
        }
    }
    if (const std::string kind = revisionKindText(revision); !kind.empty()) {
        label += " · " + kind;
    }
    // Abbreviated date and short time, in the user's time zone.
    if (!seconds) {
        return label + " · " + CollectionsViewRules::rowDate(revision.createdAt, locale, {});
    }
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, chosen));
    // ICU returns null when it cannot make a formatter; the label then goes without a time.
    if (!format) {
        return label;
    }
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, so 1.5 s becomes 1500.
    format->format(revision.createdAt.secondsSince1970 * 1000.0, text);
    std::string created;
    text.toUTF8String(created);
    return label + " · " + created;
}

} // namespace

std::string TranscriptPanel::revisionLabel(const TranscriptDocument& revision, const std::vector<Source>& sources,
                                           const std::string& locale) {
    return labelOf(revision, sources, locale, false);
}

// Makes labels distinct in up to three passes: to the minute, to the second, then with a number.
// Take three revisions of one source and kind, made at 10:04:10, 10:04:10 and 10:04:50. All three
// share a minute label, so all get seconds; the first two still match and end in "(1)" and "(2)",
// while the third stays without a number. The result has one label for each revision, in the same
// order, which the picker relies on.
std::vector<std::string> TranscriptPanel::revisionLabels(const std::vector<TranscriptDocument>& revisions,
                                                         const std::vector<Source>& sources,
                                                         const std::string& locale) {
    std::vector<std::string> labels;
    labels.reserve(revisions.size());
    for (const TranscriptDocument& revision : revisions) {
        labels.push_back(labelOf(revision, sources, locale, false));
    }
    const auto counts = [&labels] {
        std::map<std::string, int> count;
        for (const std::string& label : labels) {
            ++count[label];
        }
        return count;
    };
    // Revisions of one source and kind made in one minute read alike to
    // the minute: they give the time to the second.
    const std::map<std::string, int> byMinute = counts();
    // The counts were taken before this loop, and each label is looked up before it is replaced,
    // so at() finds every key.
    for (std::size_t index = 0; index < labels.size(); ++index) {
        if (byMinute.at(labels[index]) > 1) {
            labels[index] = labelOf(revisions[index], sources, locale, true);
        }
    }
    // Any still alike are numbered in the picker's order.
    const std::map<std::string, int> bySecond = counts();
    std::map<std::string, int> numbered;
    for (std::string& label : labels) {
        if (bySecond.at(label) > 1) {
            // The label serves as the key before the number is appended to it; afterwards it would
            // no longer match either map.
            const int number = ++numbered[label];
            label += " (" + std::to_string(number) + ")";
        }
    }
    return labels;
}

// Gathers what syncPlayback() depends on, so that setInputs() can tell by comparison whether the
// follow model needs an update. The item is held as a bare pointer for identity: another item in
// the same player makes a different context.
TranscriptPanel::PlaybackContext TranscriptPanel::playbackContext(const Inputs& inputs) {
    PlaybackContext context;
    context.player = inputs.playbackPlayer;
    context.item = inputs.playbackPlayer ? inputs.playbackPlayer->currentItem().get() : nullptr;
    context.sources = inputs.sources;
    context.microphoneID = inputs.playbackMicrophoneID;
    context.available = inputs.playbackAvailable;
    context.commandsEnabled = inputs.commandsEnabled;
    return context;
}

// The last field tells whether a document is there to lay out. Choosing a speaker first gives a
// request with false, and the arrival of the speaker's document turns it to true, which makes a
// new key and starts the layout.
TranscriptPanel::ReadingRequest TranscriptPanel::readingRequest(const Inputs& inputs) {
    return {inputs.selectedTranscriptID, inputs.speakerFilterID, displayedDocument(inputs) != nullptr};
}

// The query is part of the key, so each edit of the find text leads to a new search, as does the
// arrival of a speaker's document.
TranscriptPanel::SearchRequest TranscriptPanel::searchRequest(const Inputs& inputs, const std::string& query) {
    return {inputs.selectedTranscriptID, inputs.speakerDocument.has_value(), inputs.speakerFilterID, query};
}

// Leaves the query and the playback state out: neither calls for a new index, and playback changes
// reach the follow model through syncPlayback().
TranscriptPanel::FollowKey TranscriptPanel::followKey(const Inputs& inputs) {
    return {inputs.selectedTranscriptID, inputs.speakerFilterID, inputs.speakerDocument.has_value()};
}

// --- Construction -------------------------------------------------------------

TranscriptPanel::TranscriptPanel(QWidget* parent, TranscriptFindModel* find, TranscriptFollowModel* follow)
    : QWidget(parent), find_(find ? find : new TranscriptFindModel(this)),
      follow_(follow ? follow : new TranscriptFollowModel(TranscriptFollowModel::defaultIndexBuilder(), this)),
      readingTask_(this) {
    setObjectName("transcript-panel");
    setAccessibleName("Transcript");
    // The plain background of the pane, edge to edge.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The widgets must exist before the models are connected, because findChanged() and
    // followChanged() write to them.
    build();
    connect(find_, &TranscriptFindModel::changed, this, &TranscriptPanel::findChanged);
    connect(follow_, &TranscriptFollowModel::changed, this, &TranscriptPanel::followChanged);
    // Takes the models' present state as the baseline. A find model handed in may already have a
    // focus request or a query, and its first signal must not make these look new.
    lastFocusRequest_ = find_->focusRequest();
    lastQuery_ = find_->query();
    refreshHeader();
    refreshFindArea();
}

// Models made by the constructor are children of the panel and are destroyed after this body, so
// they can still be called here. Models handed in must still be alive at this point.
TranscriptPanel::~TranscriptPanel() {
    readingTask_.cancel();
    find_->cancelSearch();
    follow_->cancelLoad();
    follow_->deactivate();
}

// Creates the widgets once, from top to bottom, and wires their signals. Which of them show, and
// with what content, is decided later by the refresh methods.
void TranscriptPanel::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName("transcriptPanelHeader");
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(20, 20, 20, 20);
    lines->setSpacing(12);

    // Title row.
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    title_ = new QLabel("Transcript", header);
    title_->setObjectName("transcriptPanelTitle");
    title_->setFont(textFont(title_->font(), TextStyle::title2, QFont::Bold));
    title_->setAccessibleName("Transcript");
    titleRow->addWidget(title_);
    titleRow->addStretch(1);
    titleRow->addSpacing(8);
    exportButton_ = new QPushButton(SymbolIcon::icon("captions.bubble"), "Export Subtitles…", header);
    exportButton_->setObjectName("transcriptExportSubtitles");
    exportButton_->setToolTip(exportHelp);
    exportButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(exportButton_, &QPushButton::clicked, this, &TranscriptPanel::exportSelectedRevision);
    titleRow->addWidget(exportButton_);
    lines->addLayout(titleRow);

    // Revision picker.
    picker_ = new TranscriptRevisionPicker(header);
    picker_->setObjectName("transcriptRevisionPicker");
    picker_->setAccessibleName("Transcript revision");
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(12);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // QComboBox emits activated only for a choice by the user, not when refreshHeader() sets the
    // index. The choice is passed on as a revision ID; the selection itself changes when new
    // inputs arrive.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const std::string id = picker_->itemData(index).toString().toStdString();
        // Choosing the revision already selected does nothing.
        if (id != inputs_.selectedTranscriptID && actions_.selectTranscript) {
            actions_.selectTranscript(id);
        }
    });
    lines->addWidget(picker_);

    // Export progress.
    progressRow_ = new QWidget(header);
    progressRow_->setObjectName("transcriptExportProgress");
    auto* progressLines = new QVBoxLayout(progressRow_);
    progressLines->setContentsMargins(0, 0, 0, 0);
    progressLines->setSpacing(6);
    auto* progressLine = new QHBoxLayout();
    progressLine->setSpacing(8);
    progress_ = new QProgressBar(progressRow_);
    // Equal limits make Qt show a busy indicator instead of a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(8);
    progress_->setAccessibleName("Exporting subtitles…");
    auto* progressLabel = new QLabel("Exporting subtitles…", progressRow_);
    progressLabel->setFont(textFont(progressLabel->font(), TextStyle::footnote));
    progressLine->addWidget(progress_, 1);
    progressLine->addWidget(progressLabel);
    progressLines->addLayout(progressLine);
    cancelExport_ = new QPushButton("Cancel Export", progressRow_);
    cancelExport_->setObjectName("transcriptCancelExport");
    cancelExport_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(cancelExport_, &QPushButton::clicked, this, [this] {
        if (actions_.cancelExport) {
            actions_.cancelExport();
        }
    });
    progressLines->addWidget(cancelExport_);
    lines->addWidget(progressRow_);

    exportProblem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", header);
    exportProblem_->setObjectName("transcriptExportProblem");
    exportProblem_->setSelectable(true);
    exportProblem_->setWrapping(true);
    exportProblem_->setTextFont(textFont(font(), TextStyle::footnote));
    lines->addWidget(exportProblem_);
    exportNotice_ = secondaryCaption("transcriptExportNotice", header);
    lines->addWidget(exportNotice_);

    // Find area: the field row on its rounded fill, then the follow row.
    findArea_ = new QWidget(header);
    findArea_->setObjectName("transcriptFindArea");
    auto* findLines = new QVBoxLayout(findArea_);
    findLines->setContentsMargins(0, 0, 0, 0);
    findLines->setSpacing(8);
    findRow_ = new QWidget(findArea_);
    findRow_->setObjectName("transcriptFindRow");
    // The row's fill is painted in eventFilter(), which needs to see its paint events.
    findRow_->installEventFilter(this);
    auto* fieldRow = new QHBoxLayout(findRow_);
    fieldRow->setContentsMargins(10, 7, 10, 7);
    fieldRow->setSpacing(6);
    magnifier_ = new QLabel(findRow_);
    fieldRow->addWidget(magnifier_);
    findField_ = new QLineEdit(findRow_);
    findField_->setObjectName("transcript-find-field");
    findField_->setAccessibleName("Find in transcript");
    findField_->setPlaceholderText("Find in transcript");
    findField_->setFrame(false);
    // Without its frame the field draws no focus of its own.
    FocusRing::install(findField_, 5);
    // Lets eventFilter() end following when the field gains the focus, and clear the query on
    // Escape.
    findField_->installEventFilter(this);
    // The field sits on the row's fill.
    QPalette fieldPalette = findField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    findField_->setPalette(fieldPalette);
    // textEdited reports only the user's typing. With textChanged, the setText() in findChanged()
    // would come back here as another edit.
    connect(findField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { find_->setQuery(text.toStdString()); });
    connect(findField_, &QLineEdit::returnPressed, this, [this] { find_->move(false); });
    fieldRow->addWidget(findField_, 1);
    clear_ = iconButton("xmark.circle.fill", "×", "transcriptClearFind", "Clear Find", findRow_);
    // The field is not emptied here: the new query comes back through findChanged(), which updates
    // the text. The focus returns to the field so that the user can type on.
    connect(clear_, &QToolButton::clicked, this, [this] {
        find_->setQuery(std::string());
        findField_->setFocus(Qt::OtherFocusReason);
    });
    fieldRow->addWidget(clear_);
    findLines->addWidget(findRow_);

    auto* followRow = new QHBoxLayout();
    followRow->setSpacing(8);
    followToggle_ = new QCheckBox("Follow playback", findArea_);
    followToggle_->setObjectName("transcript-follow-playback");
    followToggle_->setToolTip(followHelp);
    followToggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onUserToggled(followToggle_, this, [this](bool on) {
        // Gaining the focus is what makes the field end following. If it kept the focus, a later
        // click into it would bring no FocusIn event and following would go on.
        if (on && findField_->hasFocus()) {
            findField_->clearFocus();
        }
        follow_->setFollowing(on);
        // The model may refuse; the box shows what it holds.
        setCheckedQuietly(followToggle_, follow_->isFollowing());
    });
    followRow->addWidget(followToggle_);
    followRow->addSpacing(2);
    status_ = new QLabel(findArea_);
    status_->setObjectName("transcript-find-status");
    status_->setTextFormat(Qt::PlainText);
    status_->setForegroundRole(QPalette::PlaceholderText);
    status_->setFont(textFont(status_->font(), TextStyle::footnote));
    // The status takes the room between the toggle and the buttons, its
    // text at the far end, shortened with "…" only when the pane is narrow.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_->setMinimumWidth(40);
    // Each resize makes showStatus() shorten the text again for the new width.
    status_->installEventFilter(this);
    followRow->addWidget(status_, 1);
    previous_ = iconButton("chevron.up", "▲", "transcriptPreviousMatch", TranscriptFindModel::previousHelp, findArea_);
    next_ = iconButton("chevron.down", "▼", "transcriptNextMatch", TranscriptFindModel::nextHelp, findArea_);
    // Replaces the accessible name that iconButton() took from the help text; the tooltip keeps
    // the help.
    previous_->setAccessibleName("Previous matching passage");
    next_->setAccessibleName("Next matching passage");
    connect(previous_, &QToolButton::clicked, this, [this] { find_->move(true); });
    connect(next_, &QToolButton::clicked, this, [this] { find_->move(false); });
    auto* moves = new QHBoxLayout();
    moves->setSpacing(2);
    moves->addWidget(previous_);
    moves->addWidget(next_);
    followRow->addLayout(moves);
    findLines->addLayout(followRow);
    lines->addWidget(findArea_);
    followProblem_ = secondaryCaption("transcriptFollowProblem", header);
    lines->addWidget(followProblem_);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setObjectName("transcriptPanelDivider");
    column->addWidget(divider);

    offerHost_ = new QWidget(this);
    offerHost_->setObjectName("transcriptProcessingOffer");
    auto* offerLayout = new QVBoxLayout(offerHost_);
    offerLayout->setContentsMargins(16, 16, 16, 0);
    offerHost_->hide();
    column->addWidget(offerHost_);

    list_ = new TranscriptPassageList(find_, follow_, this);
    // Its rows draw no focus: the ring goes round the list.
    FocusRing::install(list_, 6, list_->viewport());
    list_->setFindLocale(TranscriptFindModel::userLocale());
    // Reads the player from the inputs at each call, so the list follows a change of player
    // without being given a new clock. Without a player the time is 0.
    list_->setPlaybackClock([this]() -> double {
        const MediaPlayer* player = inputs_.playbackPlayer;
        return player ? player->currentTime() : 0.0;
    });
    column->addWidget(list_, 1);
    // Comes last, because it uses the magnifier, the toggle and the list.
    applyColours();
}

// --- Inputs ---------------------------------------------------------------------

void TranscriptPanel::setProcessingOffer(QWidget* offer) {
    if (!offer) {
        return;
    }
    offer->setParent(offerHost_);
    // The layout's item count is what refreshHeader() checks before it shows the host, so an empty
    // host takes no room.
    offerHost_->layout()->addWidget(offer);
    refreshHeader();
}

// The list gets its commands together with addNoteAllowed, which comes from the inputs.
// setInputs() therefore calls this again with the stored actions when that flag changes.
void TranscriptPanel::setActions(Actions actions) {
    actions_ = std::move(actions);
    TranscriptPassageList::Commands commands;
    commands.seek = actions_.seek;
    commands.correct = actions_.correct;
    commands.copyPassage = actions_.copyPassage;
    commands.addNote = actions_.addNote;
    commands.addNoteAllowed = inputs_.addNoteAllowed;
    commands.exportClip = actions_.exportClip;
    commands.repeatPassage = actions_.repeatPassage;
    commands.addPassageLinkItems = actions_.passageLinkItems;
    list_->setCommands(std::move(commands));
    refreshHeader();
}

void TranscriptPanel::setInputs(Inputs inputs) {
    // Both flags are read before the inputs are replaced, as only the change between old and new
    // matters below.
    const bool commandsWere = inputs_.commandsEnabled;
    const bool addNoteWas = inputs_.addNoteAllowed;
    inputs_ = std::move(inputs);
    if (inputs_.addNoteAllowed != addNoteWas) {
        setActions(actions_);
    }
    // Acts only on the step from enabled to disabled: a field that kept the focus would go on
    // taking keys while the commands are off.
    if (commandsWere && !inputs_.commandsEnabled && findField_->hasFocus()) {
        findField_->clearFocus();
    }
    // Off screen the inputs are only stored and drawn; appear() starts the work from whatever is
    // stored by then.
    if (onScreen_) {
        const PlaybackContext context = playbackContext(inputs_);
        if (context_ != context) {
            // Runs before runTasks(), so that a load started there finds the follow model with the
            // current player and sources.
            syncPlayback();
        }
        runTasks();
    }
    refreshHeader();
    refreshFindArea();
    refreshList();
}

// True only while the pane is on screen, commands are on and a document is displayed.
bool TranscriptPanel::publishesFind() const {
    return onScreen_ && inputs_.commandsEnabled && displayedDocument(inputs_) != nullptr;
}

void TranscriptPanel::exportSelectedRevision() {
    const TranscriptDocument* shown = displayedDocument(inputs_);
    if (!shown || !actions_.exportSubtitles) {
        return;
    }
    // With a speaker filter the displayed document is the speaker's own. The export gets the entry
    // of the revision list with the same ID instead, and nothing happens when the list has none.
    for (const TranscriptDocument& revision : inputs_.transcripts) {
        if (revision.id == shown->id) {
            actions_.exportSubtitles(revision);
            return;
        }
    }
}

// --- On screen ------------------------------------------------------------------

void TranscriptPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event also arrives when a minimised window is restored; the panel then still counts
    // as on screen and does not appear a second time.
    if (!onScreen_) {
        appear();
    }
}

void TranscriptPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps the panel; hiding the pane ends it.
    if (!event->spontaneous() && onScreen_) {
        disappear();
    }
}

void TranscriptPanel::appear() {
    // Set before the work starts, because publishesFind(), which runTasks() calls, depends on it.
    onScreen_ = true;
    syncPlayback();
    // After the pending work of this turn, once per appearance (a pane shown
    // again is a new panel to the user): the field takes the focus only if
    // the review asked for it with its commands on.
    QPointer<TranscriptPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        // Everything is checked again when the timer fires, since the pane may have been hidden or
        // its commands switched off in the meantime.
        if (self && self->onScreen_ && self->inputs_.focusesFindOnAppear && self->inputs_.commandsEnabled) {
            self->find_->requestFocus();
        }
    });
    runTasks();
    // Emitted whatever runTasks() found: disappear() announces its change without updating
    // published_, so on return runTasks() may see no difference.
    emit findPublicationChanged();
}

void TranscriptPanel::disappear() {
    // Cleared first, so that publishesFind() is already false for whoever reacts to the signal
    // below.
    onScreen_ = false;
    follow_->cancelLoad();
    follow_->deactivate();
    readingTask_.cancel();
    find_->cancelSearch();
    // Without these resets the next appearance would find its keys unchanged and would not restart
    // the work cancelled above.
    context_.reset();
    followKey_.reset();
    readingKey_.reset();
    searchKey_.reset();
    emit findPublicationChanged();
}

// Writes the whole playback context into the follow model and then calls refresh(), the order that
// model requires.
void TranscriptPanel::syncPlayback() {
    ++syncs_;
    context_ = playbackContext(inputs_);
    // A different player (or one against none) ends the old observation.
    if (follow_->player() != inputs_.playbackPlayer) {
        follow_->stopObserving();
    }
    // Compares the model's old setting with the new one, so it has to be worked out before
    // setScrollingAllowed() overwrites the old.
    const bool scrollingBecomesAllowed = !follow_->scrollingAllowed() && inputs_.commandsEnabled;
    follow_->setActive(true);
    follow_->setPlayer(inputs_.playbackPlayer);
    follow_->setSources(inputs_.sources);
    follow_->setMicrophoneID(inputs_.playbackMicrophoneID);
    follow_->setPlaybackAvailable(inputs_.playbackAvailable);
    follow_->setScrollingAllowed(inputs_.commandsEnabled);
    if (!inputs_.commandsEnabled) {
        follow_->clearScrollRequest();
    }
    follow_->refresh();
    // While the commands were off, scroll requests were dropped. Once they are back, and after
    // refresh() has brought the model up to date, a new request takes a following user to the
    // playing passage.
    if (scrollingBecomesAllowed) {
        follow_->requestScroll();
    }
}

// Starts up to three independent jobs: the playback index, the reading layout and the search. Each
// has a key of its own, so a new query runs the search again but leaves the index and the layout
// alone. Calling it with nothing changed starts nothing, which is why setInputs() can call it each
// time.
void TranscriptPanel::runTasks() {
    const TranscriptDocument* shown = displayedDocument(inputs_);

    const FollowKey follow = followKey(inputs_);
    if (followKey_ != follow) {
        followKey_ = follow;
        ++followLoads_;
        // Null when no document is displayed; the model then has no revision to follow.
        follow_->load(shown);
    }

    const ReadingRequest reading = readingRequest(inputs_);
    if (readingKey_ != reading) {
        readingKey_ = reading;
        // With no document the layout is dropped at once, so that the list does not group by one
        // made for another document.
        if (!shown) {
            readingTask_.cancel();
            reading_.reset();
            refreshList();
        } else {
            // Every field apart, so that no two requests share a key.
            KeyedTask<TranscriptReadingLayout>::Key key{reading.revisionID, reading.speakerID ? "1" : "0",
                                                        reading.speakerID.value_or(""), reading.loaded ? "1" : "0"};
            // The thread below captures this handle, which keeps the document alive even if new
            // inputs replace it or the panel is destroyed meanwhile.
            const Shared<TranscriptDocument> document = sharedDisplayedDocument(inputs_);
            readingTask_.run(
                std::move(key),
                [document](std::stop_token) {
                    std::promise<TranscriptReadingLayout> promise;
                    std::future<TranscriptReadingLayout> future = promise.get_future();
                    // A detached thread with a promise lets the future be dropped without waiting,
                    // whereas the destructor of a std::async future may block. The stop token is
                    // not read, so a cancelled layout still runs to its end.
                    std::thread([document, promise = std::move(promise)]() mutable {
                        try {
                            promise.set_value(TranscriptReadingLayout(*document, readingTimestampInterval));
                        } catch (...) {
                            // An exception that left the thread function would end the process.
                            // Through the promise it reaches result.get() below.
                            promise.set_exception(std::current_exception());
                        }
                    }).detach();
                    return future;
                },
                [this](std::future<TranscriptReadingLayout>& result) {
                    try {
                        reading_ = result.get();
                    } catch (...) {
                        // The list shows the passages without grouping.
                        reading_.reset();
                    }
                    refreshList();
                });
        }
    }

    const SearchRequest search = searchRequest(inputs_, find_->query());
    if (searchKey_ != search) {
        searchKey_ = search;
        // The first search after an appearance also comes through here, since disappear() resets
        // the key; a query kept in the model is then searched again.
        find_->search(shown);
    }

    // Compared with the last announced value, so that the signal goes out only when the state of
    // publishing turns.
    const bool publishes = publishesFind();
    if (publishes != published_) {
        published_ = publishes;
        emit findPublicationChanged();
    }
}

void TranscriptPanel::stopFollowing() {
    follow_->endFollowMode();
}

// --- Model changes ---------------------------------------------------------------

void TranscriptPanel::findChanged() {
    if (find_->focusRequest() != lastFocusRequest_) {
        lastFocusRequest_ = find_->focusRequest();
        stopFollowing();
        // The field receives keys only in the active window, and the request may come while
        // another one is active.
        window()->activateWindow();
        findField_->setFocus(Qt::ShortcutFocusReason);
        // With the old query selected, the next key typed replaces it.
        findField_->selectAll();
    }
    if (find_->query() != lastQuery_) {
        lastQuery_ = find_->query();
        stopFollowing();
        // While the user types, the field already holds the query; setting it again would move the
        // cursor to the end. The texts differ when the query was changed elsewhere, as by the
        // clear button or Escape.
        if (findField_->text().toStdString() != lastQuery_) {
            findField_->setText(QString::fromStdString(lastQuery_));
        }
        // On a later turn: the model may still be inside its own change
        // (a new query resets it after telling of the search it dropped).
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The pane may have been hidden before this queued call runs.
                if (onScreen_) {
                    runTasks();
                }
            },
            Qt::QueuedConnection);
    }
    refreshFindArea();
}

void TranscriptPanel::followChanged() {
    refreshFindArea();
}

// --- Drawing --------------------------------------------------------------------

void TranscriptPanel::refreshHeader() {
    const bool shown = displayedDocument(inputs_) != nullptr;
    // Hidden when there is nothing to export or no action for it, but only disabled while an
    // export runs or the commands are off.
    exportButton_->setVisible(actions_.exportSubtitles && shown);
    exportButton_->setEnabled(!inputs_.isExporting && inputs_.commandsEnabled);

    picker_->setVisible(!inputs_.transcripts.empty());
    // Labels are made again only when a revision or a source changed.
    std::vector<LabelFacts> facts;
    for (const TranscriptDocument& revision : inputs_.transcripts) {
        // These are the facts of a revision compared to decide whether labels are remade; a change
        // in its passages alone leaves the picker's items in place.
        facts.push_back({revision.id, revision.sourceID, revision.revisionOrigin, revision.parentVersionID,
                         revision.createdAt.secondsSince1970});
    }
    if (facts != labelled_ || inputs_.sources != labelledSources_) {
        labelled_ = std::move(facts);
        labelledSources_ = inputs_.sources;
        // Clearing and filling the box moves its current index; the blocker keeps these steps from
        // being announced as changes.
        const QSignalBlocker blocker(picker_);
        picker_->clear();
        const std::vector<std::string> labels = revisionLabels(inputs_.transcripts, inputs_.sources);
        for (std::size_t index = 0; index < labels.size(); ++index) {
            picker_->addItem(QString::fromStdString(labels[index]),
                             QString::fromStdString(inputs_.transcripts[index].id));
        }
    }
    {
        const QSignalBlocker blocker(picker_);
        // Set on each refresh, so the picker returns to the revision in the inputs if a choice was
        // not taken up. An ID that is not in the list gives -1, which leaves the box without a
        // selection.
        picker_->setCurrentIndex(picker_->findData(QString::fromStdString(inputs_.selectedTranscriptID)));
    }
    // The closed picker may show the label shortened; the whole of it is
    // one hover or one screen reader away.
    if (picker_->toolTip() != picker_->currentText()) {
        picker_->setToolTip(picker_->currentText());
        picker_->setAccessibleDescription(picker_->currentText());
    }

    progressRow_->setVisible(inputs_.isExporting);
    cancelExport_->setVisible(static_cast<bool>(actions_.cancelExport));
    exportProblem_->setVisible(inputs_.exportProblem.has_value());
    if (inputs_.exportProblem && exportProblem_->text().toStdString() != *inputs_.exportProblem) {
        exportProblem_->setText(QString::fromStdString(*inputs_.exportProblem));
    }
    showText(exportNotice_, inputs_.exportNotice);
    findArea_->setVisible(shown);
    // The offer shows only when one has been set, no revision exists and loading is over, so it
    // does not flash up while revisions are still being read.
    offerHost_->setVisible(offerHost_->layout()->count() > 0 && inputs_.transcripts.empty() && !inputs_.isLoading);
}

void TranscriptPanel::refreshFindArea() {
    const bool shown = displayedDocument(inputs_) != nullptr;
    clear_->setVisible(!find_->query().empty());
    const QString status = QString::fromStdString(find_->statusText());
    // The accessible name holds the whole status and the visible text perhaps a shortened one, so
    // the comparison has to use the name.
    if (status_->accessibleName() != status) {
        status_->setAccessibleName(status);
        showStatus();
    }
    previous_->setEnabled(find_->canMove());
    next_->setEnabled(find_->canMove());
    // Set quietly, so that showing the model's state is not taken for a click and sent back to
    // setFollowing().
    setCheckedQuietly(followToggle_, follow_->isFollowing());
    followToggle_->setEnabled(follow_->isAvailable() && inputs_.commandsEnabled);
    showText(followProblem_, shown ? follow_->problem() : std::nullopt);
}

// Derives the visible text from the full status in the accessible name, never from the text
// already shown, so a label that grows wider gets its lost words back. The tooltip is set only
// when something was cut off.
void TranscriptPanel::showStatus() {
    const QString full = status_->accessibleName();
    const QString shown = status_->fontMetrics().elidedText(full, Qt::ElideRight, status_->width());
    status_->setText(shown);
    status_->setToolTip(shown == full ? QString() : full);
}

// Copies what the list shows out of the inputs and adds the reading layout, which runTasks() fills
// in later. Until then the list has the passages without their grouping.
void TranscriptPanel::refreshList() {
    TranscriptPassageListInputs list;
    list.transcripts = inputs_.transcripts;
    list.displayedDocument = sharedDisplayedDocument(inputs_);
    list.selectedTranscriptID = inputs_.selectedTranscriptID;
    list.speakerFilterID = inputs_.speakerFilterID;
    list.isLoading = inputs_.isLoading;
    list.transcriptionEnabled = inputs_.transcriptionEnabled;
    list.transcriptionInProgress = inputs_.transcriptionInProgress;
    list.artifactError = inputs_.artifactError;
    list.correctionNotice = inputs_.correctionNotice;
    list.correctionsAllowed = inputs_.correctionsAllowed;
    list.commandsEnabled = inputs_.commandsEnabled;
    list.playbackAvailable = inputs_.playbackAvailable;
    list.sentimentSignals = inputs_.sentimentSignals;
    list.reading = reading_;
    // A new list resets its rows and their measured heights: only when
    // something it shows changed.
    if (!(list == list_->inputs())) {
        list_->setInputs(std::move(list));
    }
}

void TranscriptPanel::applyColours() {
    SymbolIcon::showTinted(magnifier_, "magnifyingglass", 14, QPalette::PlaceholderText);
    // The box of the toggle is filled with the base colour, which is the
    // pane's own background: it takes the button colour to stand out.
    followTheme(followToggle_, ThemedAspect::look, [toggle = followToggle_](const Theme&) {
        QPalette own = toggle->palette();
        own.setColor(QPalette::Base, surroundingPalette(toggle).color(QPalette::Button));
        toggle->setPalette(own);
    });
    // The rows draw in the theme the pane shows.
    followTheme(this, ThemedAspect::look, [this](const Theme& shown) { list_->setTheme(shown); });
}

// Handles events of three watched widgets: the fill of the find row, the width of the status, and
// focus and keys of the find field. Apart from the Escape that clears a query, each event goes on
// to its widget.
bool TranscriptPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == findRow_ && event->type() == QEvent::Paint) {
        // A faint fill of the text colour, rounded.
        QPainter painter(findRow_);
        // Painted before the row gets its own paint event, and the child widgets draw afterwards
        // on top of the fill.
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.06);
        QPainterPath path;
        path.addRoundedRect(QRectF(findRow_->rect()), 8, 8);
        painter.fillPath(path, fill);
    } else if (watched == status_ && event->type() == QEvent::Resize) {
        showStatus();
    } else if (watched == findField_ && event->type() == QEvent::FocusIn) {
        stopFollowing();
    } else if (watched == findField_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The first Escape clears a query and stops here. With the query empty, the next one is
        // passed on, so whatever else reacts to Escape still can.
        if (key->key() == Qt::Key_Escape && !find_->query().empty()) {
            find_->setQuery(std::string());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirvak
