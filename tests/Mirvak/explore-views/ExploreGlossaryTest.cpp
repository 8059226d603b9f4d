/*
 * Checks the glossary page at two levels: the pure rules that filter, sort, section and caption
 * terms, and the widget that puts those rules on screen. The rule tests build terms by hand and
 * pass them in together with a user state. The widget tests open a page over a store and a
 * snapshot, act on it through its own methods or simulated input, then read the results back from
 * the store, the undo stack, the stored defaults or the clipboard. The snapshot stays constant
 * throughout: hiding, kind overrides and saved definitions live in the user state, keyed by a
 * term's key. A test that wants another snapshot must set it before the page is opened.
 */
#include "Mirvak/explore-views/ExploreGlossaryView.h"

#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreGlossaryRules.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTextCursor>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using Rules = ExploreGlossaryRules;

// The key and the spelling are separate because user state is looked up by key while lists show
// the spelling. Three mentions over two meetings give the plural texts their numbers. Definition,
// dates and occurrences stay unset, so a test that needs them adds its own.
ExploreGlossaryTerm termOf(const std::string& key, const std::string& spelling,
                           ExploreEntityKind kind = ExploreEntityKind::term) {
    ExploreGlossaryTerm term;
    term.key = key;
    term.term = spelling;
    term.kind = kind;
    term.mentions = 3;
    term.meetingIDs = {"A", "B"};
    term.firstSeen.meetingStartedAt = Date{1741080600}; // 2025-03-04
    term.lastSeen = Date{1741080600};
    return term;
}

// Serves both as a term's heard definition and as one of its occurrences. No speaker is set.
ExploreMoment heard(const std::string& text) {
    ExploreMoment moment;
    moment.meetingID = "A";
    moment.meetingTitle = "Weekly sync";
    moment.meetingStartedAt = Date{1741080600};
    moment.sourceID = "microphone";
    moment.offset = 42;
    moment.text = text;
    return moment;
}

// Reduces a result to comparable strings and keeps its order, so that one comparison covers both
// which terms are listed and how they are sorted. The pointers are only read, and the glossary
// they come from must still be alive.
std::vector<std::string> spellings(const std::vector<const ExploreGlossaryTerm*>& terms) {
    std::vector<std::string> out;
    for (const ExploreGlossaryTerm* term : terms) {
        out.push_back(term->term);
    }
    return out;
}

class ExploreGlossaryTest : public ExploreViewsFixture {};

// One glossary and one user state serve all rows of the table, so each row differs only in filter,
// search text and the hidden switch. An empty list is a valid expectation too, as in the row for
// hidden places.
TEST_F(ExploreGlossaryTest, ListsWhatPassesTheHiddenTheFilterAndTheSearchTestsInOrder) {
    std::vector<ExploreGlossaryTerm> glossary = {termOf("acme", "Acme", ExploreEntityKind::organization),
                                                 termOf("kpi", "KPI", ExploreEntityKind::acronym),
                                                 termOf("paris", "Paris", ExploreEntityKind::place),
                                                 termOf("roadmap", "roadmap")};
    // Gives KPI a heard definition and no saved one. It therefore counts as defined, and
    // "performance" finds it although its spelling holds no such word.
    glossary[1].definition = heard("KPI stands for key performance indicator.");
    ExploreUserState state;
    state.hiddenTerms = {"paris"};
    // The accent is deliberate: searching "ACME" must match "acmé", ignoring both case and accent.
    // The same entry makes roadmap count as defined, and lets it answer "acme" under the term
    // filter, where the organization Acme is already out.
    state.glossaryDefinitions["roadmap"] = "The plan acmé keeps.";

    // Columns: filter, search, shows hidden, the terms listed.
    struct Case {
        const char* name;
        ExploreGlossaryFilter filter;
        const char* search;
        bool showsHidden;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"all, sorted, hidden left out", ExploreGlossaryFilter::all, "", false, {"Acme", "KPI", "roadmap"}},
        {"hidden shown", ExploreGlossaryFilter::all, "", true, {"Acme", "KPI", "Paris", "roadmap"}},
        {"a blank search keeps all", ExploreGlossaryFilter::all, " \n\t ", false, {"Acme", "KPI", "roadmap"}},
        {"ACME finds the term and a saved acmé", ExploreGlossaryFilter::all, "ACME", false, {"Acme", "roadmap"}},
        {"the heard definition is searched", ExploreGlossaryFilter::all, "performance", false, {"KPI"}},
        {"the key is not searched", ExploreGlossaryFilter::all, "kpi stands", false, {"KPI"}},
        {"defined: heard and saved", ExploreGlossaryFilter::defined, "", false, {"KPI", "roadmap"}},
        {"places: the hidden one only when shown", ExploreGlossaryFilter::place, "", true, {"Paris"}},
        {"places, hidden", ExploreGlossaryFilter::place, "", false, {}},
        {"organizations", ExploreGlossaryFilter::organization, "", false, {"Acme"}},
        {"acronyms", ExploreGlossaryFilter::acronym, "", false, {"KPI"}},
        {"terms", ExploreGlossaryFilter::term, "", false, {"roadmap"}},
        {"filter before search", ExploreGlossaryFilter::term, "acme", false, {"roadmap"}},
    };
    for (const Case& row : cases) {
        // All rows share one expectation line, so a failure needs the row's name to be told apart.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(spellings(Rules::visibleTerms(glossary, state, row.filter, row.search, row.showsHidden)), row.listed);
    }
}

