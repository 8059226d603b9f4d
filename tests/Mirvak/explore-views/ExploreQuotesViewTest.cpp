// The Quotes page over a real recorder and a hand-made snapshot: the empty
// page, the header and the stored filter, star / hide / show hidden through
// the window's undo stack into defaults.json, the share menu's copied mark,
// the clipboard after each copy, opening a quote, the starred card's spring
// with and without reduced motion, the share image, and pictures of the
// board in one, two and three columns, light and dark.

#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreMasonryLayout.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreQuoteCard.h"
#include "Mirvak/explore-views/ExploreQuotesView.h"
#include "Mirvak/explore-views/ExploreSearchField.h"
#include "Mirvak/explore-views/QuoteShareCard.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/ui/MotionPreference.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

// Runs the Quotes board in a real widget tree and checks its cards, the stored state, the undo
// stack, the clipboard and rendered images. sample() supplies six quotes in the order the board
// gives them when nothing is starred, so tests pick cards by index from visibleQuotes(). Window
// places the page under a widget that also owns an undo stack, and storedState() rereads
// defaults.json to see what was saved. Reduced motion and the application palette are global, so a
// test that changes either one puts it back before it ends.
class ExploreQuotesViewTest : public ExploreViewsFixture {
protected:
    // marked chooses the origin: a marked moment or a transcript line. It does not touch the
    // score, so the caller has to give a marked quote the high score that puts it first.
    ExploreQuote quote(const std::string& meeting, const std::string& title, double offset, const std::string& text,
                       std::optional<std::string> speaker, double score, bool marked,
                       std::optional<std::string> note = std::nullopt) {
        ExploreQuote made;
        made.moment = momentOf(meeting, title, offset, std::move(speaker));
        made.moment.text = text;
        made.origin = marked ? ExploreQuote::Origin::moment : ExploreQuote::Origin::transcript;
        made.score = score;
        made.note = std::move(note);
        return made;
    }

    // Six quotes: a marked one of the user's with a note, then transcript
    // lines of falling score, one without a speaker.
    std::shared_ptr<const ExploreSnapshot> sample() {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        // Scores fall from 10 to 2.0 down the list, so without stars the board's order equals this
        // one. Index 3 is Ana's short quote, 4 her long one and 5 the last. A new quote must keep
        // the scores falling, or those indexes point elsewhere.
        snapshot->quotes = {
            quote(planningID, "Planning", 12, "We ship on Friday, whatever the review says.", std::string("You"), 10,
                  true, std::string("Launch date — agreed with design")),
            quote(weeklyID, "Weekly sync", 40, "Honestly, the café numbers are the best we have seen all year.",
                  std::string("Ben"), 4.0, false),
            quote(weeklyID, "Weekly sync", 95, "Nobody reads the status report; let's stop writing it.", std::nullopt,
                  3.5, false),
            quote(planningID, "Planning", 300, "If it is not in the plan, it is not happening.", std::string("Ana"),
                  3.0, false),
            quote(weeklyID, "Weekly sync", 610,
                  "The one thing I want everyone to take away is that the customers who stayed are the ones we "
                  "called in the first week, every one of them.",
                  std::string("Ana"), 2.5, false),
            quote(planningID, "Planning", 3725, "Ship it small, ship it often.", std::string("Ben"), 2.0, false),
        };
        return snapshot;
    }

    // The size decides how many columns the board has, and with it where the cards lie.
    struct Window {
        // Has to come before undo, whose initializer takes its address. The stack and the page are
        // its Qt children and are deleted with it.
        QWidget top;
        QUndoStack* undo = new QUndoStack(&top);
        ExploreQuotesView* page = nullptr;

        Window(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
               QSize size = {1100, 760}) {
            auto* layout = new QVBoxLayout(&top);
            layout->setContentsMargins(0, 0, 0, 0);
            page = new ExploreQuotesView(theme, store, std::move(snapshot), &top);
            layout->addWidget(page);
            top.resize(size);
            top.show();
            // Lets the layout place the cards, since tests read their geometry straight after
            // construction.
            QApplication::processEvents();
        }
    };

    // Reads the file through a new UserDefaults, so it sees what was really written and not the
    // store's memory. With nothing saved it returns a default state, which has no stars and no
    // hidden quotes.
    ExploreUserState storedState() const {
        const UserDefaults reread(folder.path() / "defaults.json");
        const auto data = reread.data(ExploreUserStore::defaultsKey);
        return data ? ExploreUserState::fromJSON(json::parse(*data)) : ExploreUserState{};
    }

