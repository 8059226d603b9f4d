/*
 * Shows the chapters of one meeting as a list whose rows play from a chapter or rename it, and
 * offers a rebuild when there is a problem to report. A change of meeting or transcripts goes
 * through `startLoad`, whose result lands in `snapshot_` on the GUI thread; renames and rebuilds
 * replace the same snapshot through `applyChapters`. `refresh` then derives everything on screen
 * from that snapshot, the problem texts and the loading, saving and editing state, while `track`
 * hands the chapters to the playback tracker, whose signal moves the highlight. Code that changes
 * this state must therefore call `refresh` afterwards, and `track` as well when the chapters may
 * differ.
 */
#include "Mirvak/meeting/MeetingChaptersView.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/meeting/CompactDurationText.h"
#include "Mirvak/meeting/PanelParts.h"
#include "Mirvak/meeting/StartedCall.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/Error.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace mirvak {

namespace {

constexpr const char* problemSymbol = "exclamationmark.triangle.fill";

// The play button of a row: its labels lie on it and let every click
// through, so the whole row plays.
class ChapterPlayButton : public QAbstractButton {
public:
    explicit ChapterPlayButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Takes the width the row has to spare. The height comes from the layout of labels that
        // `makeRow` installs on the button.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    // The row draws its own highlight; the button only shows where the
    // keyboard is.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) {
            return;
        }
        // The Active colour group is named outright, so the ring keeps its colour in a window that
        // is not active. The inset of 0.75 is half the pen's width of 1.5, which keeps the whole
        // stroke inside the widget instead of clipped at its edge.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
    // Return and Enter play the chapter too. Other keys, Space among them, keep the handling of
    // the base class.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// The title field: Escape leaves edit mode without saving.
class ChapterTitleField : public QLineEdit {
public:
    ChapterTitleField(std::function<void()> cancel, QWidget* parent)
        : QLineEdit(parent), cancel_(std::move(cancel)) {}

protected:
    // Accepting the key keeps it from travelling on to a parent, where a dialog would close on it.
    // `cancel_` leads to `rebuildRows`, which discards this very field; that works only because
    // the rows go through `deleteLater`, so the field outlives its own handler.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            cancel_();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> cancel_;
};

// Used by both forms of a row. The minimum width gives the starts a common column, and a longer
// timestamp may still widen its label. Mouse events pass through, so a click on the time reaches
// the play button beneath.
QLabel* timeLabel(const MeetingChapter& chapter, const ThemedColor& tint, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(chapter.timestamp()), parent);
    label->setObjectName("chapterStart");
    // The desktop's interface fonts draw digits of equal width already, so
    // the starts line up down the list.
    label->setFont(textFont(label->font(), TextStyle::headline));
    label->setMinimumWidth(44);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tintText(label, tint);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Call it only from inside a catch block: it describes the exception being handled at that moment,
// and there is none anywhere else.
std::string failureText(const char* prefix) {
    return prefix + describe(std::current_exception());
}

} // namespace

// The widgets of one row, which takes one of two forms: `play` and `rename` are set while it is
// shown normally, `field`, `save` and `cancel` while its title is edited, and the other form's
// pointers stay null. Nothing here is owned; the widgets belong to their Qt parents, and the
// pointers are dropped when `rebuildRows` clears the map.
struct MeetingChaptersView::Row {
    HighlightedRow* widget = nullptr;
    QAbstractButton* play = nullptr;
    QToolButton* rename = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
};

// The three calls hold the service by reference, so it must outlive each copy of them. The
// transcripts arrive by value, and moving them on leaves the view's own list untouched.
MeetingChaptersView::Service MeetingChaptersView::Service::of(CatalogService& service) {
    Service calls;
    calls.chapters = [&service](const ArchiveEntry& entry, std::vector<TranscriptDocument> transcripts,
                                std::stop_token stop) {
        return service.chapterSnapshot(entry, std::move(transcripts), std::move(stop));
    };
    calls.rename = [&service](const std::string& chapterID, const std::string& title, const ArchiveEntry& entry,
                              std::vector<TranscriptDocument> transcripts) {
        return service.renameChapter(chapterID, title, entry, std::move(transcripts));
    };
    calls.rebuild = [&service](const ArchiveEntry& entry, std::vector<TranscriptDocument> transcripts) {
        return service.rebuildChapters(entry, std::move(transcripts));
    };
    return calls;
}

