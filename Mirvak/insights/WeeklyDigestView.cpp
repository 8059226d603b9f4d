/*
 * Shows the weekly digest page and keeps it in step with its model, the recorder store, the theme
 * and its own width. The frame and header are built once; changes from these four sources all lead
 * to refresh(), which starts a load if the load key changed, updates the header and then rebuilds
 * the content, rearranges it or leaves it alone. A digest's content is a widget tree with its own
 * theme and digest copy. The tree shown before is kept hidden, so going back to that week needs no
 * new build. Loads and exports each have a stop source that the view owns.
 */
#include "Mirvak/insights/WeeklyDigestView.h"

#include "Mirvak/ui/ThemeFollower.h"

#include "Mirvak/insights/DigestCard.h"
#include "Mirvak/insights/DigestProviderCard.h"
#include "Mirvak/insights/DigestSkeleton.h"
#include "Mirvak/insights/DigestTile.h"
#include "Mirvak/insights/DigestWeekdayChart.h"
#include "Mirvak/insights/WeeklyDigestRules.h"
#include "Mirvak/insights/WeeklyDigestSections.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/DashboardColors.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/OpacityFade.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/WallpaperBackground.h"
#include "MirvakCore/analytics/MeetingDigestMarkdownRenderer.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

using Rules = WeeklyDigestRules;

