/*
 * Keeps one Explore screen in step with the store, its Explore model and the model's clip player.
 * A change in any of the three runs refresh(), which takes the page from the store's section, asks
 * for a load if the key moved, then redraws header and page. The result of a load comes back as a
 * new snapshot on the model, whose change signal runs refresh() again. The page is kept with the
 * snapshot and feature it was made for; comparing these with the present ones decides whether it
 * stays, is updated in place or is replaced.
 */
#include "Mirvak/explore-views/ExploreView.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/ThemeFollower.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirvak {

namespace {

constexpr int symbolSide = 40;
constexpr double symbolCorner = 10;

// The page's symbol in the accent colour on a rounded square of the
// accent's tint.
class HeaderSymbol : public QLabel {
public:
    explicit HeaderSymbol(QWidget* parent) : QLabel(parent) {
        setFixedSize(symbolSide, symbolSide);
        setAlignment(Qt::AlignCenter);
        // Decoration: the title beside it names the page.
        setAccessibleName({});
    }

    // Hides QWidget::show() by name, so callers need the concrete type to reach it. The colours
    // are baked into the pixmap and tint_, so it has to run again after each theme change.
    void show(std::string_view symbol, const Theme& theme) {
        tint_ = Theme::toQColor(theme.accent(), theme.accentTintOpacity());
        // The symbol at the size of the title-2 text beside it.
        const int side = QFontMetrics(textFont(font(), TextStyle::title2, QFont::DemiBold)).height();
        setPixmap(SymbolIcon::tinted(symbol, side, devicePixelRatioF(), Theme::toQColor(theme.accent())));
        // Without an icon the first letter stands in: "calendar" would show as "C". setText() and
        // setPixmap() each replace what the label held, so a later call that finds an icon drops
        // the letter.
        if (pixmap().isNull()) {
            setText(QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())).left(1).toUpper());
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QLabel opens its own; a widget takes one
            // active painter at a time. The square goes first so that the symbol lies on top of
            // it.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath square;
            square.addRoundedRect(QRectF(rect()), symbolCorner, symbolCorner);
            painter.fillPath(square, tint_);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor tint_;
};

// The feature of the store's section; `fallback` while the section is no
// Explore page (the window is about to replace the screen).
ExploreFeature sectionFeature(const RecorderStore& store, ExploreFeature fallback) {
    const ArchiveSection& section = store.archiveSection();
    return section.kind == ArchiveSection::Kind::explore ? section.feature : fallback;
}

} // namespace