MeetingChaptersView::MeetingChaptersView(Theme theme, ArchiveEntry entry, Service service,
                                         std::vector<TranscriptDocument> transcripts,
                                         const ChapterPlaybackTracker::Player& player, bool playbackAvailable,
                                         Callbacks callbacks, std::unique_ptr<ChapterPlaybackTracker::Ticker> ticker,
                                         QWidget* parent)
    : QWidget(parent), theme_(theme), entry_(std::move(entry)), service_(std::move(service)),
      transcripts_(std::move(transcripts)), player_(player), playbackAvailable_(playbackAvailable),
      callbacks_(std::move(callbacks)) {
    setObjectName("meetingChapters");
    // Made before the first `refresh`, because new rows end in `showCurrent`, which asks the
    // tracker for the current chapter.
    tracker_ = new ChapterPlaybackTracker(std::move(ticker), this);
    connect(tracker_, &ChapterPlaybackTracker::currentChapterChanged, this, &MeetingChaptersView::showCurrent);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    section_ = new ReviewSection("Chapters", "list.bullet.rectangle.portrait", ThemedColor::paletteEntry(1), this);
    section_->setObjectName("chaptersSection");
    outer->addWidget(section_);
    QVBoxLayout* content = section_->content();
    content->setSpacing(10);

    explanation_ = panelText(explanationText, section_, TextStyle::caption, true);
    explanation_->setObjectName("chaptersExplanation");
    content->addWidget(explanation_);

    loadingRow_ = new QWidget(section_);
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addWidget(new LoadingSpinner(14, loadingRow_));
    loadingLabel_ = panelText(loadingText, loadingRow_, TextStyle::callout, true);
    loadingLabel_->setObjectName("chaptersLoading");
    loading->addWidget(loadingLabel_, 1);
    content->addWidget(loadingRow_);

    problemLabel_ = new ProblemLabel(QString(), problemSymbol, section_);
    problemLabel_->setObjectName("chaptersProblem");
    problemLabel_->setTextFont(textFont(font(), TextStyle::callout));
    problemLabel_->setSelectable(true);
    problemLabel_->setWrapping(true);
    content->addWidget(problemLabel_);
    rebuild_ = new QPushButton(rebuildTitle, section_);
    rebuild_->setObjectName("chaptersRebuild");
    rebuild_->setToolTip(rebuildHelp);
    rebuild_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(rebuild_, &QPushButton::clicked, this, &MeetingChaptersView::rebuild);
    content->addWidget(rebuild_, 0, Qt::AlignLeft);

    actionProblemLabel_ = new ProblemLabel(QString(), problemSymbol, section_);
    actionProblemLabel_->setObjectName("chaptersActionProblem");
    actionProblemLabel_->setTextFont(textFont(font(), TextStyle::callout));
    actionProblemLabel_->setSelectable(true);
    actionProblemLabel_->setWrapping(true);
    content->addWidget(actionProblemLabel_);

    empty_ = panelText(emptyText, section_, TextStyle::callout, true);
    empty_->setObjectName("chaptersEmpty");
    content->addWidget(empty_);

    list_ = new QWidget(section_);
    list_->setObjectName("chaptersList");
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(2);
    content->addWidget(list_);

    // These come last because both set texts and visibility on the widgets built above. With no
    // transcripts, `startLoad` calls `chaptersLoaded` from within this constructor, so that
    // callback cannot count on the host already holding a pointer to the view.
    startLoad();
    refresh();
}

// The tracker is a child object and is deleted only by the base class, after this class's own
// members have gone. It is stopped here, while the rows and callbacks it leads to still exist.
MeetingChaptersView::~MeetingChaptersView() {
    loadStop_.request_stop();
    tracker_->stop();
}