QPushButton* toolbarButton(const QString& title, const char* symbol, const QString& help, const QString& name,
                           QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    if (symbol) {
        button->setIcon(SymbolIcon::icon(symbol));
    }
    button->setToolTip(help);
    button->setAccessibleName(title);
    // A fixed size keeps the buttons at their size hints, the same hints arrangeHeader measures
    // the toolbar by.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Signed overflow is undefined in C++, so the sum is taken unsigned, where it wraps: the largest
// int64 plus 1 gives the smallest one.
std::int64_t wrappingSum(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

} // namespace

WeeklyDigestView::WeeklyDigestView(RecorderStore& store, ThemeSource theme, WeeklyDigestModel::Options options,
                                   QWidget* parent)
    : QWidget(parent), store_(store), themeSource_(std::move(theme)) {
    setObjectName("weeklyDigest");
    setWindowTitle("Weekly Digest");
    // File dialogs need a parent, and the view steps in when the caller names none. This has to
    // happen before the options are moved into the model.
    if (!options.dialogParent) {
        options.dialogParent = this;
    }
    model_ = new WeeklyDigestModel(std::move(options), this);
    // The theme is read before buildFrame, which colours the header and sets the palette from it.
    // The signals are connected only afterwards, because refresh uses widgets that buildFrame
    // creates.
    theme_ = themeSource_ ? themeSource_() : Theme{};
    buildFrame();
    connect(&store_, &RecorderStore::changed, this, [this] { refresh(); });
    connect(model_, &WeeklyDigestModel::changed, this, [this] { refresh(); });
    // The page sets the theme's whole palette on itself: it is built again
    // in the theme the window shows after each change of the colours.
    followTheme(this, ThemedAspect::look, [this](const Theme&) { refresh(); });
}

WeeklyDigestView::~WeeklyDigestView() {
    // The page goes: its load and export are given up.
    loadStop_.request_stop();
    exportStop_.request_stop();
}

bool WeeklyDigestView::noticePresent() const { return noticeFade_->isPresent(); }

double WeeklyDigestView::noticeOpacity() const { return noticeFade_->opacity(); }

WeeklyDigestModel::LoadKey WeeklyDigestView::currentKey() const {
    // Either revision moving on changes the sum: 4 and 2 give 6, and a step of either gives 7, so
    // startLoadIfNeeded sees a new key. A different week or library root changes the key as well.
    return {model_->period(), wrappingSum(store_.archiveRevision(), store_.momentsRevision()), store_.archive().root()};
}

void WeeklyDigestView::buildFrame() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(this);
    holder->setObjectName("weeklyDigestPage");
    WallpaperBackground::apply(holder);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = ScrollPane().named("weeklyDigestScroll").verticalBar(Qt::ScrollBarAlwaysOn).make(holder);
    holderLayout->addWidget(scroll_);
    outer->addWidget(holder);

    // The page has no parent until setWidget below gives it to the scroll area.
    auto* page = new QWidget();
    page->setObjectName("weeklyDigestContent");
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(24, 24, 24, 24);
    centring->setSpacing(0);
    column_ = new QWidget(page);
    column_->setMaximumWidth(1180);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(16);
    // The column is at most 1180 px wide, centred in what is left.
    centring->addStretch(1);
    // Against the two side stretches of 1, a stretch of 1000 gives the column nearly all the width
    // until it reaches its maximum; from there the rest is split evenly between the sides.
    centring->addWidget(column_, 1000);
    centring->addStretch(1);

    header_ = buildHeader(column_);
    columnLayout_->addWidget(header_);
    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", column_);
    problem_->setObjectName("digestProblem");
    problem_->setTextFont(textFont(font(), TextStyle::callout));
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    problem_->hide();
    columnLayout_->addWidget(problem_);
    // Digest pages and the skeleton come and go inside this holder, so the header and the problem
    // line above it are never rebuilt.
    contentHolder_ = new QWidget(column_);
    contentHolder_->setObjectName("digestContentHolder");
    contentLayout_ = new QVBoxLayout(contentHolder_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(16);
    columnLayout_->addWidget(contentHolder_);
    // The stretch takes up spare height, so short content stays at the top of the page.
    columnLayout_->addStretch(1);
    scroll_->setWidget(page);
    WallpaperBackground::applyToScrollArea(scroll_);
    setPalette(theme_.windowPalette());
}

QWidget* WeeklyDigestView::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName("digestHeader");
    titleBlock_ = new QWidget(header);
    auto* titles = new QVBoxLayout(titleBlock_);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    auto* title = new QLabel("Weekly digest", titleBlock_);
    title->setObjectName("digestTitle");
    title->setFont(textFont(font(), TextStyle::title2, QFont::DemiBold));
    titles->addWidget(title);
    auto* rangeRow = new QHBoxLayout();
    rangeRow->setSpacing(6);
    range_ = new QLabel(titleBlock_);
    range_->setObjectName("digestRange");
    range_->setTextFormat(Qt::PlainText);
    rangeRow->addWidget(range_);
    spinner_ = new LoadingSpinner(12, titleBlock_);
    spinner_->setObjectName("digestRefreshing");
    spinner_->hide();
    rangeRow->addWidget(spinner_);
    rangeRow->addStretch(1);
    titles->addLayout(rangeRow);

    toolbar_ = new QWidget(header);
    toolbar_->setObjectName("digestToolbar");
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(10);
    // The week navigation: one group of three buttons at its ideal size.
    auto* navigation = new QHBoxLayout();
    navigation->setSpacing(0);
    previous_ = toolbarButton("Previous Week", "chevron.left", "Previous week", "digestPreviousWeek", toolbar_);
    thisWeek_ = toolbarButton("This Week", nullptr, "Show the current week", "digestThisWeek", toolbar_);
    next_ = toolbarButton("Next Week", "chevron.right", "Next week", "digestNextWeek", toolbar_);
    // Reversing the direction of this one button puts its icon after the text, so the chevron
    // points away from the title on the outer side.
    next_->setLayoutDirection(Qt::RightToLeft);
    for (QPushButton* button : {previous_, thisWeek_, next_}) {
        navigation->addWidget(button);
    }
    tools->addLayout(navigation);
    copy_ = toolbarButton("Copy Markdown", "doc.on.doc", "Copy this week\u2019s digest as Markdown", "digestCopyMarkdown",
                          toolbar_);
    export_ = toolbarButton("Export\u2026", "square.and.arrow.up", "Save this week\u2019s digest as a Markdown file",
                            "digestExport", toolbar_);
    tools->addWidget(copy_);
    tools->addWidget(export_);
    notice_ = new QWidget(toolbar_);
    notice_->setObjectName("digestNotice");
    auto* noticeRow = new QHBoxLayout(notice_);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->setSpacing(4);
    const QFont callout = textFont(font(), TextStyle::callout);
    auto* check = new QLabel(notice_);
    check->setPixmap(SymbolIcon::tinted("checkmark.circle.fill", QFontMetrics(callout).height() - 2, devicePixelRatioF(),
                                        DashboardColors::secondary(theme_)));
    noticeRow->addWidget(check);
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName("digestNoticeText");
    noticeText_->setTextFormat(Qt::PlainText);
    noticeText_->setFont(callout);
    setTextColor(noticeText_, DashboardColors::secondary(theme_));
    noticeRow->addWidget(noticeText_);
    // The notice starts hidden and takes no room in the toolbar; updateHeader brings it in through
    // the fade.
    notice_->hide();
    // The notice fades in and out rather than popping; once gone it leaves
    // the toolbar narrower.
    noticeFade_ = new OpacityFade(notice_, noticeFadeDuration, [this] { arrangeHeader(); });
    tools->addWidget(notice_);

    connect(previous_, &QPushButton::clicked, this, &WeeklyDigestView::showPreviousWeek);
    connect(thisWeek_, &QPushButton::clicked, this, &WeeklyDigestView::showThisWeek);
    connect(next_, &QPushButton::clicked, this, &WeeklyDigestView::showNextWeek);
    connect(copy_, &QPushButton::clicked, this, &WeeklyDigestView::copyMarkdown);
    connect(export_, &QPushButton::clicked, this, &WeeklyDigestView::exportMarkdown);

    headerLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, header);
    headerLayout_->setContentsMargins(0, 0, 0, 0);
    headerLayout_->setSpacing(16);
    headerLayout_->addWidget(titleBlock_, 0, Qt::AlignVCenter | Qt::AlignLeft);
    // The layout owns the spacer. The pointer is kept because arrangeHeader resizes it when the
    // header switches between a row and a column.
    headerSpace_ = new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    headerLayout_->addSpacerItem(headerSpace_);
    headerLayout_->addWidget(toolbar_, 0, Qt::AlignVCenter);
    return header;
}

