/*
 * Shows the real WindowPickerView over a scripted source and works it through clicks, keys and
 * scrolling, then checks the content state, the tiles, the buttons and the requests the sheet
 * makes. Showing the sheet starts its listing; answering that listing builds the tiles, and the
 * tiles in turn ask for previews. The fixture holds the source, the choices handed back and a
 * count of answered previews, so a test that replaces the source must keep that count in step. One
 * test checks the column rule alone, and the last saves pictures of the sheet in both colour
 * schemes.
 */
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerTile.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/recording/ScriptedWindowSource.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace mirvak {
namespace {

using test::item;
using test::ScriptedWindowSource;

using Items = std::vector<WindowPickerItem>;

// A preview that looks like a window: a title bar over a coloured page.
QImage windowPicture(QColor color, int width = 640, int height = 360) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    // At 640x360 the bar is 40 pixels high and the lighter block is 320x180, starting at 53,90.
    // Both scale with the size asked for.
    painter.fillRect(0, 0, width, height / 9, color.darker(160));
    painter.fillRect(width / 12, height / 4, width / 2, height / 2, color.lighter(130));
    return image;
}

QImage appIcon(QColor color) {
    QImage image(52, 52, QImage::Format_ARGB32);
    // A new QImage's pixels are uninitialised, so without this the two-pixel margin and the
    // corners outside the rounded square would hold arbitrary colours.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 48, 48), 12, 12);
    return image;
}

class WindowPickerViewTest : public testing::Test {
protected:
    // The palette belongs to the whole application, so a test that leaves the dark one set would
    // change how later tests look.
    void TearDown() override { QApplication::setPalette(Theme{}.windowPalette()); }

    // A sheet over the scripted source, shown (which starts its listing).
    std::unique_ptr<WindowPickerView> present(std::optional<std::uint32_t> selected = std::nullopt,
                                              bool previews = true) {
        // The model shares the source with the fixture, while the view takes over the model. The
        // callback captures the fixture, so the view must not outlive the test that holds it.
        auto model = std::make_unique<WindowPickerModel>(selected, source);
        auto view = std::make_unique<WindowPickerView>(std::move(model), previews, "Meeting window",
                                                       [this](const WindowChoice& choice) { chosen.push_back(choice); });
        view->show();
        return view;
    }
    Items meetingWindows() {
        Items items{item(11, "Zoom", "Zoom Meeting"), item(12, "Zoom", "Zoom Workplace"),
                    item(21, "Firefox", "Weekly sync – Google Meet"), item(31, "Slack", "Huddle in #design"),
                    item(41, "Microsoft Teams", "Planning | Microsoft Teams")};
        // The last window is left without an icon, so the sheet is also shown with a tile that has
        // none.
        items[0].appIcon = appIcon(QColor(0x2D, 0x8C, 0xFF));
        items[1].appIcon = appIcon(QColor(0x2D, 0x8C, 0xFF));
        items[2].appIcon = appIcon(QColor(0xE6, 0x60, 0x00));
        items[3].appIcon = appIcon(QColor(0x4A, 0x15, 0x4B));
        return items;
    }
    // Answers every preview request so far with a picture (or, for `failing`,
    // a failure).
    void answerPreviews(std::uint32_t failing = 0) {
        const QColor colors[] = {QColor(0x24, 0x5C, 0x9E), QColor(0x3A, 0x7D, 0x44), QColor(0xB0, 0x5A, 0x2A),
                                 QColor(0x6A, 0x3F, 0x9A), QColor(0x30, 0x30, 0x38)};
        // Starts after the requests already answered, so none is answered twice. The size is read
        // again on each turn, which also takes in requests made while answering.
        for (std::size_t index = answered; index < source->previews.size(); ++index) {
            const std::uint32_t id = source->previews[index].windowID;
            // The default of 0 matches no window in meetingWindows(), so every request then gets a
            // picture.
            if (id == failing) {
                source->answerPreview(index, test::failure("the window closed"));
            } else {
                // The tens of the id choose the colour: 11 and 12 share colour 1, 21 takes colour
                // 2. Window 41 gets a 640x300 picture, whose proportions differ from the others.
                source->answerPreview(index, windowPicture(colors[(id / 10) % 5], 640, id == 41 ? 300 : 360));
            }
        }
        answered = source->previews.size();
    }
    void save(QWidget& view, const std::string& name) {
        // Lets pending layout and paint events run first, so the picture shows the state just set
        // up. A failed assertion below ends only this helper; the calling test goes on, marked as
        // failed.
        QApplication::processEvents();
        ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }

    std::shared_ptr<ScriptedWindowSource> source = std::make_shared<ScriptedWindowSource>();
    std::vector<WindowChoice> chosen;
    // Index of the first preview request not yet answered. It refers to the current source, so it
    // must go back to 0 when the source is replaced and previews are answered again.
    std::size_t answered = 0;
};

TEST_F(WindowPickerViewTest, WhileListingRefreshIsDisabledAndNoSelectionIsShown) {
    auto view = present(11);
    ASSERT_EQ(source->listings.size(), 1u);
    EXPECT_EQ(view->contentState(), "loading");
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    // Window 11 is selected in the model from the start, but there is no item to show for it until
    // a listing contains it.
    EXPECT_FALSE(view->selectedItem());
    EXPECT_FALSE(view->useButton()->isEnabled());
    source->answerListing(0, meetingWindows());
    EXPECT_EQ(view->contentState(), "grid");
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    ASSERT_TRUE(view->selectedItem());
    EXPECT_EQ(view->selectedItem()->window.title, "Zoom Meeting");
}

TEST_F(WindowPickerViewTest, UseWindowHandsTheChoiceBackThenCloses) {
    auto view = present();
    source->answerListing(0, meetingWindows());
    // Return with nothing selected does nothing.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(view->isVisible());
    std::vector<WindowPickerTile*> tiles = view->tiles();
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[3]->item().window.app, "Slack");
    tiles[3]->click();
    // Clicking the selected tile again keeps it selected.
    view->tiles()[3]->click();
    EXPECT_TRUE(view->tiles()[3]->isSelected());
    EXPECT_TRUE(view->tiles()[3]->isChecked());
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1u);
    // The choice holds the title before the application, the reverse of the order item() takes
    // them in.
    EXPECT_EQ(chosen[0], (WindowChoice{31, "Huddle in #design", "Slack"}));
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