    // Keeps the board's order, so front() is the card at the top.
    static std::vector<std::string> shownIDs(const ExploreQuotesView& page) {
        std::vector<std::string> ids;
        for (const ExploreQuote* each : page.visibleQuotes()) {
            ids.push_back(each->id());
        }
        return ids;
    }

    // The symbol's name is read from a dynamic property of the button, since an icon cannot be
    // compared by name. A button without the property would give an empty string.
    static QString shareSymbol(const ExploreQuoteCard& card) {
        return card.shareButton()->property("symbol").toString();
    }
};

TEST_F(ExploreQuotesViewTest, WithoutQuotesThePageIsOnlyItsEmptyState) {
    ExploreQuotesView page(theme, *store, std::make_shared<ExploreSnapshot>());
    ASSERT_NE(page.emptyState(), nullptr);
    EXPECT_EQ(page.searchField(), nullptr) << "no header";
    EXPECT_EQ(page.board(), nullptr);
    EXPECT_EQ(page.emptyState()->title()->text(), "No Quotes Yet");
    EXPECT_EQ(page.emptyState()->description()->text(),
              "Lines at marked moments and emphatic, self-contained sentences from transcripts collect here.");
    page.resize(900, 600);
    savePicture(page, "explore-quotes-empty.png");

    page.setSnapshot(sample());
    // The new snapshot swaps the empty state for a board on the same page, and the pointers
    // fetched from the page earlier are no longer current.
    EXPECT_EQ(page.emptyState(), nullptr);
    ASSERT_NE(page.board(), nullptr);
    EXPECT_EQ(page.visibleQuotes().size(), 6u);
}

TEST_F(ExploreQuotesViewTest, HeaderFilterAndSearch) {
    // Has to be stored before the window is made, because the page takes its first filter from the
    // settings.
    defaults->setString("explore.quotes.filter", "best");
    Window window(theme, *store, sample());
    ExploreQuotesView& page = *window.page;
    EXPECT_EQ(page.filter(), ExploreQuotesView::Filter::all) << "an unknown stored filter shows all";
    EXPECT_TRUE(page.filterButtons()->button(0)->isChecked());
    EXPECT_EQ(page.countLabel()->text(), "6 quotes");
    // isVisibleTo() asks whether the button would show when the page does, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(page.showHiddenButton()->isVisibleTo(&page));
    EXPECT_EQ(page.searchField()->placeholderText(), "Search quotes");
    EXPECT_LE(page.searchField()->maximumWidth(), 320);
    EXPECT_EQ(page.boardLayout()->count(), 6);

    // The Marked segment stores its raw value.
    page.filterButtons()->button(2)->click();
    EXPECT_EQ(page.filter(), ExploreQuotesView::Filter::moments);
    EXPECT_EQ(defaults->string("explore.quotes.filter"), "moments");
    EXPECT_EQ(page.countLabel()->text(), "1 quote");
    EXPECT_EQ(page.boardLayout()->count(), 1);

    // Typing narrows the board; cards are kept, not made again.
    page.setFilter(ExploreQuotesView::Filter::all);
    // Ana's card at score 3.0. It stays on the board through the search below, so the same pointer
    // must come back afterwards; a card made again would lose its state, such as the copied mark's
    // button.
    ExploreQuoteCard* anas = page.card(page.visibleQuotes()[3]->id());
    ASSERT_NE(anas, nullptr);
    // The capitals still match the speaker "Ana", who said two of the six quotes.
    QTest::keyClicks(page.searchField(), "ANA");
    EXPECT_EQ(page.search(), "ANA");
    EXPECT_EQ(page.countLabel()->text(), "2 quotes");
    EXPECT_EQ(page.card(anas->id()), anas);
    // Selects the text and deletes it with keys, so the clearing passes through the field's own
    // signals as the typing did.
    QTest::keyClick(page.searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page.searchField(), Qt::Key_Backspace);
    EXPECT_EQ(page.search(), "");
    EXPECT_EQ(page.countLabel()->text(), "6 quotes");

    // Under Starred with nothing starred: its own empty board.
    page.setFilter(ExploreQuotesView::Filter::starred);
    EXPECT_EQ(page.boardPlaceholder()->title()->text(), "No Starred Quotes");
    EXPECT_EQ(page.countLabel()->text(), "0 quotes");
    // One quote is the user's own, so this filter alone would show a card. The search empties the
    // board, and the placeholder then has the general text and not that of Starred.
    page.setFilter(ExploreQuotesView::Filter::mine);
    page.setSearch("zebra");
    EXPECT_EQ(page.boardPlaceholder()->title()->text(), "No Quotes");
    EXPECT_EQ(page.boardPlaceholder()->description()->text(), "Try another filter.");
}