void WeeklyDigestView::showPreviousWeek() { model_->select(model_->period().previous(model_->calendar())); }

void WeeklyDigestView::showThisWeek() { model_->select(model_->currentWeek()); }

void WeeklyDigestView::showNextWeek() { model_->showNextPeriod(); }

void WeeklyDigestView::copyMarkdown() {
    if (QClipboard* clipboard = QApplication::clipboard()) {
        model_->copyMarkdown(*clipboard);
    }
}

void WeeklyDigestView::exportMarkdown() {
    // The same rule that enables the button is tested again, since this slot can be called without
    // a click and the button only follows the model at the next refresh.
    if (!Rules::canExport(model_->digest().has_value(), model_->isExporting())) {
        return;
    }
    // A stop source stays stopped once it was asked to stop, so each export gets a new one. No
    // export is running at this point, so replacing the old source loses control of nothing.
    exportStop_ = std::stop_source();
    model_->exportMarkdown(exportStop_.get_token());
}

void WeeklyDigestView::refresh() {
    const Theme theme = themeSource_ ? themeSource_() : Theme{};
    // The palette is set only for a theme that really differs, as setting it spreads a change to
    // the child widgets.
    if (!(theme == theme_)) {
        theme_ = theme;
        setPalette(theme_.windowPalette());
    }
    // The load starts before the header and the content are looked at, so that both see the
    // model's loading state for the new key in this same pass.
    startLoadIfNeeded();
    updateHeader();
    const bool wide = Rules::isWide(width());
    // The skeleton stands in only while there is no digest at all; a reload with a digest present
    // keeps the old content and shows the small spinner in the header.
    const bool skeleton = !model_->digest() && model_->isLoading();
    const bool changed = !built_.built || built_.digestSerial != model_->digestSerial() ||
                         built_.skeleton != skeleton || !(built_.theme == theme_) ||
                         (skeleton && built_.skeletonWide != wide);
    // A digest equal to the one shown (a week's cached digest handed over
    // again) needs nothing new.
    const bool sameDigest = built_.built && !skeleton && !built_.skeleton && built_.theme == theme_ &&
                            shownDigest_ && model_->digest() && *shownDigest_ == *model_->digest();
    // Only the serial can differ here. If it goes from 5 to 6 with an equal digest, the new number
    // is noted and the widgets stay, so the page does not flicker or lose its state.
    if (changed && sameDigest) {
        built_.digestSerial = model_->digestSerial();
        if (wide != wide_) {
            wide_ = wide;
            arrange();
        }
    } else if (changed) {
        // The width class is stored first because the skeleton, the page's layouts and the kept
        // page's comparison all read wide_ during the rebuild.
        wide_ = wide;
        rebuildContent();
    } else if (wide != wide_) {
        // Only the width class changed, as from 819 to 820 px, so the same widgets are laid out
        // again.
        wide_ = wide;
        arrange();
    }
}