TEST_F(WindowPickerViewTest, CancelAndEscapeCloseWithoutAChoice) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        auto view = present();
        // Both passes share one source, so the sheet just shown made the last request: index 0 for
        // Cancel, index 1 for Escape.
        source->answerListing(source->listings.size() - 1, meetingWindows());
        // Selects a window first, so that an empty result proves the selection is discarded and
        // not merely missing.
        view->tiles()[0]->click();
        if (escape) {
            QTest::keyClick(view.get(), Qt::Key_Escape);
        } else {
            view->cancelButton()->click();
        }
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(view->result(), QDialog::Rejected);
    }
    EXPECT_TRUE(chosen.empty());
}

TEST_F(WindowPickerViewTest, ASearchThatHidesTheSelectionDisablesUseWindow) {
    auto view = present(11);
    source->answerListing(0, meetingWindows());
    EXPECT_TRUE(view->useButton()->isEnabled());
    QTest::keyClicks(view->searchField(), "slack");
    EXPECT_EQ(view->model().search(), "slack");
    EXPECT_EQ(view->tiles().size(), 1u);
    // The hidden window counts as no selection for the button, yet the model keeps its id. That is
    // why clearing the search brings the choice back without another click.
    EXPECT_FALSE(view->selectedItem());
    EXPECT_FALSE(view->useButton()->isEnabled());
    EXPECT_TRUE(view->findChild<QLabel*>("window-picker-selection-hint")->isVisibleTo(view.get()));
    view->searchField()->clear();
    // QLineEdit::clear() emits textChanged but not textEdited. Setting the model directly makes
    // its search empty whichever signal the field is followed by.
    view->model().setSearch("");
    EXPECT_TRUE(view->useButton()->isEnabled());
    EXPECT_EQ(view->model().selectedID(), 11u);

    QTest::keyClicks(view->searchField(), "no such window");
    EXPECT_EQ(view->contentState(), "no-results");
    EXPECT_EQ(view->findChild<QLabel*>("window-picker-unavailable-title")->text(), "No Results for “no such window”");
}