TEST_F(ExploreQuotesViewTest, StarHideAndShowHiddenWithUndo) {
    // Cards then move at once, so the order and the places can be checked without waiting for an
    // animation.
    MotionPreference::setReduceMotion(true);
    Window window(theme, *store, sample());
    ExploreQuotesView& page = *window.page;
    // Copies, because visibleQuotes() gives pointers in board order and the indexes shift as soon
    // as a quote is starred or hidden.
    const ExploreQuote ana = *page.visibleQuotes()[3];
    const ExploreQuote ben = *page.visibleQuotes()[1];

    // Star: to the top, yellow, stored, one step named "Star Quote".
    page.card(ana.id())->starButton()->click();
    EXPECT_EQ(shownIDs(page).front(), ana.id());
    EXPECT_TRUE(page.card(ana.id())->starred());
    EXPECT_EQ(page.card(ana.id())->starButton()->toolTip(), "Unstar");
    EXPECT_EQ(storedState().starredQuotes, std::set<std::string>{ana.id()});
    ASSERT_EQ(window.undo->count(), 1);
    EXPECT_EQ(window.undo->undoText(), "Star Quote");
    EXPECT_FALSE(page.isAnimating()) << "reduced motion moves nothing";

    // Unstar: "Unstar Quote"; undo and redo under that name.
    page.toggleStar(ana);
    EXPECT_EQ(window.undo->undoText(), "Unstar Quote");
    EXPECT_TRUE(storedState().starredQuotes.empty());
    // The last step was the unstarring, so undoing it brings the star back instead of removing
    // one.
    window.undo->undo();
    QApplication::processEvents();
    EXPECT_EQ(storedState().starredQuotes, std::set<std::string>{ana.id()});
    EXPECT_EQ(shownIDs(page).front(), ana.id()) << "the page follows the undo";
    window.undo->redo();
    QApplication::processEvents();
    EXPECT_TRUE(storedState().starredQuotes.empty());

    // Hide two through the share menu's last item; the header counts them.
    QMenu* menu = page.card(ben.id())->shareMenu();
    menu->actions().back()->trigger();
    EXPECT_EQ(window.undo->undoText(), "Hide Quote");
    page.hide(ana);
    EXPECT_EQ(page.countLabel()->text(), "4 quotes");
    EXPECT_TRUE(page.showHiddenButton()->isVisibleTo(&page));
    EXPECT_EQ(page.showHiddenButton()->text(), "Show Hidden (2)");
    EXPECT_EQ(page.card(ben.id()), nullptr);
    // Takes back only the later of the two hides: Ana's quote returns and Ben's stays hidden,
    // which gives the 1 in the title.
    window.undo->undo();
    QApplication::processEvents();
    EXPECT_EQ(page.showHiddenButton()->text(), "Show Hidden (1)");
    window.undo->redo();
    QApplication::processEvents();
    EXPECT_EQ(storedState().hiddenQuotes, (std::set<std::string>{ana.id(), ben.id()}));

    // Show Hidden brings both back; one undo hides both again.
    const int steps = window.undo->count();
    page.showHiddenButton()->click();
    EXPECT_EQ(window.undo->undoText(), "Show Hidden Quotes");
    EXPECT_EQ(page.countLabel()->text(), "6 quotes");
    EXPECT_FALSE(page.showHiddenButton()->isVisibleTo(&page));
    // Both ids come back with a single undo, because Show Hidden clears the whole set in one step.
    window.undo->undo();
    QApplication::processEvents();
    EXPECT_EQ(storedState().hiddenQuotes, (std::set<std::string>{ana.id(), ben.id()}));
    EXPECT_EQ(page.countLabel()->text(), "4 quotes");
    window.undo->redo();
    QApplication::processEvents();
    EXPECT_EQ(window.undo->count(), steps + 1);

    // The same command with nothing hidden registers nothing.
    page.showHiddenQuotes();
    EXPECT_EQ(window.undo->count(), steps + 1);
    EXPECT_EQ(window.undo->undoText(), "Show Hidden Quotes");

    // Unstarring under Starred takes the card off the board.
    page.toggleStar(ben);
    page.setFilter(ExploreQuotesView::Filter::starred);
    EXPECT_EQ(shownIDs(page), std::vector<std::string>{ben.id()});
    page.toggleStar(ben);
    EXPECT_TRUE(page.visibleQuotes().empty());
    EXPECT_EQ(page.boardPlaceholder()->title()->text(), "No Starred Quotes");
    // The preference outlives the test, and the spring test needs motion to be on.
    MotionPreference::setReduceMotion(false);
}