// The term is built with the default kind, term, and the override alone moves it. It has to appear
// under places and also leave the term filter; checking only the first would miss a term listed
// under both.
TEST_F(ExploreGlossaryTest, AKindOverrideMovesATermUnderItsFilterWithItsSymbol) {
    const std::vector<ExploreGlossaryTerm> glossary = {termOf("lisbon", "Lisbon")};
    ExploreUserState state;
    state.kindOverrides["lisbon"] = ExploreEntityKind::place;
    EXPECT_EQ(Rules::kindOf(glossary[0], state), ExploreEntityKind::place);
    EXPECT_EQ(Rules::symbolOf(Rules::kindOf(glossary[0], state)), "mappin.and.ellipse");
    EXPECT_EQ(spellings(Rules::visibleTerms(glossary, state, ExploreGlossaryFilter::place, "", false)),
              std::vector<std::string>{"Lisbon"});
    EXPECT_TRUE(Rules::visibleTerms(glossary, state, ExploreGlossaryFilter::term, "", false).empty());
}

// The locale sorts é near e, so éclair leads the list. Sections go by the code point of the
// uppercased first letter: Z is U+005A and É is U+00C9, so Z comes first. Inside a section the
// order of the list is kept, and "Zebra" and "zinc" share one section despite their case.
TEST_F(ExploreGlossaryTest, SectionsFollowCodePointsWhileTheListFollowsTheLocale) {
    const std::vector<ExploreGlossaryTerm> glossary = {termOf("zebra", "Zebra"), termOf("eclair", "éclair"),
                                                       termOf("zinc", "zinc")};
    const ExploreUserState state;
    const auto visible = Rules::visibleTerms(glossary, state, ExploreGlossaryFilter::all, "", false);
    EXPECT_EQ(spellings(visible), (std::vector<std::string>{"éclair", "Zebra", "zinc"}));
    const auto sections = Rules::sections(visible);
    // Stops the test here on a wrong count, because the next lines index into the sections.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].first, "Z");
    EXPECT_EQ(spellings(sections[0].second), (std::vector<std::string>{"Zebra", "zinc"}));
    EXPECT_EQ(sections[1].first, "É");
}

// Only the saved definition of Beta is written after its colon. The heard one of alpha is left
// out, so alpha stands alone on its line. The input is given in reverse to show that the order
// comes from the visible list.
TEST_F(ExploreGlossaryTest, WritesTheVocabularyOfTheVisibleTermsWithSavedDefinitionsOnly) {
    std::vector<ExploreGlossaryTerm> glossary = {termOf("beta", "Beta"), termOf("alpha", "alpha")};
    glossary[1].definition = heard("Alpha means first.");
    ExploreUserState state;
    state.glossaryDefinitions["beta"] = "second letter";
    const auto visible = Rules::visibleTerms(glossary, state, ExploreGlossaryFilter::all, "", false);
    EXPECT_EQ(Rules::vocabularyList(visible, state), "alpha\nBeta: second letter");
    // No terms give an empty text, without even a line break.
    EXPECT_EQ(Rules::vocabularyList({}, state), "");
}