TEST_F(WindowPickerViewTest, FailedAndEmptyListingsSayWhatToDo) {
    auto view = present();
    source->answerListing(0, test::failure());
    EXPECT_EQ(view->contentState(), "problem");
    EXPECT_EQ(view->findChild<QLabel*>("window-picker-unavailable-title")->text(), "Windows unavailable");
    EXPECT_EQ(view->findChild<QLabel*>("window-picker-unavailable-description")->text(),
              "Could not load windows. Check screen recording access in Recording setup, then try again.");
    save(*view, "window-picker-problem.png");
    auto* tryAgain = view->findChild<QPushButton*>("window-picker-try-again");
    ASSERT_TRUE(tryAgain->isVisibleTo(view.get()));
    tryAgain->click();
    ASSERT_EQ(source->listings.size(), 2u);
    // Trying again requests a stop on the earlier listing's token, even though that listing has
    // already been answered.
    EXPECT_TRUE(source->listings[0].stop.stop_requested());
    // A successful answer with no windows is a state of its own, with other advice and no button
    // to try again.
    source->answerListing(1, Items{});
    EXPECT_EQ(view->contentState(), "empty");
    EXPECT_EQ(view->findChild<QLabel*>("window-picker-unavailable-description")->text(),
              "Open or restore the window you’d like to record, then click Refresh.");
    // Uses the pointer found before the second listing, so the button has to be hidden, not
    // deleted, when the content changes.
    EXPECT_FALSE(tryAgain->isVisibleTo(view.get()));
}

// Tab goes from the search through what the content shows, then to
// Refresh, Cancel and Use Window. Columns: the listing's answer; whether a
// tile is selected (which enables Use Window); the stops after the search
// ("tiles" for every tile shown, in the grid's order).
TEST_F(WindowPickerViewTest, TabGoesFromTheSearchThroughTheContentToTheButtons) {
    const struct {
        const char* name;
        bool fails;
        std::optional<std::uint32_t> selected;
        std::vector<std::string> stops;
    } rows[] = {
        {"a grid, nothing chosen", false, std::nullopt, {"tiles", "window-picker-refresh", "window-picker-cancel"}},
        {"a grid, a window chosen",
         false,
         21,
         {"tiles", "window-picker-refresh", "window-picker-cancel", "window-picker-use"}},
        {"a failed listing",
         true,
         std::nullopt,
         {"window-picker-try-again", "window-picker-refresh", "window-picker-cancel"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new source for each row, so the sheet's listing is index 0 every time.
        source = std::make_shared<ScriptedWindowSource>();
        auto view = present(row.selected);
        // Keyboard focus belongs to the active window; without this, QApplication::focusWidget()
        // would not report the search field.
        QApplication::setActiveWindow(view.get());
        if (row.fails) {
            source->answerListing(0, test::failure());
        } else {
            source->answerListing(0, meetingWindows());
        }
        QApplication::processEvents();
        std::vector<QWidget*> expected;
        for (const std::string& stop : row.stops) {
            if (stop == "tiles") {
                const std::vector<WindowPickerTile*> tiles = view->tiles();
                // With no tiles the expected stops would simply shrink and the row could pass
                // without testing the grid.
                ASSERT_FALSE(tiles.empty());
                expected.insert(expected.end(), tiles.begin(), tiles.end());
            } else {
                expected.push_back(view->findChild<QWidget*>(QString::fromStdString(stop)));
            }
        }
        view->searchField()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), view->searchField());
        // Each Tab goes to whatever has the focus now, so one wrong stop also shifts those after
        // it. Use Window appears only in the row with a selection, because Tab skips a disabled
        // button.
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next)
                << "Tab went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing")
                << " instead of " << next->objectName().toStdString();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), view->searchField()) << "and round to the search again";
    }
}