void WeeklyDigestView::startLoadIfNeeded() {
    const WeeklyDigestModel::LoadKey key = currentKey();
    // refresh runs on each resize and each signal, so this test is what keeps it from loading
    // every time. The key is stored before load is called: if the model reports a change from
    // inside that call, the nested refresh returns here instead of starting another load.
    if (loadKey_ && *loadKey_ == key) {
        return;
    }
    // A new key: the running load is given up and one for the key starts
    // with the listing as it is now.
    loadKey_ = key;
    loadStop_.request_stop();
    // The old source can't be reset after its stop request, so the new load gets a token of its
    // own that the request does not touch.
    loadStop_ = std::stop_source();
    model_->load(store_.sharedEntries(), key, loadStop_.get_token());
}

void WeeklyDigestView::updateHeader() {
    // The Markdown renderer words the range here and on the empty week's card, so both use the
    // same form.
    const MeetingDigestMarkdownRenderer renderer(model_->calendar(), model_->locale());
    range_->setText(qt(renderer.rangeText(model_->period())));
    setTextColor(range_, DashboardColors::secondary(theme_));
    // With no digest yet, the skeleton already shows that a load is running, so the spinner is
    // left for reloads.
    spinner_->setVisible(model_->isLoading() && model_->digest().has_value());
    const bool hasDigest = model_->digest().has_value();
    thisWeek_->setEnabled(Rules::canShowThisWeek(model_->period(), model_->currentWeek()));
    next_->setEnabled(Rules::canShowNextWeek(model_->period(), model_->now()));
    copy_->setEnabled(Rules::canCopy(hasDigest));
    export_->setEnabled(Rules::canExport(hasDigest, model_->isExporting()));
    if (const auto& notice = model_->notice()) {
        noticeText_->setText(qt(*notice));
    }
    // A notice cleared keeps its text while it fades out.
    noticeFade_->setPresent(model_->notice().has_value());
    if (const auto& problem = model_->problem()) {
        problem_->setText(qt(*problem));
        problem_->show();
    } else {
        problem_->hide();
    }
    // The range text and the notice change the width that the title block and the toolbar ask for,
    // so the fit is measured last.
    arrangeHeader();
}

void WeeklyDigestView::arrangeHeader() {
    // The column's width once this resize is laid out: the page less its
    // margins and the scroll bar, at most 1180 px.
    const int available = std::min(1180, width() - 48 - scroll_->verticalScrollBar()->sizeHint().width());
    // Size hints are compared, not current sizes, which may still be those of the previous
    // arrangement. With a view 1000 px wide and a scroll bar hint of 15, 1000 - 48 - 15 = 937 px
    // are available; at 1300 px the result of 1237 is cut to 1180.
    const bool oneRow =
        Rules::headerFitsOneRow(titleBlock_->sizeHint().width(), toolbar_->sizeHint().width(), available);
    // Most passes end here; going on would invalidate the layout at each step of a window drag.
    if (oneRow == headerInOneRow_) {
        return;
    }
    headerInOneRow_ = oneRow;
    // Side by side with at least 12 px between, or the toolbar below the
    // title, at the leading edge.
    headerLayout_->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    headerLayout_->setSpacing(oneRow ? 16 : 12);
    // In a row the spacer pushes the toolbar to the right edge; in a column there is nothing to
    // push, so it shrinks to zero.
    headerSpace_->changeSize(oneRow ? 12 : 0, 0, oneRow ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                             QSizePolicy::Fixed);
    headerLayout_->setAlignment(toolbar_, oneRow ? Qt::AlignVCenter : Qt::AlignLeft);
    // A QSpacerItem does not tell its layout about a new size, so the layout has to be invalidated
    // by hand.
    headerLayout_->invalidate();
}