void MeetingChaptersView::setInputs(const ArchiveEntry& entry, SharedList<TranscriptDocument> transcripts,
                                    bool playbackAvailable) {
    // The review hands its inputs on every change it sees; only other
    // transcripts replace those held.
    const bool sameTranscripts = std::equal(
        transcripts.begin(), transcripts.end(), transcripts_.begin(), transcripts_.end(),
        [](const TranscriptDocument& a, const TranscriptDocument& b) { return a.id == b.id; });
    if (!(entry_ == entry)) {
        entry_ = entry;
    }
    if (!sameTranscripts) {
        transcripts_ = std::move(transcripts);
    }
    // Runs after the new entry and transcripts are stored, since the load key is built from them,
    // and does nothing when the key is unchanged. It may also empty the snapshot, so `track`
    // follows it and sees the chapters as they now are.
    startLoad();
    playbackAvailable_ = playbackAvailable;
    track();
}

void MeetingChaptersView::setTheme(const Theme& theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    // `RowsShown` holds no colours, so without this reset `rebuildRows` would find nothing changed
    // and keep rows in the old tint. An open rename survives, since its field is filled again from
    // `draftTitle_`.
    rowsShown_.reset();
    refresh();
}

// --- Loading ----------------------------------------------------------------

void MeetingChaptersView::startLoad() {
    // The key is the meeting's id followed by the transcript ids in order, so another order counts
    // as a change as well. With the meeting's id in front it has an entry even when there are no
    // transcripts.
    std::vector<std::string> key{entry_.id()};
    for (const TranscriptDocument& transcript : transcripts_) {
        key.push_back(transcript.id);
    }
    if (loadKey_ == key) {
        return;
    }
    loadKey_ = std::move(key);
    // A stop source cannot be used again once stop was requested, so the new load gets a fresh
    // one, and the old token cancels only the old load. The generation covers a load that finishes
    // all the same: if load 1 lands after load 2 began, its 1 no longer matches `loadGeneration_`
    // and it changes nothing, not even the loading state.
    loadStop_.request_stop();
    loadStop_ = std::stop_source();
    const std::uint64_t generation = ++loadGeneration_;
    // A new identity abandons an open rename.
    editingID_.reset();
    // With no transcripts there is nothing to ask the service for: the list is emptied at once and
    // the host is told so. `loadRuns_` does not count this case.
    if (transcripts_.empty()) {
        snapshot_ = {};
        loadProblem_.reset();
        // The superseded load, if any, will not get to end the indicator.
        loading_ = false;
        if (callbacks_.chaptersLoaded) {
            callbacks_.chaptersLoaded({});
        }
        refresh();
        return;
    }
    // The old snapshot stays in place during the load, so chapters already listed remain on screen
    // until the result lands.
    loading_ = true;
    ++loadRuns_;
    refresh();
    const std::stop_token stop = loadStop_.get_token();
    auto future = startedCall<MeetingChapterSnapshot>(
        [&] { return service_.chapters(entry_, transcripts_, stop); });
    continueOnGuiThread(this, std::move(future), [this, generation, stop](std::future<MeetingChapterSnapshot> ready) {
        // A superseded load leaves everything to the newer one.
        if (generation != loadGeneration_) {
            return;
        }
        loading_ = false;
        if (stop.stop_requested()) {
            refresh();
            return;
        }
        try {
            MeetingChapterSnapshot result = ready.get();
            loadProblem_.reset();
            snapshot_ = std::move(result);
            actionProblem_.reset();
            if (callbacks_.chaptersLoaded) {
                callbacks_.chaptersLoaded(snapshot_.chapters);
            }
        } catch (...) {
            // A cancelled load is no failure and leaves the earlier chapters alone. Any other
            // error clears them, so that the list does not show chapters from before the failed
            // load, and tells the host the same.
            if (!isCancellation(std::current_exception())) {
                snapshot_ = {};
                if (callbacks_.chaptersLoaded) {
                    callbacks_.chaptersLoaded({});
                }
                loadProblem_ = failureText(loadProblemPrefix);
            }
        }
        refresh();
        track();
    });
}