TEST_F(ExploreGlossaryTest, CountsMentionsInEveryMonthFromTheFirstToNow) {
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    const Date january{1736942400}; // 2025-01-15 12:00
    const Date march{1741780800};   // 2025-03-12 12:00
    const Date may{1747051200};     // 2025-05-12 12:00
    // January to May makes five buckets. The two March dates fall into one bucket, and February,
    // April and May stay in the result with a count of zero, so the months have no gaps.
    const auto buckets = Rules::monthlyMentions({january, march, march}, calendar, may);
    ASSERT_EQ(buckets.size(), 5u);
    const std::int64_t counts[] = {1, 0, 2, 0, 0};
    for (std::size_t index = 0; index < buckets.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(buckets[index].count, counts[index]);
        // Taking the start of the month again must change nothing, which proves that each bucket
        // is already dated at its month's first instant in the given calendar.
        EXPECT_EQ(buckets[index].month, Rules::monthStart(buckets[index].month, calendar));
    }
    EXPECT_EQ(buckets.front().month, *calendar.date(2025, 1, 1));
    EXPECT_EQ(buckets.back().month, *calendar.date(2025, 5, 1));
    // Without a first mention there is no month to start from, so the result is empty even though
    // a current date is given.
    EXPECT_TRUE(Rules::monthlyMentions({}, calendar, may).empty());
    // Mentions after the current month give no buckets.
    EXPECT_TRUE(Rules::monthlyMentions({may}, calendar, january).empty());
}

// The same term is changed step by step, so each expectation builds on the values set above it.
// The current time is passed in, which keeps the relative words independent of the day the test
// runs.
TEST_F(ExploreGlossaryTest, WritesTheSummaryAndTheRowCaptionWithPluralsAndGrouping) {
    ExploreGlossaryTerm term = termOf("kpi", "KPI");
    // Fourteen days after the last mention, which reads as "2 weeks ago".
    const Date now{1741080600 + 14 * 86400};
    EXPECT_EQ(Rules::summaryLine(term, now, "en_US", "UTC"),
              "Heard 3 times in 2 meetings · first Mar 4, 2025 · last 2 weeks ago");
    EXPECT_EQ(Rules::rowCaption(term, {}), "2 meetings · 3 mentions");

    term.mentions = 1;
    term.meetingIDs = {"A"};
    // One day later reads as "yesterday" instead of a count of days. Mentions and meetings are
    // both one here, so both nouns must be singular.
    EXPECT_EQ(Rules::summaryLine(term, Date{1741080600 + 86400}, "en_US", "UTC"),
              "Heard 1 time in 1 meeting · first Mar 4, 2025 · last yesterday");
    EXPECT_EQ(Rules::rowCaption(term, {}), "1 meeting · 1 mention");

    term.mentions = 1000;
    EXPECT_EQ(Rules::rowCaption(term, {}), "1 meeting · 1,000 mentions");

    // From here on the caption is a definition instead of the counts. A saved definition wins over
    // a heard one, and the heard one wins over the counts.
    term.definition = heard("KPI stands for key performance indicator.");
    EXPECT_EQ(Rules::rowCaption(term, {}), "KPI stands for key performance indicator.");
    ExploreUserState state;
    state.glossaryDefinitions["kpi"] = "Our yardstick";
    EXPECT_EQ(Rules::rowCaption(term, state), "Our yardstick");
}

TEST_F(ExploreGlossaryTest, ReadsAnUnknownStoredFilterAsAll) {
    EXPECT_EQ(Rules::storedFilter(std::nullopt), ExploreGlossaryFilter::all);
    // The stored word has to match exactly: "place" is a filter, "places" is not, and falls back
    // to all just as a missing value does.
    EXPECT_EQ(Rules::storedFilter("places"), ExploreGlossaryFilter::all);
    EXPECT_EQ(Rules::storedFilter("place"), ExploreGlossaryFilter::place);
    EXPECT_TRUE(Rules::canSaveDefinition("  new  ", std::nullopt));
    // Drafts are compared after trimming, so "  same \n" equals the saved "same" and there is
    // nothing to save. A blank draft with no saved definition is no change either.
    EXPECT_FALSE(Rules::canSaveDefinition("  same \n", "same"));
    EXPECT_FALSE(Rules::canSaveDefinition("   ", std::nullopt));
}