// Replaces the content after recording what it is built for, so the next refresh can compare. Say
// week A is shown and B is chosen: while B has no digest, A moves to kept_ and the skeleton
// appears; when B arrives nothing is shown, so A stays in kept_ and B is built. Choosing A again
// with an equal digest and theme swaps the two pages.
void WeeklyDigestView::rebuildContent() {
    built_.built = true;
    built_.digestSerial = model_->digestSerial();
    built_.skeleton = !model_->digest() && model_->isLoading();
    built_.skeletonWide = wide_;
    built_.theme = theme_;
    Page shown = takeShownPage();
    discard(skeleton_);
    skeleton_ = nullptr;
    const auto& digest = model_->digest();
    if (digest && kept_.content && *kept_.digest == *digest && kept_.theme == theme_) {
        // Back to the week shown before.
        showPage(std::exchange(kept_, std::move(shown)));
        // The exchange has put the page just taken down into kept_, so switching back and forth
        // between two weeks builds neither again.
        return;
    }
    // Only one page is kept, so the older one is discarded. When no digest page was shown, as
    // after a skeleton, kept_ is left as it is.
    if (shown.content) {
        discard(kept_.content);
        kept_ = std::move(shown);
    }
    if (digest) {
        ++builds_;
        // The page gets its own shared copy, so its row actions stay valid when the model replaces
        // its digest.
        shownDigest_ = std::make_shared<const MeetingDigest>(*digest);
        buildDigest(*shownDigest_);
    } else if (model_->isLoading()) {
        // With neither a digest nor a load running, nothing is added and the holder stays empty.
        skeleton_ = new DigestSkeleton(wide_, theme_, contentHolder_);
        contentLayout_->addWidget(skeleton_);
    }
}

WeeklyDigestView::Page WeeklyDigestView::takeShownPage() {
    Page page;
    if (digestContent_) {
        // Taking the page out of the layout does not change its parent: it stays a hidden child of
        // the holder, which still owns it. If nothing was shown, the returned Page has no content,
        // which rebuildContent tests for.
        digestContent_->hide();
        contentLayout_->removeWidget(digestContent_);
        page = Page{shownDigest_, pageTheme_, wide_, digestContent_, tileGrid_, std::move(tiles_),
                    charts_, weekdayChart_, providerCard_};
    }
    digestContent_ = nullptr;
    tileGrid_ = nullptr;
    // A moved-from vector has no guaranteed content, so it is cleared before buildDigest appends
    // new tiles to it.
    tiles_.clear();
    charts_ = nullptr;
    weekdayChart_ = nullptr;
    providerCard_ = nullptr;
    shownDigest_.reset();
    return page;
}

void WeeklyDigestView::showPage(Page page) {
    shownDigest_ = std::move(page.digest);
    pageTheme_ = page.theme;
    digestContent_ = page.content;
    tileGrid_ = page.tileGrid;
    tiles_ = std::move(page.tiles);
    charts_ = page.charts;
    weekdayChart_ = page.weekdayChart;
    providerCard_ = page.providerCard;
    contentLayout_->addWidget(digestContent_);
    // The window may have crossed the 820 px limit while this page was hidden; its layouts then
    // still have the old number of columns.
    if (page.wide != wide_) {
        arrange();
    }
    digestContent_->show();
}