TEST_F(WindowPickerViewTest, WithPreviewsOffNoPictureIsAskedForAndTilesSayAudioSource) {
    auto view = present(std::nullopt, false);
    source->answerListing(0, meetingWindows());
    EXPECT_TRUE(source->previews.empty());
    for (WindowPickerTile* tile : view->tiles()) {
        EXPECT_EQ(tile->previewCaption(), "Audio source");
    }
    // Switching previews on asks for all five pictures for the tiles already shown, with no new
    // listing.
    view->setPreviewsEnabled(true);
    EXPECT_EQ(source->previews.size(), 5u);
}

TEST_F(WindowPickerViewTest, OnlyVisibleTilesExistAndAskForPreviews) {
    Items many;
    for (std::uint32_t id = 1; id <= 200; ++id) {
        many.push_back(item(id, "App " + std::to_string(id), "Window " + std::to_string(id)));
    }
    auto view = present();
    source->answerListing(0, many);
    const std::size_t shown = view->tiles().size();
    EXPECT_LT(shown, 40u);
    // One request per existing tile: the windows out of view cost neither a widget nor a picture
    // until they are scrolled to.
    EXPECT_EQ(source->previews.size(), shown);
    auto* scroll = view->findChild<QScrollArea*>("window-picker-grid");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_EQ(view->tiles().back()->item().window.id, 200u);
    // The tiles that went away cancelled their requests.
    EXPECT_TRUE(source->previews.front().stop.stop_requested());
    EXPECT_LT(view->tiles().size(), 40u);
}

TEST_F(WindowPickerViewTest, AFailedPreviewSaysSoAndTheWindowStaysSelectable) {
    auto view = present();
    source->answerListing(0, meetingWindows());
    answerPreviews(31);
    // Index 3 is window 31, the one whose preview was made to fail.
    WindowPickerTile* huddle = view->tiles()[3];
    EXPECT_EQ(huddle->previewCaption(), "Preview unavailable");
    huddle->click();
    EXPECT_TRUE(view->useButton()->isEnabled());
}

TEST(WindowPickerViewRulesTest, TheGridHasAsManyColumnsOfAtLeast210AsFit) {
    // Scroll area width, columns.
    const std::pair<int, int> rows[] = {{100, 1}, {258, 1}, {483, 1}, {484, 2}, {710, 3}, {760, 3}, {936, 4}};
    for (const auto& [width, columns] : rows) {
        SCOPED_TRACE(width);
        EXPECT_EQ(WindowPickerView::columnCount(width), columns);
    }
}

// Compares no pixels: it fails only when a picture cannot be saved. The order of the steps
// matters, as each picture catches the sheet between two answers.
TEST_F(WindowPickerViewTest, PicturesOfTheSheet) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const std::string suffix = scheme == Theme::Scheme::dark ? "-dark" : "-light";
        Theme theme;
        theme.scheme = scheme;
        // Set before the sheet is built, so its widgets start out with this scheme's colours.
        QApplication::setPalette(theme.windowPalette());
        source = std::make_shared<ScriptedWindowSource>();
        answered = 0;
        auto view = present(21);
        save(*view, "window-picker-loading" + suffix + ".png");
        source->answerListing(0, meetingWindows());
        save(*view, "window-picker-previews-loading" + suffix + ".png");
        // Window 12 fails, so the finished picture shows an unavailable preview beside loaded ones
        // and the selected window 21.
        answerPreviews(12);
        save(*view, "window-picker" + suffix + ".png");
        view->setPreviewsEnabled(false);
        save(*view, "window-picker-audio-only" + suffix + ".png");
    }
}

} // namespace
} // namespace mirvak
