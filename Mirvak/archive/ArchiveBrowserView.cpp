/*
 * Builds the archive browser's widgets once and then keeps them in step with the recorder store,
 * the workspace and the search mode. The change signals of those three queue a single refresh(),
 * which derives lists_ through ArchiveBrowserRules::lists() and passes it to the content area, the
 * transcript matches and the saved-note panel. Clicks go the other way and write to the store, the
 * workspace or the mode binding. The content area shows one of three widgets at a time: semantic
 * results, the presentation of the chosen mode, or an empty page. The update methods and
 * presentationContext() read lists_, so it has to be filled before they run.
 */
#include "Mirvak/archive/ArchiveBrowserView.h"

#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/ItemViewAccessible.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/archive/ArchiveFiltersPopover.h"
#include "Mirvak/archive/ArchiveOrganizationSheets.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/catalog/CollectionMembershipView.h"
#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/search-views/SavedNoteSearchResultsView.h"
#include "Mirvak/search-views/SemanticIndexStatusView.h"
#include "Mirvak/search-views/SemanticSearchModePicker.h"
#include "Mirvak/search-views/SemanticSearchResultsView.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/WallpaperBackground.h"
#include "Mirvak/archive/TranscriptMatchDelegate.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/platform/Text.h"

#include <QBoxLayout>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <unordered_map>

namespace mirvak {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The text takes a palette role instead of a fixed colour, so it follows a change of theme.
QLabel* secondaryLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: palette(mid);");
    return line;
}

// Qt flips a checkable button before it sends clicked(bool), so the handlers connected to these
// toggles receive the new state.
QToolButton* toggle(const char* name, const char* title, const char* symbol, const char* help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(title);
    button->setIcon(SymbolIcon::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    CheckableButtonAccessible::install(button);
    button->setToolTip(help);
    button->setAutoRaise(false);
    return button;
}

// A chosen segment or toggle lies on the accent, its title and symbol in
// the accent's text colour: the style's pressed shading alone differs from
// the unchosen ones by a shade that cannot be told on a dark window. Every
// state is drawn from the same sheet, so that choosing moves nothing.
const QString chosenLook = QStringLiteral(
    "QToolButton { background: palette(button); color: palette(button-text); border: 1px solid palette(mid); "
    "border-radius: 5px; padding: 3px 8px; }"
    "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); "
    "border-color: palette(highlight); }");

// Gives a button the look for its state. refresh() comes through here each time, so the style
// sheet and the focus ring are installed on the first call alone, told by the sheet still being
// empty; the symbol is set up anew because it depends on `chosen`.
void showChosen(QToolButton* button, bool chosen, std::string_view symbol) {
    if (button->styleSheet().isEmpty()) {
        setThemedStyleSheet(button, chosenLook);
        // The sheet draws the button without the style's focus; chosen, it
        // lies on the highlight.
        FocusRing::install(button, 5, nullptr, FocusRing::whileChecked());
    }
    // The symbol takes the colour of the title beside it in either state: the
    // icon theme's own shades differ from symbol to symbol and may be too
    // faint on the dark button.
    followTheme(button, ThemedAspect::symbol, [button, chosen, symbol = std::string(symbol)](const Theme&) {
        // The same two roles as in the sheet above: change one and the symbol no longer matches
        // its title.
        const QColor text = surroundingPalette(button).color(QPalette::Active, chosen ? QPalette::HighlightedText
                                                                                      : QPalette::ButtonText);
        // Drawn twice over itself: a hairline symbol (the star) keeps only
        // half its colour at 16 pixels and would stay too faint to tell.
        QPixmap pixmap = SymbolIcon::tinted(symbol, 16, button->devicePixelRatioF(), text);
        if (!pixmap.isNull()) {
            // A pixmap cannot be painted onto itself, hence the copy. A pixel of half opacity
            // comes out at 0.5 + 0.5 × 0.5 = 0.75, while a fully opaque or fully clear one stays
            // as it is. A null pixmap is skipped, since a painter cannot begin on it.
            const QPixmap once = pixmap;
            QPainter painter(&pixmap);
            painter.drawPixmap(0, 0, once);
        }
        button->setIcon(QIcon(pixmap));
    });
}

} // namespace