// The page over a real store, in a window with an undo history.
class ExploreGlossaryViewTest : public ExploreViewsFixture {
protected:
    ExploreGlossaryViewTest() {
        // Pins the current day for the page, so that its relative dates and its chart of months do
        // not move with the real clock.
        exploreClock = [] { return Date{1747051200}; }; // 2025-05-12
        auto built = std::make_shared<ExploreSnapshot>();
        ExploreGlossaryTerm kpi = termOf("kpi", "KPI", ExploreEntityKind::acronym);
        kpi.definition = heard("KPI stands for key performance indicator.");
        kpi.dates = {Date{1736942400}, Date{1741080600}};
        // More occurrences than the page lists at first: of these 45 it shows 20, which the
        // selection test relies on.
        for (int index = 0; index < 45; ++index) {
            kpi.occurrences.push_back(heard("We track the KPI every week, number " + std::to_string(index) + "."));
        }
        // Deliberately unsorted, so that a list in the right order must have been sorted by the
        // page.
        built->glossary = {termOf("zebra", "Zebra"), termOf("eclair", "éclair"), std::move(kpi),
                           termOf("orbit", "Orbit", ExploreEntityKind::organization)};
        snapshot = built;
        window.resize(1100, 760);
        // The layout installs itself on the window, which then owns it. Opening a page fetches it
        // again through the window and would fail without it.
        new QVBoxLayout(&window);
    }

    // The window becomes the parent of the page and deletes it, so a test need not. The attribute
    // must be set before the window is shown: the page then gets real geometry and show events
    // without appearing on the screen.
    ExploreGlossaryView& open() {
        page = new ExploreGlossaryView(theme, *store, snapshot, &window);
        window.layout()->addWidget(page);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        QApplication::processEvents();
        return *page;
    }

    // Reads the store's live state on each call, so an expectation sees what the page has just
    // written.
    const ExploreUserState& state() { return store->explore().user().state(); }

    // Handed to the page when it is constructed; replacing it afterwards has no effect on an open
    // page's copy of the pointer. It is declared before the window, so it is destroyed after the
    // page.
    std::shared_ptr<const ExploreSnapshot> snapshot;
    // Must stay above the undo stack, whose initializer takes this window as its parent.
    QWidget window;
    // Owned by the window. The page's constructor is not passed a stack, yet its changes land on
    // this one.
    QUndoStack* undo = new QUndoStack(&window);
    // Not owned here. A test that deletes the page itself must also reset this pointer.
    ExploreGlossaryView* page = nullptr;
};

TEST_F(ExploreGlossaryViewTest, SelectsTheFirstTermInTheLocalesOrderAndShowsItsDetail) {
    ExploreGlossaryView& view = open();
    // The snapshot begins with Zebra, so the choice follows the sorted list and not the glossary.
    EXPECT_EQ(view.selection(), "eclair");
    EXPECT_FALSE(view.detail()->isEmpty());
    // Sections by code point: K, O, Z, É.
    ASSERT_EQ(view.listModel()->rowCount(), 4);
    EXPECT_EQ(view.listModel()->index(3, 0).data().toString(), QString::fromUtf8("É"));
    // Item 0 is a section heading, which must not be selectable, or the selection could land on
    // something that is no term.
    EXPECT_FALSE(view.listModel()->item(0)->flags() & Qt::ItemIsSelectable);

    view.select("kpi");
    EXPECT_EQ(view.occurrenceRowCount(), 20);
    ASSERT_NE(view.summaryLabel(), nullptr);
    EXPECT_TRUE(view.summaryLabel()->text().startsWith("Heard 3 times in 2 meetings"));
    EXPECT_EQ(view.definitionEditor()->placeholderText(), "What does KPI mean?");
    savePicture(window, "ExploreGlossary-kpi.png");

    // An unknown key is accepted and empties the detail; it does not keep the previous term there.
    view.select("gone");
    EXPECT_TRUE(view.detail()->isEmpty());
}

TEST_F(ExploreGlossaryViewTest, AReplacedDetailStaysInsideThePageUntilItGoesAndGoesWithIt) {
    ExploreGlossaryView& view = open();
    view.select("kpi");
    // A QPointer turns null when its object is destroyed, so the rows can be checked afterwards
    // without touching freed memory.
    std::vector<QPointer<ExploreMomentRow>> rows;
    for (ExploreMomentRow* row : view.detail()->findChildren<ExploreMomentRow*>()) {
        rows.emplace_back(row);
    }
    ASSERT_GE(rows.size(), 20u); // its occurrences and its heard definition

    // The old detail's deletion waits for the event loop. Until then it must
    // not stand alone as a window of its own: application-wide events such
    // as a palette change would reach its rows, which read the store.
    view.select("gone");
    // Both halves matter: the rows must still exist, since their deletion is only pending, and
    // their topmost parent must still be the test's window.
    for (const QPointer<ExploreMomentRow>& row : rows) {
        ASSERT_FALSE(row.isNull());
        EXPECT_EQ(row->window(), &window);
    }

    // The page closed before the event loop ran takes the old detail along.
    delete page;
    page = nullptr;
    for (const QPointer<ExploreMomentRow>& row : rows) {
        EXPECT_TRUE(row.isNull());
    }
}