// feature_ is declared before pageFeature_, so it is already set when pageFeature_ copies it.
// archivePresented_ starts from the store's present state, so an archive already presented does
// not count as presented again in the first refresh().
ExploreView::ExploreView(RecorderStore& store, ThemeSource theme, QWidget* parent)
    : QWidget(parent), store_(store), theme_(std::move(theme)),
      feature_(sectionFeature(store, ExploreFeature::people)), archivePresented_(store.archivePresented()),
      pageFeature_(feature_) {
    setObjectName("exploreView");
    // The window's own background, no wallpaper.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName("exploreHeader");
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(24, 18, 24, 14);
    headerRow->setSpacing(14);
    symbol_ = new HeaderSymbol(header_);
    symbol_->setObjectName("exploreHeaderSymbol");
    headerRow->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(header_);
    title_->setObjectName("exploreHeaderTitle");
    setTextStyle(title_, TextStyle::title2, QFont::DemiBold);
    subtitle_ = new QLabel(header_);
    subtitle_->setObjectName("exploreHeaderSubtitle");
    setTextColor(subtitle_, ColorRole::secondaryText);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    headerRow->addLayout(titles);
    headerRow->addSpacing(12);
    headerRow->addStretch(1);
    countsRow_ = new QWidget(header_);
    countsRow_->setObjectName("exploreHeaderCounts");
    auto* countsLayout = new QHBoxLayout(countsRow_);
    countsLayout->setContentsMargins(0, 0, 0, 0);
    countsLayout->setSpacing(6);
    countsSpinner_ = new LoadingSpinner(12, countsRow_);
    counts_ = new QLabel(countsRow_);
    setTextStyle(counts_, TextStyle::caption);
    setTextColor(counts_, ColorRole::secondaryText);
    countsLayout->addWidget(countsSpinner_, 0, Qt::AlignVCenter);
    countsLayout->addWidget(counts_, 0, Qt::AlignVCenter);
    headerRow->addWidget(countsRow_, 0, Qt::AlignVCenter);
    column->addWidget(header_);

    bannerRow_ = new QWidget(this);
    auto* bannerLayout = new QVBoxLayout(bannerRow_);
    bannerLayout->setContentsMargins(24, 0, 24, 8);
    banner_ = new ProblemLabel({}, "exclamationmark.triangle.fill", bannerRow_);
    banner_->setObjectName("exploreProblem");
    banner_->setTextFont(textFont(banner_->font(), TextStyle::callout));
    banner_->setSelectable(true);
    banner_->setWrapping(true);
    bannerLayout->addWidget(banner_);
    column->addWidget(bannerRow_);

    // The meetings the snapshot could read only in part, as the archive
    // lists its damaged folders: a line each, selectable.
    readProblemsRow_ = new QWidget(this);
    readProblemsRow_->setObjectName("exploreReadProblems");
    readLines_ = new QVBoxLayout(readProblemsRow_);
    readLines_->setContentsMargins(24, 0, 24, 8);
    readLines_->setSpacing(4);
    readProblemsRow_->setVisible(false);
    column->addWidget(readProblemsRow_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    pages_ = new QStackedWidget(this);
    loadingView_ = new QWidget(pages_);
    loadingView_->setObjectName("exploreLoading");
    auto* loading = new QVBoxLayout(loadingView_);
    loading->setSpacing(10);
    loading->addStretch(1);
    loading->addWidget(new LoadingSpinner(24, loadingView_), 0, Qt::AlignHCenter);
    loadingLabel_ = new QLabel(loadingView_);
    loadingLabel_->setObjectName("exploreLoadingText");
    loadingLabel_->setAlignment(Qt::AlignCenter);
    setTextColor(loadingLabel_, ColorRole::secondaryText);
    loading->addWidget(loadingLabel_, 0, Qt::AlignHCenter);
    auto* caption =
        new QLabel(QStringLiteral("The first visit analyzes every transcript; later visits only read what changed."),
                   loadingView_);
    caption->setObjectName("exploreLoadingCaption");
    caption->setAlignment(Qt::AlignCenter);
    setTextStyle(caption, TextStyle::caption);
    setTextColor(caption, ColorRole::secondaryText);
    loading->addWidget(caption, 0, Qt::AlignHCenter);
    loading->addStretch(1);
    // The first widget added becomes the stack's current one, so the loading view shows until
    // updatePage() puts a page in front.
    pages_->addWidget(loadingView_);
    column->addWidget(pages_, 1);

    ExploreModel& model = store_.explore();
    connect(&store_, &RecorderStore::changed, this, &ExploreView::refresh);
    connect(&model, &ExploreModel::changed, this, &ExploreView::refresh);
    connect(&model.player(), &ExploreClipPlayer::changed, this, &ExploreView::refresh);
    // The header and every page take colours from the theme when they are
    // drawn, and keep them: after the desktop turns dark or light (or the
    // user picks another theme) both are handed the window's theme again.
    refresh();
    followTheme(this, ThemedAspect::look, [this](const Theme&) {
        updateHeader();
        if (page_) {
            // page_ may still be the one made for an earlier feature, so it is addressed by
            // pageFeature_, the feature it was built for, and not by feature_.
            setExplorePageTheme(pageFeature_, page_, theme_ ? theme_() : Theme{});
        }
    });
}

// Uses store_, a reference, so the store has to outlive this view.
ExploreView::~ExploreView() {
    // The screen goes away with the section: nothing may keep playing.
    store_.explore().player().stop();
    // A page over a large library held its rows and search items.
    store_.releaseFreedMemoryWhenQuiet();
}

// Computed afresh on each call from the store's state and the model's clock. The view runs no
// timer of its own, so a key that changed with the clock is noticed at the next refresh() or show.
std::string ExploreView::loadKey() const {
    ExploreModel& model = store_.explore();
    return ExploreModel::loadKey(store_.archiveRevision(), store_.momentsRevision(), store_.entries().size(),
                                 model.now(), model.calendar());
}

void ExploreView::refresh() {
    const ExploreFeature next = sectionFeature(store_, feature_);
    // feature_ is set before the player stops: should stop() report its change at once, the nested
    // refresh() finds no switch left to make.
    if (next != feature_) {
        feature_ = next;
        store_.explore().player().stop();
    }
    const bool presented = store_.archivePresented();
    // True only on the step from not presented to presented. The step is recorded even while the
    // screen is hidden; nothing is lost by that, as showEvent() loads in any case.
    const bool presentedAgain = presented && !archivePresented_;
    archivePresented_ = presented;
    // A hidden screen asks for nothing, however often the store changes; showEvent() catches up
    // with the latest key.
    if (isVisible()) {
        if (presentedAgain) {
            // Asks even when the key is the one last requested, which the branch below would skip.
            load();
        } else if (requestedKey_ != loadKey()) {
            load();
        }
    }
    updateHeader();
    updatePage();
}

void ExploreView::load() {
    const std::string key = loadKey();
    // Recorded before the model is called. If load() reports a change before it returns, the
    // nested refresh() sees a matching key; set afterwards, it would ask again from inside the
    // call.
    requestedKey_ = key;
    store_.explore().load(store_.sharedEntries(), key);
}

void ExploreView::updateHeader() {
    const Theme theme = theme_ ? theme_() : Theme{};
    // symbol_ is a plain QLabel in the header because HeaderSymbol is local to this source. The
    // constructor puts nothing else there, which is what makes the static cast valid.
    static_cast<HeaderSymbol*>(symbol_)->show(exploreFeatureSymbol(feature_), theme);
    const std::string_view title = exploreFeatureTitle(feature_);
    const std::string_view subtitle = exploreFeatureSubtitle(feature_);
    title_->setText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    subtitle_->setText(QString::fromUtf8(subtitle.data(), static_cast<qsizetype>(subtitle.size())));

    ExploreModel& model = store_.explore();
    const std::shared_ptr<const ExploreSnapshot>& snapshot = model.snapshot();
    countsRow_->setVisible(snapshot != nullptr);
    if (snapshot) {
        counts_->setText(QString::fromStdString(
            transcribedText(snapshot->corpus.transcribedCount(),
                            static_cast<std::int64_t>(snapshot->corpus.meetings().size()))));
        // This spinner marks a reload behind a page that is already shown. During the first load
        // the whole row is hidden and the loading view has its own spinner.
        countsSpinner_->setVisible(model.isLoading());
    }
    // Without a snapshot the empty list hides the row and clears its lines.
    showReadProblems(snapshot ? snapshot->corpus.problems() : std::vector<std::string>{});
    const std::optional<std::string> problem = bannerText(model.problem(), model.player().problem());
    bannerRow_->setVisible(problem.has_value());
    banner_->setText(QString::fromStdString(problem.value_or(std::string())));
    loadingLabel_->setText(QString::fromStdString(loadingText(store_.entries().size())));
}

// Rebuilds the lines only when the list differs from the one shown. refresh() also runs on every
// change of the clip player, and recreating the labels each time would drop the text the user has
// selected in them.
void ExploreView::showReadProblems(const std::vector<std::string>& problems) {
    readProblemsRow_->setVisible(!problems.empty());
    if (problems == shownReadProblems_) {
        return;
    }
    shownReadProblems_ = problems;
    // takeAt() hands over the layout item but not the widget it refers to, so both are deleted. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = readLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* lines = readProblemsRow_;
    for (const std::string& problem : problems) {
        auto* line = new ProblemLabel(QString::fromStdString(problem), "exclamationmark.triangle.fill", lines);
        line->setObjectName("exploreReadProblem");
        line->setTextFont(textFont(line->font(), TextStyle::caption));
        line->setSelectable(true);
        line->setWrapping(true);
        readLines_->addWidget(line);
    }
}

// Reads the lines back from the layout, in the order shown. The pointers hold until the list of
// problems next changes, as showReadProblems() then deletes the labels.
std::vector<ProblemLabel*> ExploreView::readProblems() const {
    std::vector<ProblemLabel*> lines;
    for (int index = 0; index < readLines_->count(); ++index) {
        if (auto* line = qobject_cast<ProblemLabel*>(readLines_->itemAt(index)->widget())) {
            lines.push_back(line);
        }
    }
    return lines;
}

void ExploreView::updatePage() {
    const std::shared_ptr<const ExploreSnapshot>& snapshot = store_.explore().snapshot();
    if (!snapshot) {
        pages_->setCurrentWidget(loadingView_);
        return;
    }
    // The order of the tests matters: updateExplorePage() is reached only for a page of the same
    // feature with another snapshot. Snapshots are compared by pointer, so a new one with equal
    // content still counts as new. Say the page shows snapshot A and B arrives: if the update
    // succeeds, pageSnapshot_ becomes B and the block below is skipped; if it returns false,
    // pageSnapshot_ stays A and that block builds a new page from B.
    if (page_ && pageFeature_ == feature_ && pageSnapshot_ != snapshot &&
        updateExplorePage(feature_, page_, snapshot)) {
        // A reload of the page shown: it keeps its search and selection.
        pageSnapshot_ = snapshot;
    }
    if (!page_ || pageSnapshot_ != snapshot || pageFeature_ != feature_) {
        const Theme theme = theme_ ? theme_() : Theme{};
        QWidget* next = makeExplorePage(feature_, store_, snapshot, theme, pages_);
        pages_->addWidget(next);
        pages_->setCurrentWidget(next);
        // The old page leaves after the new one is current, so the stack does not fall back to the
        // loading view in between. It is deleted later because this call may have started in one
        // of its own handlers.
        if (page_) {
            pages_->removeWidget(page_);
            page_->deleteLater();
        }
        page_ = next;
        pageSnapshot_ = snapshot;
        pageFeature_ = feature_;
        // Over a large library, making a page and deleting the one it
        // replaces free tens of megabytes (rows, the items a page prepares
        // for a search, the build's leftovers); their pages go back to the
        // system once the user has stopped moving between pages.
        store_.releaseFreedMemoryWhenQuiet();
    }
    // Also brings a kept page back to the front if the loading view had replaced it while there
    // was no snapshot.
    pages_->setCurrentWidget(page_);
}

void ExploreView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asks on every show without comparing keys. A new snapshot then reaches the screen through
    // the model's change signal, not from here.
    load();
}

void ExploreView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    store_.explore().player().stop();
}

std::string ExploreView::loadingText(std::size_t entryCount) {
    return "Reading " + localizedWholeNumber(static_cast<std::int64_t>(entryCount)) + " meetings…";
}

std::string ExploreView::transcribedText(std::int64_t transcribed, std::int64_t meetings) {
    return localizedWholeNumber(transcribed) + " of " + localizedWholeNumber(meetings) + " meetings transcribed";
}

// One banner serves both sources, and the model's problem wins. An empty text does not block the
// other: "" from the model and "No audio" from the player give "No audio".
std::optional<std::string> ExploreView::bannerText(const std::optional<std::string>& modelProblem,
                                                   const std::optional<std::string>& clipProblem) {
    if (modelProblem && !modelProblem->empty()) {
        return modelProblem;
    }
    if (clipProblem && !clipProblem->empty()) {
        return clipProblem;
    }
    return std::nullopt;
}

} // namespace mirvak