// Takes a widget off the page at once but deletes it only when control is back in the event loop,
// since the call may come from a signal sent by that widget or one of its children. Null is
// accepted, so callers need not test.
void WeeklyDigestView::discard(QWidget* widget) {
    if (widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}

void WeeklyDigestView::buildDigest(const MeetingDigest& digest) {
    // The theme is stored with the page, so a kept page is shown again only if it was built in the
    // current colours.
    pageTheme_ = theme_;
    digestContent_ = new QWidget(contentHolder_);
    digestContent_->setObjectName("digestSections");
    auto* column = new QVBoxLayout(digestContent_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    tileGrid_ = new QWidget(digestContent_);
    tileGrid_->setObjectName("digestTiles");
    for (const Rules::Tile& tile : Rules::tiles(digest, theme_, model_->calendar())) {
        tiles_.push_back(new DigestTile(tile, theme_, tileGrid_));
    }
    column->addWidget(tileGrid_);

    // The date formatters and the section builder live only for this call. Declared in this order,
    // the formatters outlast the builder that refers to them.
    const WeeklyDigestRules::DateTexts dates(model_->calendar(), model_->locale());
    RecorderStore* store = &store_;
    std::shared_ptr<const MeetingDigest> shown = shownDigest_;
    WeeklyDigestSections::Actions actions;
    // The handler holds the shared digest, not the view's member: after a swap of pages each row
    // still passes on the digest it was built from. The store is a plain pointer and must outlive
    // the page.
    actions.openMeeting = [store, shown](const std::string& id) { store->openDigestMeeting(id, *shown); };
    actions.openHighlight = [store, shown](const MeetingDigest::Highlight& highlight) {
        store->openDigestHighlight(highlight, *shown);
    };
    const WeeklyDigestSections sections(digest, theme_, dates, std::move(actions));
    // A week without meetings gets the tiles and one card. charts_ stays null then, and arrange
    // skips the charts.
    if (digest.current.count == 0) {
        const MeetingDigestMarkdownRenderer renderer(model_->calendar(), model_->locale());
        column->addWidget(sections.emptyWeekCard(renderer.rangeText(model_->period()), digestContent_));
    } else {
        charts_ = new QWidget(digestContent_);
        charts_->setObjectName("digestCharts");
        weekdayChart_ = new DigestWeekdayChart(digest, theme_, charts_);
        providerCard_ = new DigestProviderCard(digest, theme_, charts_);
        column->addWidget(charts_);
        column->addWidget(sections.meetingsCard(digestContent_));
        if (DigestCard* highlights = sections.highlightsCard(digestContent_)) {
            column->addWidget(highlights);
        }
        if (DigestCard* missing = sections.missingCard(digestContent_)) {
            column->addWidget(missing);
        }
        if (QWidget* problems = sections.problemLines(digestContent_)) {
            column->addWidget(problems);
        }
    }
    arrange();
    contentLayout_->addWidget(digestContent_);
}

// New layouts over the same widgets: deleting a layout leaves the widgets
// it placed where they are, and the new one takes them over.
void WeeklyDigestView::arrange() {
    if (tileGrid_) {
        // A widget takes a new layout only when it has none, so the old one is deleted first. On a
        // page just built there is none, and deleting null does nothing.
        delete tileGrid_->layout();
        auto* grid = new QGridLayout(tileGrid_);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        const int columns = Rules::tileColumns(wide_);
        for (std::size_t index = 0; index < tiles_.size(); ++index) {
            const int at = static_cast<int>(index);
            // Tiles fill row by row: the one at index 2 lands in row 1, column 0 with two columns,
            // and in row 0, column 2 with four.
            grid->addWidget(tiles_[index], at / columns, at % columns);
        }
        for (int column = 0; column < columns; ++column) {
            // Equal stretches make all the columns equally wide whatever their texts need.
            grid->setColumnStretch(column, 1);
            grid->setColumnMinimumWidth(column, 10);
        }
    }
    if (charts_) {
        delete charts_->layout();
        QBoxLayout* layout = wide_ ? static_cast<QBoxLayout*>(new QHBoxLayout(charts_))
                                   : static_cast<QBoxLayout*>(new QVBoxLayout(charts_));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        // Side by side the two share the row's width and are as tall as
        // the taller.
        layout->addWidget(weekdayChart_, 1);
        layout->addWidget(providerCard_, 1);
        // The object name follows the arrangement, so a lookup by name also tells which of the two
        // is in use.
        charts_->setObjectName(wide_ ? "digestChartsRow" : "digestChartsStack");
    }
    // The page's new height reaches the scroll area now rather than with
    // the next turn of the event loop.
    if (digestContent_) {
        digestContent_->updateGeometry();
    }
    if (QWidget* page = scroll_->widget()) {
        page->updateGeometry();
        // updateGeometry would only have its request delivered later. Sending the event directly
        // makes the scroll area handle it before this function returns, and as sendEvent does not
        // take ownership, the event can live on the stack.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll_, &request);
    }
}

void WeeklyDigestView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A full refresh is needed because the width decides the header's arrangement, the tile
    // columns and the skeleton's form. If no limit is crossed and the key is unchanged, it costs
    // little more than a header update.
    refresh();
}

} // namespace mirvak