TEST_F(ExploreGlossaryViewTest, AnEmptyGlossaryShowsOnlyItsEmptyState) {
    // Has to come before the page is opened, because the page takes its snapshot in its
    // constructor. The list and the filter picker are then not built at all, as the null pointers
    // below show.
    snapshot = std::make_shared<ExploreSnapshot>();
    ExploreGlossaryView& view = open();
    ASSERT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(view.split(), nullptr);
    EXPECT_EQ(view.filterPicker(), nullptr);
    savePicture(window, "ExploreGlossary-empty.png");
}

TEST_F(ExploreGlossaryViewTest, ChangesTheKindWithOneUndoStepAndDropsAnOverrideOfTheDetectedKind) {
    ExploreGlossaryView& view = open();
    // The reference stays usable over all the changes below, because they write to the user state
    // and never to the snapshot's term.
    const ExploreGlossaryTerm& kpi = *view.term("kpi");

    view.changeKind(ExploreEntityKind::acronym, kpi);
    EXPECT_EQ(undo->count(), 0) << "the kind it already has";
    EXPECT_FALSE(state().kindOverrides.contains("kpi"));

    view.changeKind(ExploreEntityKind::place, kpi);
    EXPECT_EQ(state().kindOverrides.at("kpi"), ExploreEntityKind::place);
    EXPECT_EQ(undo->undoText(), "Change Kind");
    // Looks at the stored text as well as the state in memory, so an override that was never
    // written out would be noticed.
    EXPECT_NE(defaults->data(ExploreUserStore::defaultsKey).value_or("").find("\"kpi\":\"place\""), std::string::npos)
        << defaults->data(ExploreUserStore::defaultsKey).value_or("");

    // Undoing removes the entry altogether. It does not write the detected kind as an override.
    undo->undo();
    EXPECT_FALSE(state().kindOverrides.contains("kpi"));
    undo->redo();
    EXPECT_EQ(state().kindOverrides.at("kpi"), ExploreEntityKind::place);

    view.changeKind(ExploreEntityKind::acronym, kpi);
    EXPECT_FALSE(state().kindOverrides.contains("kpi")) << "the detected kind removes the override";
}

TEST_F(ExploreGlossaryViewTest, HidesAndShowsATermWithUndoAndRedo) {
    ExploreGlossaryView& view = open();
    view.select("orbit");
    view.toggleHidden(*view.term("orbit"), false);
    EXPECT_TRUE(state().hiddenTerms.contains("orbit"));
    EXPECT_EQ(undo->undoText(), "Hide Term");
    EXPECT_EQ(spellings(view.visibleTerms()), (std::vector<std::string>{"éclair", "KPI", "Zebra"}));
    // The selected term stays in the detail.
    EXPECT_EQ(view.selection(), "orbit");
    EXPECT_FALSE(view.detail()->isEmpty());

    // Showing hidden terms adds no undo step: the single undo further down still takes back the
    // hiding.
    view.setShowsHidden(true);
    QMenu menu;
    // The menu is filled without being popped up, so its entries can be read without a blocking
    // menu loop.
    view.fillTermMenu(menu, *view.term("orbit"));
    QStringList texts;
    for (QAction* action : menu.actions()) {
        texts << action->text();
    }
    EXPECT_TRUE(texts.contains("Show Term")) << texts.join(",").toStdString();

    undo->undo();
    EXPECT_FALSE(state().hiddenTerms.contains("orbit"));
    undo->redo();
    EXPECT_TRUE(state().hiddenTerms.contains("orbit"));
}