TEST_F(ExploreQuotesViewTest, StarringSpringsTheCardToTheTop) {
    MotionPreference::setReduceMotion(false);
    Window window(theme, *store, sample());
    ExploreQuotesView& page = *window.page;
    // The lowest score puts it at the end of the board, so starring it gives the longest way to
    // travel. It is copied because the toggle changes the order.
    const ExploreQuote last = *page.visibleQuotes().back();
    ExploreQuoteCard* card = page.card(last.id());
    const QRect before = card->geometry();
    page.toggleStar(last);
    ASSERT_TRUE(page.isAnimating());
    // The new order applies at once but the card is still drawn at its old place. If the layout
    // moved it first, the animation would start from its own end.
    EXPECT_EQ(card->geometry(), before) << "it sets out from where it was";
    // The layout's place for it is the first frame of the board.
    ASSERT_TRUE(serveUntil([&] { return !page.isAnimating(); }));
    // The card's position is taken relative to the board's widget, where the first place lies one
    // padding in from the left and from the top.
    EXPECT_EQ(card->mapTo(page.board()->widget(), QPoint()),
              QPoint(ExploreQuotesView::boardPadding, ExploreQuotesView::boardPadding));

    // With reduced motion the card is at once where the layout puts it.
    MotionPreference::setReduceMotion(true);
    // The first star moved quote 5 to the front, so the last one is now quote 4. Its 2.5 beats the
    // 2.0 of the other starred quote, and it goes to the top in turn.
    const ExploreQuote other = *page.visibleQuotes().back();
    page.toggleStar(other);
    EXPECT_FALSE(page.isAnimating());
    QApplication::processEvents();
    EXPECT_EQ(page.card(other.id())->mapTo(page.board()->widget(), QPoint()).y(), ExploreQuotesView::boardPadding);
    MotionPreference::setReduceMotion(false);
}

TEST_F(ExploreQuotesViewTest, CopiesMarkTheShareMenuAndFillTheClipboard) {
    Window window(theme, *store, sample());
    ExploreQuotesView& page = *window.page;
    const ExploreQuote first = *page.visibleQuotes()[0];
    const ExploreQuote second = *page.visibleQuotes()[1];
    ExploreQuoteCard* one = page.card(first.id());
    ExploreQuoteCard* two = page.card(second.id());
    EXPECT_EQ(shareSymbol(*one), "ellipsis.circle");
    EXPECT_EQ(one->shareButton()->toolTip(), "Share and more");
    QStringList titles;
    for (QAction* action : one->shareMenu()->actions()) {
        // Separators have no text worth comparing, so a dash stands for them in both lists of
        // titles.
        titles << (action->isSeparator() ? "-" : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Copy with Citation", "Copy as Image", "Open in Meeting", "-", "Hide"}));

    // Copy with Citation from the share menu: the citation, and the mark.
    one->shareMenu()->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), first.citation());
    // The copied mark is one id held by the page, so marking a second card takes the mark off the
    // first.
    EXPECT_EQ(page.copiedID(), first.id());
    EXPECT_EQ(shareSymbol(*one), "checkmark");

    // Copy as Image from the other card's menu: an image 1,280 wide and the
    // citation; the mark moves over.
    two->shareMenu()->actions()[1]->trigger();
    // The clipboard owns this object and replaces it at the next copy, so it must be read before
    // anything else is copied.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasImage());
    // The image and the text travel together, so a program that takes no pictures can still paste
    // the citation.
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).width(), 1280);
    EXPECT_EQ(data->text().toStdString(), second.citation());
    EXPECT_EQ(shareSymbol(*one), "ellipsis.circle");
    EXPECT_EQ(shareSymbol(*two), "checkmark");

    // The context menu copies the same and leaves the mark alone.
    auto menu = page.menuFor(first.id());
    ASSERT_NE(menu, nullptr);
    QStringList context;
    for (QAction* action : menu->actions()) {
        context << (action->isSeparator() ? "-" : action->text());
    }
    // The head and the tail of the menu are compared separately, so entries may be added to the
    // part in between without breaking the test.
    EXPECT_EQ(context.mid(0, 4), (QStringList{"Star", "Copy with Citation", "Copy as Image", "-"}));
    EXPECT_EQ(context.mid(context.size() - 2), (QStringList{"-", "Hide"}));
    EXPECT_TRUE(context.contains("Open in Meeting")) << "the moment menu's items sit between";
    // Index 1 here, where the share menu has it at 0, because this menu begins with Star. The
    // clipboard held the second quote's citation, so finding the first one's shows that this entry
    // did copy.
    menu->actions()[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), first.citation());
    EXPECT_EQ(page.copiedID(), second.id());
    EXPECT_EQ(shareSymbol(*two), "checkmark");
    page.toggleStar(second);
    EXPECT_EQ(page.menuFor(second.id())->actions()[0]->text(), "Unstar");

    // A double click opens the meeting at the moment, like Open in Meeting
    // (the review starts 2 s before it).
    QTest::mouseDClick(one, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->meetingID, planningID);
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 10);
}