// --- Renaming and rebuilding -------------------------------------------------

bool MeetingChaptersView::canRename() const {
    // `loadProblem_` needs no check of its own: a failed load also empties the snapshot, which the
    // second condition catches.
    return !snapshot_.problem && !snapshot_.chapters.empty() && !saving_;
}

void MeetingChaptersView::beginRename(const MeetingChapter& chapter) {
    if (snapshot_.problem || snapshot_.chapters.empty()) {
        return;
    }
    actionProblem_.reset();
    // The draft and the id must be set before `refresh`, which builds the field and fills it from
    // the draft. Only after that does `titleField` find a field to focus.
    draftTitle_ = chapter.title();
    editingID_ = chapter.id;
    refresh();
    if (QLineEdit* field = titleField()) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

void MeetingChaptersView::cancelRename() {
    // The draft is kept: only a new rename fills the field again.
    editingID_.reset();
    refresh();
}

void MeetingChaptersView::setDraftTitle(std::string title) {
    draftTitle_ = std::move(title);
    // Text that already matches is not set again, because `setText` would move the cursor to the
    // end. The field reports back through `textEdited`, which fires only for the user's own
    // typing, so this does not loop.
    if (QLineEdit* field = titleField(); field && field->text().toStdString() != draftTitle_) {
        field->setText(QString::fromStdString(draftTitle_));
    }
}

void MeetingChaptersView::saveRename(const MeetingChapter& chapter) {
    if (saving_) {
        return;
    }
    // The title goes to the core as typed; it joins lines and trims.
    rename(chapter, draftTitle_);
}

void MeetingChaptersView::useSuggestedTitle(const MeetingChapter& chapter) {
    if (saving_) {
        return;
    }
    // An empty title removes the custom one.
    rename(chapter, std::string());
}

void MeetingChaptersView::rename(const MeetingChapter& chapter, const std::string& title) {
    // Set before the call so that `refresh` disables the editor and the rename buttons until the
    // answer comes. `saving_` is not part of `RowsShown`, so the rows stay the same widgets
    // throughout.
    saving_ = true;
    refresh();
    auto future = startedCall<std::vector<MeetingChapter>>(
        [&] { return service_.rename(chapter.id, title, entry_, transcripts_); });
    continueOnGuiThread(this, std::move(future), [this](std::future<std::vector<MeetingChapter>> ready) {
        try {
            std::vector<MeetingChapter> chapters = ready.get();
            applyChapters(std::move(chapters));
            // Reached only when `ready.get()` did not throw, so the editor closes on success
            // alone.
            editingID_.reset();
        } catch (...) {
            // The editor stays open with the draft.
            actionProblem_ = failureText(renameProblemPrefix);
        }
        saving_ = false;
        refresh();
        track();
        // Disabling the field during the save took the keyboard focus from it. If the rename
        // failed, the field is still there and gets the focus back; after a success `titleField`
        // returns null.
        if (QLineEdit* field = titleField()) {
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

void MeetingChaptersView::rebuild() {
    if (saving_) {
        return;
    }
    saving_ = true;
    refresh();
    auto future = startedCall<std::vector<MeetingChapter>>([&] { return service_.rebuild(entry_, transcripts_); });
    continueOnGuiThread(this, std::move(future), [this](std::future<std::vector<MeetingChapter>> ready) {
        try {
            std::vector<MeetingChapter> chapters = ready.get();
            applyChapters(std::move(chapters));
            // `applyChapters` has already cleared the snapshot's own problem. With this one gone
            // too, `refresh` hides the problem text and the rebuild button; after a failure both
            // remain, so the user can try again.
            loadProblem_.reset();
        } catch (...) {
            actionProblem_ = failureText(rebuildProblemPrefix);
        }
        saving_ = false;
        refresh();
        track();
    });
}

// Takes the service's answer as the complete list, not just the changed chapter. The snapshot is
// stored before the host is called, so a host that reads the view from its callback finds the new
// chapters.
void MeetingChaptersView::applyChapters(std::vector<MeetingChapter> chapters) {
    snapshot_ = MeetingChapterSnapshot{std::move(chapters), std::nullopt};
    actionProblem_.reset();
    if (callbacks_.chaptersLoaded) {
        callbacks_.chaptersLoaded(snapshot_.chapters);
    }
}

// The order matters: the context menu handler in `makeRow` assigns its icons by position. Each
// action holds a copy of the chapter, so it stays valid if the snapshot is replaced while the menu
// is open.
std::vector<MenuEntry> MeetingChaptersView::rowMenu(const MeetingChapter& chapter) {
    const bool renames = canRename();
    std::vector<MenuEntry> entries;
    entries.push_back(MenuEntry::item("chapterPlay", "Play from Here", true, [this, chapter] {
        if (callbacks_.play) {
            callbacks_.play(chapter);
        }
    }));
    entries.push_back(
        MenuEntry::item("chapterRename", "Rename Chapter\u2026", renames, [this, chapter] { beginRename(chapter); }));
    if (chapter.isRenamed()) {
        entries.push_back(MenuEntry::item("chapterUseSuggested", "Use Suggested Title", renames,
                                          [this, chapter] { useSuggestedTitle(chapter); }));
    }
    return entries;
}

// --- Playback tracking ---------------------------------------------------------

void MeetingChaptersView::track() {
    // A hidden view does not track. Whatever changes meanwhile is picked up by `showEvent`, which
    // calls this again.
    if (!isVisible()) {
        return;
    }
    Tracking now{snapshot_.chapters, playbackAvailable_};
    if (tracked_ == now) {
        return;
    }
    // Copied before the chapters are moved out below; the copy is what later calls compare
    // against, so an unchanged list does not restart the tracker.
    tracked_ = now;
    tracker_->update(player_, std::move(now.chapters), now.available);
}

void MeetingChaptersView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    track();
}

void MeetingChaptersView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Forgetting what was tracked makes the next `track` differ from it. Otherwise showing the
    // view again with the same chapters would return early and leave the tracker stopped.
    tracked_.reset();
    tracker_->stop();
}

void MeetingChaptersView::showCurrent() {
    const std::optional<std::string>& current = tracker_->currentChapterID();
    for (auto& [id, row] : rows_) {
        // An empty optional equals no id, so when no chapter is current each row loses its
        // highlight. The row being renamed has no play button and gets the highlight alone.
        const bool isCurrent = current == id;
        row->widget->setHighlighted(isCurrent);
        if (row->play) {
            row->play->setAccessibleDescription(isCurrent ? currentChapterValue : QString());
            row->play->setProperty("accessibleValue", isCurrent ? QString(currentChapterValue) : QString());
        }
    }
    emit changed();
}

// --- Drawing ---------------------------------------------------------------------

void MeetingChaptersView::refresh() {
    const bool chaptersEmpty = snapshot_.chapters.empty();
    loadingRow_->setVisible(loading_ && chaptersEmpty);
    // A failed load takes precedence over a problem reported within the snapshot; one label and
    // one rebuild button serve both.
    const std::optional<std::string>& problem = loadProblem_ ? loadProblem_ : snapshot_.problem;
    problemLabel_->setText(QString::fromStdString(problem.value_or("")));
    problemLabel_->setVisible(problem.has_value());
    rebuild_->setVisible(problem.has_value());
    actionProblemLabel_->setText(QString::fromStdString(actionProblem_.value_or("")));
    actionProblemLabel_->setVisible(actionProblem_.has_value());
    empty_->setVisible(!loading_ && !loadProblem_ && chaptersEmpty);
    list_->setVisible(!chaptersEmpty);
    rebuildRows();
    // Must follow `rebuildRows`: freshly made widgets start out enabled, whatever the saving
    // state.
    applyEnabled();
    emit changed();
}

void MeetingChaptersView::rebuildRows() {
    // Only the chapters and the edited id decide whether rows are made again. Typing, saving and a
    // finished load with equal chapters keep the widgets, and with them the focus and cursor of an
    // open title field.
    RowsShown shown{snapshot_.chapters, editingID_};
    if (rowsShown_ == shown) {
        return;
    }
    rowsShown_ = shown;
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A row may be discarded from inside its own signal or key handler, so its deletion
            // waits for the event loop. Hidden now, it does not show beside its replacement until
            // then. `takeAt` hands over only the layout item, and deleting that does not delete
            // the widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    for (const MeetingChapter& chapter : snapshot_.chapters) {
        auto row = std::make_unique<Row>();
        listLayout_->addWidget(makeRow(chapter, *row));
        rows_[chapter.id] = std::move(row);
    }
    showCurrent();
}

void MeetingChaptersView::applyEnabled() {
    const bool renames = canRename();
    rebuild_->setEnabled(!saving_);
    for (auto& [id, row] : rows_) {
        if (row->rename) {
            row->rename->setEnabled(renames);
        }
        // In rows not being edited these three are null and are skipped.
        for (QWidget* editing : {static_cast<QWidget*>(row->field), static_cast<QWidget*>(row->save),
                                 static_cast<QWidget*>(row->cancel)}) {
            if (editing) {
                editing->setEnabled(!saving_);
            }
        }
    }
}

// Builds one row in the form `editingID_` calls for and records its widgets in `row`. The handlers
// capture the chapter by value, because the snapshot it comes from can be replaced while the row
// still exists.
QWidget* MeetingChaptersView::makeRow(const MeetingChapter& chapter, Row& row) {
    const ThemedColor tint(ColorRole::accent);
    row.widget = new HighlightedRow(false, list_);
    row.widget->setObjectName("chapterRow");
    row.widget->setProperty("chapterID", QString::fromStdString(chapter.id));
    row.widget->setTint(Theme::toQColor(theme_.accent(), theme_.accentTintOpacity()));
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(8, 6, 8, 6);
    const QString timestamp = QString::fromStdString(chapter.timestamp());

    if (editingID_ == chapter.id) {
        line->setSpacing(10);
        line->addWidget(timeLabel(chapter, tint, row.widget), 0, Qt::AlignVCenter);
        auto* field = new ChapterTitleField([this] { cancelRename(); }, row.widget);
        field->setObjectName("chapterTitleField");
        field->setAccessibleName("Chapter title");
        // The placeholder shows the title an emptied field leads to, since saving an empty title
        // removes the custom one.
        field->setPlaceholderText(QString::fromStdString(chapter.generatedTitle));
        field->setText(QString::fromStdString(draftTitle_));
        // Keeps the draft in step with the field, so that a row made again during editing, after a
        // change of theme for instance, shows what was typed.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { draftTitle_ = text.toStdString(); });
        connect(field, &QLineEdit::returnPressed, this, [this, chapter] { saveRename(chapter); });
        line->addWidget(field, 1);
        auto* save = new QPushButton("Save", row.widget);
        save->setObjectName("chapterSave");
        connect(save, &QPushButton::clicked, this, [this, chapter] { saveRename(chapter); });
        line->addWidget(save);
        auto* cancel = new QPushButton("Cancel", row.widget);
        cancel->setObjectName("chapterCancel");
        connect(cancel, &QPushButton::clicked, this, &MeetingChaptersView::cancelRename);
        line->addWidget(cancel);
        row.field = field;
        row.save = save;
        row.cancel = cancel;
        return row.widget;
    }

    line->setSpacing(8);
    auto* play = new ChapterPlayButton(row.widget);
    play->setObjectName("chapterPlay");
    play->setToolTip("Play from " + timestamp);
    play->setAccessibleName(QString::fromStdString(chapter.title()) + ", starts at " + timestamp);
    connect(play, &QAbstractButton::clicked, this, [this, chapter] {
        if (callbacks_.play) {
            callbacks_.play(chapter);
        }
    });
    auto* label = new QHBoxLayout(play);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(10);
    label->addWidget(timeLabel(chapter, tint, play), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* title = panelText(QString::fromStdString(chapter.title()), play);
    title->setObjectName("chapterTitle");
    title->setFont(textFont(font(), TextStyle::body, QFont::Medium));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    if (!chapter.excerpt.empty()) {
        auto* excerpt = panelText(QString::fromStdString(chapter.excerpt), play, TextStyle::callout, true);
        excerpt->setObjectName("chapterExcerpt");
        excerpt->setAttribute(Qt::WA_TransparentForMouseEvents);
        // At most two lines.
        excerpt->setMaximumHeight(excerpt->fontMetrics().lineSpacing() * 2);
        excerpt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        texts->addWidget(excerpt);
    }
    label->addLayout(texts, 1);
    // A chapter that ends before it starts counts as zero length: a start of 120 and an end of 90
    // give 0, not -30, while an end of 300 gives 180.
    auto* length = new QLabel(QString::fromStdString(compactDurationText(std::max(0.0, chapter.end - chapter.start))),
                              play);
    length->setObjectName("chapterLength");
    length->setFont(textFont(font(), TextStyle::caption));
    length->setForegroundRole(QPalette::PlaceholderText);
    length->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(length, 0, Qt::AlignTop);
    line->addWidget(play, 1, Qt::AlignTop);
    row.play = play;

    auto* rename = panelIconButton("pencil", "Rename Chapter", "Rename chapter", row.widget);
    rename->setObjectName("chapterRename");
    connect(rename, &QToolButton::clicked, this, [this, chapter] { beginRename(chapter); });
    line->addWidget(rename, 0, Qt::AlignTop);
    row.rename = rename;

    row.widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // With this policy Qt leaves the context menu to the parent, so a right click on the play
    // button, which covers most of the row, opens the row's menu. The editing form returned
    // earlier and has no such menu.
    play->setContextMenuPolicy(Qt::NoContextMenu);
    connect(row.widget, &QWidget::customContextMenuRequested, this, [this, chapter, widget = row.widget](const QPoint& at) {
        QMenu menu(widget);
        syncMenu(menu, rowMenu(chapter));
        // One copy of the list: iterators of two temporaries never meet.
        const QList<QAction*> actions = menu.actions();
        const char* symbols[] = {"play", "pencil", "arrow.uturn.backward"};
        // A chapter without a custom title has only two entries, so the loop ends at the second
        // and the third symbol goes unused.
        for (qsizetype i = 0; i < actions.size() && i < 3; ++i) {
            actions[i]->setIcon(SymbolIcon::icon(symbols[i]));
        }
        menu.exec(widget->mapToGlobal(at));
    });
    return row.widget;
}

// --- Pieces ------------------------------------------------------------------------

QWidget* MeetingChaptersView::row(const std::string& chapterID) const {
    const auto found = rows_.find(chapterID);
    return found == rows_.end() ? nullptr : found->second->widget;
}

// Null for an unknown id, and also for the row whose title is being edited, which has no play
// button.
QWidget* MeetingChaptersView::playButton(const std::string& chapterID) const {
    const auto found = rows_.find(chapterID);
    return found == rows_.end() ? nullptr : found->second->play;
}

QToolButton* MeetingChaptersView::renameButton(const std::string& chapterID) const {
    const auto found = rows_.find(chapterID);
    return found == rows_.end() ? nullptr : found->second->rename;
}

// Null when no rename is open or the edited chapter is not in the list. It looks in the rows as
// last built, so after `editingID_` changes it finds the new field only once `refresh` has run.
QLineEdit* MeetingChaptersView::titleField() const {
    if (!editingID_) {
        return nullptr;
    }
    const auto found = rows_.find(*editingID_);
    return found == rows_.end() ? nullptr : found->second->field;
}

} // namespace mirvak