TEST_F(ExploreGlossaryViewTest, SavesTheTrimmedDraftAndAWhitespaceDraftRemovesTheDefinition) {
    ExploreGlossaryView& view = open();
    view.select("kpi");
    // The heard definition does not count as a saved one and does not enable the button. With
    // nothing saved and an empty draft there is no change to save.
    EXPECT_FALSE(view.saveButton()->isEnabled());
    view.definitionEditor()->setPlainText("  Key performance indicator \n");
    EXPECT_TRUE(view.saveButton()->isEnabled());
    view.saveButton()->click();
    EXPECT_EQ(state().glossaryDefinitions.at("kpi"), "Key performance indicator");
    EXPECT_EQ(undo->undoText(), "Edit Definition");
    EXPECT_FALSE(view.saveButton()->isEnabled()) << "the draft equals the saved definition";

    const int steps = undo->count();
    // Calls the method directly, past the disabled button, so the method itself must recognise an
    // unchanged draft and push no step.
    view.saveDefinition(*view.term("kpi"));
    EXPECT_EQ(undo->count(), steps) << "saving the same text changes nothing";

    // With a definition saved, a blank draft is a change: it erases the entry instead of storing
    // an empty text.
    view.definitionEditor()->setPlainText(" \n ");
    view.saveDefinition(*view.term("kpi"));
    EXPECT_FALSE(state().glossaryDefinitions.contains("kpi"));
}

TEST_F(ExploreGlossaryViewTest, CopiesTheVisibleTermsAsAVocabularyAndKeepsTheFilter) {
    ExploreGlossaryView& view = open();
    view.setFilter(ExploreGlossaryFilter::organization);
    view.copyVocabulary();
    // Orbit has no saved definition, so its line is the bare spelling.
    EXPECT_EQ(QApplication::clipboard()->text(), "Orbit");
    EXPECT_EQ(defaults->string(Rules::filterKey), "organization");

    view.setSearch("nothing like it");
    EXPECT_FALSE(view.noResults()->isHidden());
    // Copying an empty list replaces the earlier "Orbit" with an empty text instead of leaving it
    // on the clipboard.
    view.copyVocabulary();
    EXPECT_EQ(QApplication::clipboard()->text(), "");

    // A second page over the same store takes its filter from the defaults, which is how the
    // choice outlives a page.
    ExploreGlossaryView again(theme, *store, snapshot);
    EXPECT_EQ(again.filter(), ExploreGlossaryFilter::organization);
}

// The desktop turning dark with a term on screen: its kind badge, chart
// and heard lines are drawn in the dark theme, as on a page made dark.
TEST_F(ExploreGlossaryViewTest, ASwitchOfTheSchemeDrawsTheTermAsOneMadeInIt) {
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    open().select("kpi");
    serveLayout();
    // The application's palette changes first and the page's theme after it, with the layout
    // served in between, so the page also lives through the moment when the two disagree.
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::glossary, page, dark);
    serveLayout();
    const QImage picture = window.grab().toImage();

    QWidget other;
    // The sizes must be equal, or wrapping and widths would differ and the pictures could not
    // match.
    other.resize(window.size());
    auto* layout = new QVBoxLayout(&other);
    auto* made = new ExploreGlossaryView(dark, *store, snapshot, &other);
    layout->addWidget(made);
    other.setAttribute(Qt::WA_DontShowOnScreen);
    other.show();
    made->select("kpi");
    serveLayout();
    expectSamePicture(picture, other.grab().toImage(), "explore-glossary-scheme-switch");
    // The palette belongs to the whole application, so the tests that follow would otherwise start
    // dark.
    QApplication::setPalette(theme.windowPalette());
}

// A definition being typed when the desktop turns dark: the detail is made
// again in the dark theme, and the text, the keyboard focus and the place
// of the cursor stay, so that typing goes on where it was.
TEST_F(ExploreGlossaryViewTest, ADefinitionBeingTypedKeepsItsTextFocusAndCursorOverASwitchOfTheScheme) {
    // A window on screen and active: only such a window has the focus.
    page = new ExploreGlossaryView(theme, *store, snapshot, &window);
    ExploreGlossaryView& view = *page;
    window.layout()->addWidget(page);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view.select("kpi");
    view.definitionEditor()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(view.definitionEditor(), "Key indicator");
    // The editor returns a copy of its cursor, so the new position takes effect only when the copy
    // is set again. Position 3 is right behind "Key".
    QTextCursor place = view.definitionEditor()->textCursor();
    place.setPosition(3);
    view.definitionEditor()->setTextCursor(place);
    ASSERT_TRUE(view.definitionEditor()->hasFocus());

    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::glossary, &view, dark);
    // Fetched anew, since the detail was rebuilt and an editor pointer from before the switch
    // could be stale.
    QPlainTextEdit* editor = view.definitionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->textCursor().position(), 3);
    // Typed at position 3, between "Key" and " indicator". A cursor that had moved to the start or
    // the end would give a different text.
    QTest::keyClicks(editor, " performance");
    EXPECT_EQ(editor->toPlainText().toStdString(), "Key performance indicator");
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