TEST_F(ExploreQuotesViewTest, TheShareImage) {
    // Held for the whole test, because spoken and longest are references into it.
    const std::shared_ptr<const ExploreSnapshot> snapshot = sample();
    const ExploreQuote& spoken = snapshot->quotes[3];
    const ExploreQuote& longest = snapshot->quotes[4];

    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    QuoteShareCard lightCard(spoken, Theme::toQColor(theme.accent()));
    const QImage light = lightCard.render();
    QuoteShareCard darkCard(spoken, Theme::toQColor(dark.accent()));
    const QImage darker = darkCard.render();
    ASSERT_FALSE(light.isNull());
    EXPECT_EQ(light.width(), 1280);
    EXPECT_DOUBLE_EQ(light.devicePixelRatio(), 2.0);
    // The card's height is in logical pixels and the image's in device pixels, twice as many at a
    // ratio of 2. The 1280 across is likewise 640 logical pixels.
    EXPECT_EQ(light.height(), lightCard.height() * 2);
    EXPECT_EQ(light.size(), darker.size());
    EXPECT_EQ(lightCard.meetingLabel()->text(), "Planning · Mar 4, 2025");
    EXPECT_EQ(lightCard.speakerLabel()->text(), "Ana");

    // White in a dark session; only the quotation mark takes the accent.
    const QPalette previous = QApplication::palette();
    // Switches the whole application to dark just for this rendering, to show that the card does
    // not pick up its background or text colours from the session.
    QApplication::setPalette(dark.windowPalette());
    const QImage inDarkSession = QuoteShareCard::image(spoken, Theme::toQColor(dark.accent()));
    QApplication::setPalette(previous);
    // Two opposite corners, close to the edges, must be pure white even though the palette is
    // dark.
    EXPECT_EQ(inDarkSession.pixelColor(4, 4), QColor(Qt::white));
    EXPECT_EQ(inDarkSession.pixelColor(1270, inDarkSession.height() - 4), QColor(Qt::white));
    EXPECT_EQ(inDarkSession.size(), light.size());
    // The label's geometry is in logical pixels and the loop below walks device pixels, so both
    // the corner and the size are doubled.
    const QRect mark(darkCard.symbolLabel()->geometry().topLeft() * 2, darkCard.symbolLabel()->geometry().size() * 2);
    int differentOutside = 0;
    int differentInside = 0;
    for (int y = 0; y < light.height(); ++y) {
        for (int x = 0; x < light.width(); ++x) {
            // The two images differ in the accent and in the session's palette. Any difference
            // outside the mark would mean the palette had reached the text or the background.
            if (light.pixel(x, y) != inDarkSession.pixel(x, y)) {
                ++(mark.contains(x, y) ? differentInside : differentOutside);
            }
        }
    }
    EXPECT_EQ(differentOutside, 0);
    // Guards the check above: if both accents were equal, the images would match everywhere and
    // nothing would be proved about the mark.
    EXPECT_GT(differentInside, 0) << "the accents of the two schemes differ";

    // A long quote grows the image, never its width; no speaker, an empty
    // speaker line.
    const QImage tall = QuoteShareCard::image(longest, Theme::toQColor(theme.accent()));
    EXPECT_EQ(tall.width(), 1280);
    EXPECT_GT(tall.height(), light.height());
    // The same text without a speaker, so the heights can be compared directly: a line that
    // collapsed when empty would make this image shorter.
    ExploreQuote nobody = spoken;
    nobody.moment.speaker.reset();
    QuoteShareCard anonymous(nobody, Theme::toQColor(theme.accent()));
    EXPECT_EQ(anonymous.speakerLabel()->text(), "");
    EXPECT_EQ(anonymous.render().height(), light.height()) << "the empty speaker line keeps its room";

    ASSERT_TRUE(light.save(QString::fromStdString(testArtifact("explore-quotes-share-light.png").string()), "PNG"));
    ASSERT_TRUE(darker.save(QString::fromStdString(testArtifact("explore-quotes-share-dark.png").string()), "PNG"));
    ASSERT_TRUE(tall.save(QString::fromStdString(testArtifact("explore-quotes-share-long.png").string()), "PNG"));

    // The page hands the card its own scheme's accent.
    ExploreQuotesView page(dark, *store, snapshot);
    // QImage compares pixels here, so this also shows that the page and a card made by hand
    // produce the same picture.
    EXPECT_EQ(page.shareImage(spoken), darker);
}