// The order of the steps counts: the workspace comes before the sheets that refer to it, and the
// widgets are built before the first refresh(), which writes to nearly all of them.
ArchiveBrowserView::ArchiveBrowserView(RecorderStore& store, ArchiveWorkspaceRegistry& workspaces, ModeBinding mode,
                                       ArchivePresentations presentations, QWidget* parent)
    : QWidget(parent), store_(store), mode_(std::move(mode)), presentations_(std::move(presentations)) {
    setObjectName("archiveBrowser");
    // The user's wallpaper shows behind the browser; without one it stands
    // on the window's own background.
    setBackgroundRole(QPalette::Window);
    WallpaperBackground::apply(this);
    // The model is a child of the browser and goes with it; the repository it works on comes from
    // the registry, looked up by the archive's root.
    workspace_ = new ArchiveWorkspaceModel(workspaces.repository(store_.archive().root()), this);
    collections_ = std::make_unique<RecorderCollectionsStore>(store_);
    sheets_ = new ArchiveOrganizationSheets(store_, *workspace_, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    buildFilterRows(column);
    buildProblems(column);
    column->addWidget(divider(this));
    // The host stays for the browser's whole life, while updateContent() shows, hides and replaces
    // what lies in it.
    contentHost_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(contentHost_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    emptyState_ = new ArchiveEmptyStateView(contentHost_);
    emptyState_->hide();
    contentLayout_->addWidget(emptyState_);
    // The one part of the column with a stretch factor, so it takes the height the others leave.
    column->addWidget(contentHost_, 1);
    buildMatches(column);
    buildSavedNoteMatches(column);

    // Connected before load(), so that no change it reports is missed. The refresh() before it
    // shows the store's rows at once, without waiting for the workspace.
    connect(&store_, &RecorderStore::changed, this, &ArchiveBrowserView::scheduleRefresh);
    connect(workspace_, &ArchiveWorkspaceModel::changed, this, &ArchiveBrowserView::scheduleRefresh);
    connect(&store_.semanticSearch(), &SemanticSearchModel::modeChanged, this, &ArchiveBrowserView::scheduleRefresh);
    refresh();
    workspace_->load();
}

ArchiveBrowserView::~ArchiveBrowserView() {
    // An open sheet goes with the browser without telling it.
    if (membership_) {
        // The sheet is a child, deleted by the QWidget destructor when this class's members are
        // already gone. Its destroyed handler would then write to membership_ and emit a signal
        // from a browser half taken down.
        membership_->disconnect(this);
    }
}

// Puts the title block and the controls in two widgets of their own, so that
// updateHeaderDirection() can set them side by side or one above the other without touching what
// is in them.
void ArchiveBrowserView::buildHeader(QVBoxLayout* column) {
    header_ = new QWidget(this);
    header_->setObjectName("archiveBrowserHeader");
    headerLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, header_);
    // updateHeaderDirection() reckons with these numbers: 40 for the left and right margins and 20
    // for the spacing. They have to change together.
    headerLayout_->setContentsMargins(20, 20, 20, 20);
    headerLayout_->setSpacing(20);

    titleBlock_ = new QWidget(header_);
    auto* titles = new QVBoxLayout(titleBlock_);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    title_ = new QLabel(titleBlock_);
    title_->setObjectName("archiveBrowserTitle");
    title_->setFont(textFont(title_->font(), TextStyle::title2, QFont::DemiBold));
    title_->setAccessibleDescription("heading");
    count_ = secondaryLabel(titleBlock_);
    count_->setObjectName("archiveBrowserCount");
    titles->addWidget(title_);
    titles->addWidget(count_);
    headerLayout_->addWidget(titleBlock_);
    headerLayout_->addStretch(1);

    controls_ = new QWidget(header_);
    auto* controls = new QHBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    addMeetings_ = new QPushButton(SymbolIcon::icon("plus"), "Add Meetings…", controls_);
    addMeetings_->setObjectName("addMeetings");
    connect(addMeetings_, &QPushButton::clicked, this, &ArchiveBrowserView::showMembership);
    controls->addWidget(addMeetings_);
    auto* picker = new QWidget(controls_);
    picker->setObjectName("archiveViewPicker");
    picker->setAccessibleName("Archive view");
    picker->setToolTip("Choose calendar, timeline, grid, or table");
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    modes_ = new QButtonGroup(this);
    modes_->setExclusive(true);
    for (ArchiveViewMode mode : allArchiveViewModes) {
        auto* segment = new QToolButton(picker);
        segment->setText(qt(archiveViewModeTitle(mode)));
        segment->setIcon(SymbolIcon::icon(archiveViewModeSymbol(mode)));
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setCheckable(true);
        CheckableButtonAccessible::install(segment);
        segment->setToolTip("Choose calendar, timeline, grid, or table");
        // The button's id is the mode's enum value; modeButton() and the click handler below cast
        // it back.
        modes_->addButton(segment, static_cast<int>(mode));
        segments->addWidget(segment);
    }
    // idClicked comes from the user's clicks and not from setChecked(), so refresh() can check a
    // segment without calling chooseMode() again.
    connect(modes_, &QButtonGroup::idClicked, this,
            [this](int id) { chooseMode(static_cast<ArchiveViewMode>(id)); });
    controls->addWidget(picker);
    headerLayout_->addWidget(controls_);
    column->addWidget(header_);
}

// Lays out two rows: search mode and filters above, the organisation toggles with the tag chip and
// the saved searches below. The texts and states set here are only the first ones; refresh()
// replaces them.
void ArchiveBrowserView::buildFilterRows(QVBoxLayout* column) {
    auto* searchRow = new QWidget(this);
    auto* search = new QHBoxLayout(searchRow);
    search->setContentsMargins(20, 0, 20, 16);
    search->setSpacing(12);
    searchMode_ = new SemanticSearchModePicker(store_.semanticSearch(), searchRow);
    search->addWidget(searchMode_);
    filters_ = new QPushButton(SymbolIcon::icon("line.3.horizontal.decrease.circle"), "Filters", searchRow);
    filters_->setObjectName("filtersButton");
    connect(filters_, &QPushButton::clicked, this, &ArchiveBrowserView::showFiltersPopover);
    search->addWidget(filters_);
    search->addStretch(1);
    column->addWidget(searchRow);

    auto* organisationRow = new QWidget(this);
    auto* organisation = new QHBoxLayout(organisationRow);
    organisation->setContentsMargins(20, 0, 20, 12);
    organisation->setSpacing(10);
    favorites_ = toggle("favoritesToggle", "Favorites", "star", "Show favorite meetings", organisationRow);
    // Changes one field in a copy of the filter and sets the whole, so the other settings survive.
    // `clicked` is used because it is not sent when refresh() calls setChecked(), which would
    // otherwise write the filter back.
    connect(favorites_, &QToolButton::clicked, this, [this](bool on) {
        ArchiveWorkspaceFilter filter = workspace_->filter();
        filter.favoritesOnly = on;
        workspace_->setFilter(filter);
    });
    reviewLater_ = toggle("reviewLaterToggle", "Review Later", "bookmark", "Show meetings saved for later review",
                          organisationRow);
    connect(reviewLater_, &QToolButton::clicked, this, [this](bool on) {
        ArchiveWorkspaceFilter filter = workspace_->filter();
        filter.reviewLaterOnly = on;
        workspace_->setFilter(filter);
    });
    tagChip_ = new QToolButton(organisationRow);
    tagChip_->setObjectName("tagChip");
    tagChip_->setToolTip("Clear tag filter");
    tagChip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tagChip_->setIcon(SymbolIcon::icon("tag.fill"));
    // The chip is shown while a tag is set, so a click has one meaning: drop the tag and keep the
    // rest of the filter.
    connect(tagChip_, &QToolButton::clicked, this, [this] {
        ArchiveWorkspaceFilter filter = workspace_->filter();
        filter.tag.reset();
        workspace_->setFilter(filter);
    });
    saving_ = new QProgressBar(organisationRow);
    // An empty range makes Qt show a busy bar without a percentage, as no progress is known.
    saving_->setRange(0, 0);
    saving_->setTextVisible(false);
    saving_->setMaximumSize(60, 8);
    saving_->setAccessibleName("Saving archive organization");
    savedSearches_ = new QPushButton(SymbolIcon::icon("text.magnifyingglass"), "Saved Searches", organisationRow);
    savedSearches_->setObjectName("savedSearchesButton");
    connect(savedSearches_, &QPushButton::clicked, this, &ArchiveBrowserView::showSavedSearches);
    organisation->addWidget(favorites_);
    organisation->addWidget(reviewLater_);
    organisation->addWidget(tagChip_);
    organisation->addStretch(1);
    organisation->addWidget(saving_);
    organisation->addWidget(savedSearches_);
    column->addWidget(organisationRow);
}

// Stacks the notes that may stand above the content. Each is a widget of its own because refresh()
// decides on each separately, and several can show at once.
void ArchiveBrowserView::buildProblems(QVBoxLayout* column) {
    truncation_ = secondaryLabel(this);
    truncation_->setObjectName("truncationNote");
    truncation_->setText(qt(ArchiveBrowserRules::truncationNote));
    truncation_->setWordWrap(true);
    truncation_->setFont(textFont(truncation_->font(), TextStyle::footnote));
    truncation_->setContentsMargins(20, 0, 20, 10);
    column->addWidget(truncation_);

    problemRow_ = new QWidget(this);
    problemRow_->setObjectName("workspaceProblemRow");
    auto* row = new QHBoxLayout(problemRow_);
    row->setContentsMargins(20, 0, 20, 12);
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", problemRow_);
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    problem_->setTextFont(textFont(problem_->font(), TextStyle::footnote));
    retry_ = new QPushButton("Retry", problemRow_);
    retry_->setObjectName("workspaceRetry");
    // Loads the workspace again, the same call the constructor ends with.
    connect(retry_, &QPushButton::clicked, this, [this] { workspace_->load(); });
    row->addWidget(problem_, 1);
    row->addWidget(retry_, 0, Qt::AlignVCenter);
    column->addWidget(problemRow_);

    indexStatus_ = new SemanticIndexStatusView(store_.semanticSearch(), this);
    // Hidden until refresh() finds the search mode set to meaning.
    indexStatus_->hide();
    column->addWidget(indexStatus_);

    catalogProblem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    catalogProblem_->setObjectName("catalogProblem");
    catalogProblem_->setWrapping(true);
    catalogProblem_->setTextFont(textFont(catalogProblem_->font(), TextStyle::footnote));
    catalogProblem_->setContentsMargins(20, 0, 20, 12);
    column->addWidget(catalogProblem_);
}

// Builds the transcript matches below the content, a heading over a list. Both are filled by
// updateMatches(), which also hides the whole section, divider included, when there is nothing to
// show.
void ArchiveBrowserView::buildMatches(QVBoxLayout* column) {
    matches_ = new QWidget(this);
    matches_->setObjectName("transcriptMatches");
    auto* section = new QVBoxLayout(matches_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(0);
    section->addWidget(divider(matches_));
    auto* inner = new QWidget(matches_);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(8);
    matchesHeading_ = new QLabel(inner);
    matchesHeading_->setFont(textFont(matchesHeading_->font(), TextStyle::headline));
    matchList_ = new QListWidget(inner);
    matchList_->setObjectName("transcriptMatchList");
    matchList_->setAccessibleName("Transcript matches");
    // Read row by row, the current one focused only while the list has the
    // focus (the rows are made anew whenever the matches change).
    ItemViewAccessible::install(matchList_);
    // Longer lists scroll inside this height and do not push the content away.
    matchList_->setMaximumHeight(180);
    matchList_->setFrameShape(QFrame::NoFrame);
    matchList_->setSpacing(3);
    matchList_->setResizeMode(QListView::Adjust);
    matchList_->setMouseTracking(true);
    matchList_->setStyleSheet("QListWidget { background: transparent; }");
    matchRows_ = new TranscriptMatchDelegate(matchList_);
    matchList_->setItemDelegate(matchRows_);
    // Finds the hit by the item's row, so the list's items and shownMatches_ have to stay in the
    // same order; updateMatches() fills both together. The range check covers an item that is no
    // longer in the list, for which row() gives -1.
    const auto open = [this](QListWidgetItem* item) {
        const int row = matchList_->row(item);
        if (row >= 0 && row < static_cast<int>(shownMatches_.size())) {
            store_.openSearchHit(shownMatches_[static_cast<std::size_t>(row)]);
        }
    };
    // A row opens with one click, and from the keyboard with Return or
    // Enter (and whatever else the platform activates with); where the
    // platform activates on a click already, the click is not counted twice.
    connect(matchList_, &QListWidget::itemActivated, this, open);
    connect(matchList_, &QListWidget::itemClicked, this, [this, open](QListWidgetItem* item) {
        if (!matchList_->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, matchList_)) {
            open(item);
        }
    });
    rows->addWidget(matchesHeading_);
    rows->addWidget(matchList_);
    section->addWidget(inner);
    column->addWidget(matches_);
}

// The divider and the results share one parent, so that a single setVisible() in
// updateSavedNoteMatches() takes both.
void ArchiveBrowserView::buildSavedNoteMatches(QVBoxLayout* column) {
    savedNotes_ = new QWidget(this);
    savedNotes_->setObjectName("savedNoteMatchesSection");
    auto* section = new QVBoxLayout(savedNotes_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(0);
    section->addWidget(divider(savedNotes_));
    savedNoteResults_ = new SavedNoteSearchResultsView(
        [this](const SavedNoteSearchHit& hit) { store_.openSavedNote(hit); }, savedNotes_);
    section->addWidget(savedNoteResults_);
    column->addWidget(savedNotes_);
}

// Reads the checked states, so it has to run after they are set.
void ArchiveBrowserView::showChosenLooks() {
    for (ArchiveViewMode mode : allArchiveViewModes) {
        // The cast holds because buildHeader() puts nothing but tool buttons into the group. A
        // mode without a button there would give a null pointer here.
        auto* segment = static_cast<QToolButton*>(modeButton(mode));
        showChosen(segment, segment->isChecked(), archiveViewModeSymbol(mode));
    }
    showChosen(favorites_, favorites_->isChecked(), "star");
    showChosen(reviewLater_, reviewLater_->isChecked(), "bookmark");
}

void ArchiveBrowserView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The chosen looks copy colours of the palette around them.
    // (Not yet while the constructor sets the background role.)
    if (event->type() == QEvent::PaletteChange && !showingChosen_ && modes_ && favorites_ && reviewLater_) {
        // Restyling the buttons can itself bring about palette changes; the flag stops such a
        // change from starting the work over inside itself.
        showingChosen_ = true;
        showChosenLooks();
        showingChosen_ = false;
    }
}

QAbstractButton* ArchiveBrowserView::modeButton(ArchiveViewMode mode) const {
    return modes_->button(static_cast<int>(mode));
}

QWidget* ArchiveBrowserView::catalogCaption() const { return catalogProblem_; }

// Folds a burst of changes into one refresh. Clearing the search and filters, for example, makes
// four settings in a row, and however many signals they send, the browser is rebuilt once, when
// control is back in the event loop. With `this` as the context, Qt drops the queued call if the
// browser is destroyed first.
void ArchiveBrowserView::scheduleRefresh() {
    if (refreshScheduled_) {
        return;
    }
    refreshScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refresh(), so that a change reported during it queues another one and
            // is not swallowed.
            refreshScheduled_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

// Brings the widgets in line with the store and the workspace. It can be called at any time after
// construction and as often as wanted; the costlier parts, the presentation and the match list,
// compare with what they last showed and skip the work when nothing differs.
void ArchiveBrowserView::refresh() {
    // Asked with the text as well: the chosen mode alone does not decide whether this search runs
    // by meaning.
    const bool meaning = store_.semanticSearch().usesMeaningSearch(store_.search());
    // titles_ lives as long as the browser, so the title search can be carried from one update to
    // the next.
    lists_ = ArchiveBrowserRules::lists(store_, workspace_->document(), workspace_->filter(), meaning, &titles_);
    const ArchiveSection& section = store_.archiveSection();
    const bool inCollection = section.kind == ArchiveSection::Kind::collection;

    title_->setText(QString::fromStdString(store_.archiveSectionTitle()));
    title_->setAccessibleName(title_->text());
    count_->setText(QString::fromStdString(
        ArchiveBrowserRules::countLine(static_cast<std::int64_t>(lists_.visibleEntries.size()))));
    addMeetings_->setVisible(inCollection);
    // Without a getter the timeline is shown. updateContent() falls back the same way, and the two
    // must agree, or the checked segment would differ from the presentation.
    const ArchiveViewMode mode = mode_.get ? mode_.get() : ArchiveViewMode::timeline;
    // The group is exclusive, so this also unchecks the former segment.
    modeButton(mode)->setChecked(true);
    // Qt makes an exclusive group one Tab stop (the arrows move within it)
    // at the segment that last took the focus, which need not be the one
    // chosen since: the stop is the chosen mode, so that it names it.
    for (ArchiveViewMode each : allArchiveViewModes) {
        QAbstractButton* segment = modeButton(each);
        const Qt::FocusPolicy policy = segment->focusPolicy();
        // Only the Tab bit changes; whether a segment takes the focus on a click stays as it was.
        segment->setFocusPolicy(each == mode ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                             : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
    showChosenLooks();

    const ArchiveWorkspaceFilter& filter = workspace_->filter();
    filters_->setText(QString::fromStdString(ArchiveBrowserRules::filtersLabel(ArchiveBrowserRules::activeFilterCount(
        store_.archiveProvider().has_value(), store_.archiveDatesEnabled(), filter))));
    favorites_->setChecked(filter.favoritesOnly);
    reviewLater_->setChecked(filter.reviewLaterOnly);
    // Called again because the two toggles have only now got their state; the call above drew them
    // by the former one.
    showChosenLooks();
    tagChip_->setVisible(filter.tag.has_value());
    // In a button's text an ampersand marks a shortcut, so a tag such as "R&D" goes through
    // literalMnemonicText(). The cross is added after it and tells that a click removes the tag.
    tagChip_->setText(filter.tag ? literalMnemonicText(*filter.tag) + QStringLiteral("  ✕") : QString());
    saving_->setVisible(workspace_->isSaving());

    truncation_->setVisible(ArchiveBrowserRules::showsTruncationNote(meaning, filter, store_.search()));
    problemRow_->setVisible(workspace_->problem().has_value());
    problem_->setText(QString::fromStdString(workspace_->problem().value_or("")));
    retry_->setEnabled(!workspace_->isSaving());
    catalogProblem_->setVisible(store_.catalogProblem().has_value());
    catalogProblem_->setText(QString::fromStdString(store_.catalogProblem().value_or("")));
    // Every meeting of the archive, not only the section's: the index
    // covers the library.
    indexStatus_->setArchive(store_.sharedEntries(), store_.archiveRevision());
    // Goes by the mode alone, unlike `meaning` above, so the state of the index can be seen before
    // any text is typed.
    indexStatus_->setVisible(store_.semanticSearch().mode() == ArchiveSearchMode::meaning);

    updateContent();
    updateMatches();
    updateSavedNoteMatches();
    // Comes after the title's text and the visibility of Add Meetings are set, as both change the
    // widths it measures.
    updateHeaderDirection();
}

// Gathers what a presentation needs to draw its rows and to report back. The callbacks and
// pointers refer to this browser and its members, so a presentation must not outlive it; being a
// child of contentHost_, it is deleted with it.
ArchivePresentationContext ArchiveBrowserView::presentationContext() const {
    ArchivePresentationContext context;
    context.entries = lists_.visibleEntries;
    context.revision = store_.archiveRevision();
    // The method itself changes nothing, but the callbacks it hands out later open meetings and
    // set the table's selection, which needs a browser that is not const.
    auto* self = const_cast<ArchiveBrowserView*>(this);
    context.openInSequence = [self](const ArchiveEntry& entry, const SharedArchiveEntries& list) {
        self->openEntryInSequence(entry, list);
    };
    context.open = [self](const ArchiveEntry& entry) { self->openEntry(entry); };
    context.bindings = &self->bindings_;
    context.workspace = workspace_;
    context.store = &self->store_;
    context.previews = self->presentations_.previews.get();
    return context;
}

// Chooses the page and shows one widget of the three. The others are hidden, not deleted, so
// coming back from a search finds the presentation as it was left, unless its rows or the mode
// have changed meanwhile.
void ArchiveBrowserView::updateContent() {
    const ArchiveViewMode mode = mode_.get ? mode_.get() : ArchiveViewMode::timeline;
    const auto& rows = store_.entries();
    // Asks about the section alone, over all entries and without search or filters. A collection
    // of five meetings, all filtered out, is thus not taken for an empty one.
    const bool sectionEmpty =
        std::none_of(rows.begin(), rows.end(), [this](const ArchiveEntry& entry) { return store_.inSection(entry); });
    content_ = ArchiveBrowserRules::content(lists_.meaningSearchActive, lists_.visibleEntries.empty(),
                                            store_.archiveSection(), sectionEmpty, mode, store_.entries().empty());
    using Content = ArchiveBrowserRules::Content;
    if (content_ == Content::meaningResults) {
        // Made at the first meaning search and then kept, so a browser in exact mode does not pay
        // for it.
        if (!meaningResults_) {
            meaningResults_ = new SemanticSearchResultsView(
                store_.semanticSearch(), [this](const SemanticSearchResult& result) { store_.openSemanticResult(result); },
                [this] { store_.semanticSearch().setMode(ArchiveSearchMode::exact); }, contentHost_);
            contentLayout_->addWidget(meaningResults_, 1);
        }
        // The results view keeps its scope by value.
        meaningResults_->setInputs(store_.search(), lists_.visibleEntries);
        meaningResults_->show();
        if (presentation_) {
            presentation_->hide();
        }
        emptyState_->hide();
        return;
    }
    if (meaningResults_) {
        meaningResults_->hide();
    }
    if (content_ == Content::presentation) {
        // The presentation is told only when its rows or their texts
        // changed: the same rows of the same listing are the same pointers.
        const bool sameRows = std::equal(
            presented_.begin(), presented_.end(), lists_.visibleEntries.begin(), lists_.visibleEntries.end(),
            [](const SharedArchiveEntry& shown, const SharedArchiveEntry& row) { return shown.get() == row.get(); });
        // Adds two counters so that one number tells of a change in either: 4 + 2 becomes 7
        // whichever goes up by one. This relies on both only growing, as a rise in one could
        // otherwise cancel a fall in the other.
        const std::int64_t revision = store_.archiveRevision() + store_.archiveTitleRevision();
        // A presentation belongs to one mode, so a change of mode deletes it and makes another.
        // The new one gets the current context at once and needs no update(). On the first pass
        // presentation_ is null, and deleting null does nothing.
        if (!presentation_ || presentationMode_ != mode) {
            delete presentation_;
            presentation_ = presentations_.make(mode, presentationContext(), contentHost_);
            presentationMode_ = mode;
            contentLayout_->addWidget(presentation_, 1);
            presented_ = lists_.visibleEntries;
            presentedRevision_ = revision;
        } else if (!sameRows || presentedRevision_ != revision) {
            // The same mode with other rows or texts: the widget is told and keeps its place, and
            // what was shown is noted for the next comparison.
            presentation_->update(presentationContext());
            presented_ = lists_.visibleEntries;
            presentedRevision_ = revision;
        }
        presentation_->show();
        emptyState_->hide();
        return;
    }
    if (presentation_) {
        presentation_->hide();
    }
    // Only the three empty pages get this far. The last two cases returned above and are named so
    // that the switch covers each value of the enum.
    switch (content_) {
    case Content::collectionEmpty:
        emptyState_->show("folder", "No meetings in this collection",
                          "Add meetings from your archive. A meeting can belong to several collections.",
                          "Add Meetings", "plus", false, [this] { showMembership(); });
        break;
    case Content::noResults:
        emptyState_->show("magnifyingglass", "No matching meetings",
                          "Try a different query or clear the active filters. Transcript and saved-note matches "
                          "appear below.",
                          "Clear Search and Filters", {}, false,
                          [this] { ArchiveBrowserRules::clearSearchAndFilters(store_, *workspace_); });
        break;
    case Content::noMeetings:
        emptyState_->show("video", "No meetings yet",
                          "Your recordings will appear here, ready to revisit by date, timeline, grid, or table.",
                          "New Recording", "plus", true, [this] { ArchiveBrowserRules::newRecording(store_); });
        break;
    case Content::presentation:
    case Content::meaningResults:
        break;
    }
}

// Fills the list of transcript hits, but rebuilds it only when the hits differ from shownMatches_.
// Rebuilding at each refresh would lose the current row and the scroll position.
void ArchiveBrowserView::updateMatches() {
    const bool shows = !lists_.meaningSearchActive && !lists_.transcriptMatches.empty();
    matches_->setVisible(shows);
    // The marked words follow the search text, also over the same hits.
    const QString query = QString::fromStdString(text::trimmed(store_.search()));
    // Done before the early return below: typing on can leave the same hits with other words to
    // mark, and then a repaint is enough.
    if (matchRows_->query() != query) {
        matchRows_->setQuery(query);
        matchList_->viewport()->update();
    }
    // While hidden, the list keeps its old rows, so showing the same hits again costs nothing.
    if (!shows || lists_.transcriptMatches == shownMatches_) {
        return;
    }
    shownMatches_ = lists_.transcriptMatches;
    matchesHeading_->setText(QString("Transcript matches (%1)").arg(shownMatches_.size()));
    matchList_->clear();
    // The captions name each track as the rest of the application does (its
    // source's name), not by its id.
    std::unordered_map<std::string, const std::vector<Source>*> sources;
    // Takes down the meetings that have hits first, so that one pass over the entries finds all
    // their sources instead of one search per hit. A second hit of the same meeting leaves the key
    // as it is. The pointers lead into the store's entries and are used in this call alone.
    for (const TranscriptSearchHit& hit : shownMatches_) {
        sources.emplace(hit.meetingID, nullptr);
    }
    for (const ArchiveEntry& entry : store_.entries()) {
        if (const auto wanted = sources.find(entry.id()); wanted != sources.end()) {
            wanted->second = &entry.meeting.sources;
        }
    }
    for (const TranscriptSearchHit& hit : shownMatches_) {
        // The id stands in when no name can be had: the meeting is not among the entries, the
        // source is not listed, or its name is blank.
        std::string track = hit.sourceID;
        if (const std::vector<Source>* listed = sources[hit.meetingID]) {
            for (const Source& source : *listed) {
                if (source.id == hit.sourceID && !text::trimmed(source.name).empty()) {
                    track = source.name;
                }
            }
        }
        const QString caption = QString::fromStdString(playbackTimestamp(hit.start, false) + " · " + track);
        // Given the list as its parent, the item appends itself to it. Items therefore follow the
        // order of shownMatches_, which opening a row relies on.
        auto* item = new QListWidgetItem(QString::fromStdString(hit.title), matchList_);
        item->setData(TranscriptMatchDelegate::titleRole, QString::fromStdString(hit.title));
        item->setData(TranscriptMatchDelegate::textRole, QString::fromStdString(hit.text));
        item->setData(TranscriptMatchDelegate::captionRole, caption);
        // A screen reader hears the matched words too, not only where they are.
        item->setData(Qt::AccessibleTextRole,
                      QString::fromStdString(hit.title) + ", " + caption + ": " + QString::fromStdString(hit.text));
    }
}

void ArchiveBrowserView::updateSavedNoteMatches() {
    // Shown for any text to search, also without hits: the panel has its
    // own busy and empty states.
    const bool shows = !lists_.meaningSearchActive && !text::trimmed(store_.search()).empty();
    savedNotes_->setVisible(shows);
    // A hidden panel is not fed; it gets the current results when it next shows.
    if (shows) {
        savedNoteResults_->setResults(lists_.savedNoteMatches, store_.isSearchingSavedNotes());
    }
}

// Sets the title block beside the controls if both fit, otherwise above them. Blocks of 300 and
// 500 need 300 + 500 + 20 + 40 = 860: at a width of 860 they stand side by side, at 859 they are
// stacked. The size hints are those of the two blocks and not of the header, so the outcome does
// not depend on the present direction and cannot flip back and forth.
void ArchiveBrowserView::updateHeaderDirection() {
    const int wide = titleBlock_->sizeHint().width() + controls_->sizeHint().width() + 20 + 40;
    const auto direction = width() >= wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // This runs at each resize and each refresh, so the layout is touched only when the direction
    // turns.
    if (headerLayout_->direction() != direction) {
        headerLayout_->setDirection(direction);
        headerLayout_->setSpacing(direction == QBoxLayout::LeftToRight ? 20 : 12);
        // Stacked, the controls would be stretched over the full width; the left alignment keeps
        // them at their own size. Side by side it is taken off again.
        headerLayout_->setAlignment(controls_, direction == QBoxLayout::LeftToRight ? Qt::Alignment()
                                                                                    : Qt::AlignLeft);
    }
}

void ArchiveBrowserView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateHeaderDirection();
}

// The binding is set before the signal goes out, so that whoever receives it reads the new mode.
// refresh() is called directly because none of the signals connected in the constructor tells of a
// new mode. Without a setter it also puts the check mark back on the mode the getter still gives.
void ArchiveBrowserView::chooseMode(ArchiveViewMode mode) {
    if (mode_.set) {
        mode_.set(mode);
    }
    emit viewModeChosen(mode);
    refresh();
}

// Used when the presentation has a sequence of its own: the review receives exactly that list, in
// its order, as a copy that does not depend on the shared rows.
void ArchiveBrowserView::openEntryInSequence(const ArchiveEntry& entry, const SharedArchiveEntries& list) {
    bindings_.tableSelection = entry.id();
    store_.openReview(entry, copiedArchiveEntries(list));
}

// Used when no sequence is given: the store's visible entries are narrowed by the organisation
// filter, with the same test as in ArchiveBrowserRules::lists(), so that the review does not lead
// to meetings the filter hides.
void ArchiveBrowserView::openEntry(const ArchiveEntry& entry) {
    bindings_.tableSelection = entry.id();
    std::vector<ArchiveEntry> sequence = store_.visibleEntries();
    const ArchiveWorkspace& document = workspace_->document();
    const ArchiveWorkspaceFilter& filter = workspace_->filter();
    std::erase_if(sequence, [&](const ArchiveEntry& row) {
        return !filter.includes(document.metadata(row.id()), row.durationSeconds, row.hasSavedVideo,
                                row.hasSavedAudio);
    });
    store_.openReview(entry, sequence);
}

// Opens the sheet that adds meetings to the current collection. Only a collection section is let
// through, because its payload is passed on as the collection's id, and a second call while a
// sheet is open does nothing.
void ArchiveBrowserView::showMembership() {
    const ArchiveSection& section = store_.archiveSection();
    if (membership_ || section.kind != ArchiveSection::Kind::collection) {
        return;
    }
    auto* sheet = new CollectionMembershipView(*collections_, section.payload, this);
    sheet->setWindowModality(Qt::WindowModal);
    // Closing deletes the sheet, and the destroyed handler below resets membership_. Without this
    // attribute a closed sheet would still count as open, and showMembership() would refuse to
    // open another.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    membership_ = sheet;
    connect(sheet, &QObject::destroyed, this, [this] {
        // Cleared before the signal, so that a receiver asking organizationEditorPresented() no
        // longer counts this sheet.
        membership_ = nullptr;
        emit organizationEditorChanged();
    });
    // open() returns at once instead of waiting for the sheet to close, so the signal after it
    // reports an editor that is now showing.
    sheet->open();
    emit organizationEditorChanged();
}

// Each click makes a new popover, a child of the browser, placed by the Filters button.
void ArchiveBrowserView::showFiltersPopover() {
    (new ArchiveFiltersPopover(store_, *workspace_, this))->popUp(filters_);
}

void ArchiveBrowserView::showSavedSearches() { sheets_->showSavedSearches(savedSearches_); }

// Counts both the membership sheet held here and the editors that sheets_ looks after.
bool ArchiveBrowserView::organizationEditorPresented() const {
    return membership_ != nullptr || sheets_->isEditorPresented();
}

} // namespace mirvak