TEST_F(ExploreQuotesViewTest, PicturesOfTheBoard) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme shown = theme;
        shown.scheme = scheme;
        QApplication::setPalette(shown.windowPalette());
        const std::string suffix = scheme == Theme::Scheme::dark ? "dark" : "light";
        // width → columns
        for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{420, 1}, {760, 2}, {1100, 3}}) {
            MotionPreference::setReduceMotion(true);
            Window window(shown, *store, sample(), QSize(width, 820));
            // Only the two-column pictures show a starred card. Its star moves the third quote to
            // the front, so the first card is looked up after this.
            if (columns == 2) {
                window.page->toggleStar(*window.page->visibleQuotes()[2]);
            }
            QApplication::processEvents();
            ExploreQuoteCard* first = window.page->card(window.page->visibleQuotes()[0]->id());
            // The 48 is the board's padding of 24 on both sides, the same 24 that the first card's
            // position shows below. The width comes from the viewport, so a scroll bar that takes
            // up room is already left out.
            EXPECT_EQ(ExploreMasonryLayout::columns(window.page->board()->viewport()->width() - 48, 300, 14).count,
                      columns);
            EXPECT_EQ(first->mapTo(window.page->board()->widget(), QPoint()), QPoint(24, 24));
            savePicture(window.top,
                        "explore-quotes-" + std::to_string(columns) + "-columns-" + suffix + ".png");
            // The stars live in the shared store and would stay for the next window. With the
            // third quote still starred, index 2 in the dark pass would be the second quote, and
            // the board would end up with two stars.
            store->explore().user().update([](ExploreUserState& state) { state.starredQuotes.clear(); });
        }
    }
    MotionPreference::setReduceMotion(false);
    // Put back after both schemes, since the palette applies to the whole application.
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with the board on screen: the cards are drawn
// in the dark theme, as on a board made dark.
TEST_F(ExploreQuotesViewTest, ASwitchOfTheSchemeDrawsTheBoardAsOneMadeInIt) {
    // No card may be in motion when a picture is taken, or the two windows could be caught at
    // different moments.
    MotionPreference::setReduceMotion(true);
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    Window switched(theme, *store, sample());
    serveLayout();
    // Same order as when the desktop changes: the palette arrives first and the page is then given
    // the dark theme. The layout is served after each, so delayed redraws are finished before the
    // picture.
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::quotes, switched.page, dark);
    serveLayout();
    // Kept as an image before the second window is shown, so that window cannot affect it.
    const QImage picture = switched.top.grab().toImage();
    // Made with the palette already dark and the theme dark from the start. A colour the switched
    // page had kept from the light theme would show as a difference between the two.
    Window made(dark, *store, sample());
    serveLayout();
    expectSamePicture(picture, made.top.grab().toImage(), "explore-quotes-scheme-switch");
    MotionPreference::setReduceMotion(false);
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
