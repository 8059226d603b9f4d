/*
 * Covers choosing the shortcut that marks a moment, from the settings view through the store to
 * the saved defaults, and the button that displays it. The view edits a draft, and nothing reaches
 * the store until a save. A save calls the store's applyMomentShortcut hook, which the tests
 * replace to record the wanted shortcut or to throw. If the hook throws, the shortcut in force and
 * the stored defaults stay as they were. A table test covers the button's status line, and the
 * last test renders pictures in both colour schemes.
 */
#include "Mirvak/meeting/MarkMomentButton.h"
#include "Mirvak/meeting/MomentShortcutSettingsView.h"

#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/DomainError.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"
#include "tests/Mirvak/meeting/RecorderFixture.h"
#include "tests/support/app/ToldNotice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace mirvak::test {
namespace {

class MomentShortcutSettingsTest : public RecorderFixture {
protected:
    // Names the four modifier flags, which are easy to mix up as bare booleans. The command flag
    // is displayed as Super: "k" with command and shift reads "Shift+Super+K".
    static MomentShortcut shortcut(std::string key, bool command, bool control, bool option, bool shift) {
        return {std::move(key), command, control, option, shift};
    }
};

// Walks one draft through the reasons Save can be disabled: unchanged at Ctrl+M, no modifier left
// with M alone, and taken with Super+Q. Adding Alt to the last one makes it acceptable.
TEST_F(MomentShortcutSettingsTest, SaveIsOfferedOnlyForAnAcceptableChange) {
    MomentShortcutSettingsView view(*store);
    EXPECT_EQ(view.currentLabel()->text(), "Ctrl+M");
    EXPECT_EQ(view.keyPicker()->currentText(), "M");
    EXPECT_TRUE(view.ctrlToggle()->isChecked());
    // An unchanged draft disables Save without a problem text, unlike the refused drafts below.
    EXPECT_FALSE(view.saveButton()->isEnabled()) << "the draft is the shortcut in force";
    EXPECT_FALSE(view.problemLabel()->isVisibleTo(&view));

    view.ctrlToggle()->click(); // only "m" left
    EXPECT_FALSE(view.saveButton()->isEnabled());
    EXPECT_EQ(view.problemLabel()->text().toStdString(), MomentShortcut::chooseKeyMessage);
    EXPECT_TRUE(view.problemLabel()->isVisibleTo(&view));

    // The picker's items carry the key in lower case as their data, while the visible text is
    // upper case, so the lookup uses "q".
    view.keyPicker()->setCurrentIndex(view.keyPicker()->findData("q"));
    view.superToggle()->click();
    EXPECT_EQ(view.problemLabel()->text().toStdString(), MomentShortcut::takenMessage);
    EXPECT_FALSE(view.saveButton()->isEnabled());
    view.altToggle()->click();
    EXPECT_FALSE(view.problemLabel()->isVisibleTo(&view));
    EXPECT_TRUE(view.saveButton()->isEnabled());

    // Restore Default saves nothing by itself.
    const std::string before = storedDefaults();
    view.restoreButton()->click();
    // The store still holds the default, so restoring it makes the draft equal to the shortcut in
    // force and Save goes off again.
    EXPECT_EQ(view.draft(), MomentShortcut::defaultShortcut());
    EXPECT_FALSE(view.saveButton()->isEnabled());
    EXPECT_EQ(storedDefaults(), before);
}

TEST_F(MomentShortcutSettingsTest, ASaveMovesTheHotKeyStoresAndShowsSavedUntilTheNextEdit) {
    std::vector<MomentShortcut> applied;
    // Stands in for the registration of the hot key. Returning normally counts as success, so the
    // store goes on to keep the new shortcut.
    store->applyMomentShortcut = [&](const MomentShortcut& wanted) { applied.push_back(wanted); };
    MomentShortcutSettingsView view(*store);
    view.show();
    // Created before the save and not refreshed by the test, so its new label text must come from
    // the store's change.
    MarkMomentButton button(*store);
    view.setDraft(shortcut("k", true, false, false, true));
    view.saveButton()->click();
    EXPECT_EQ(toldBeside(view.savedLabel()), QString("Shortcut saved.")) << "a reader hears the change took";
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].displayText(), "Shift+Super+K");
    EXPECT_EQ(store->momentShortcut(), shortcut("k", true, false, false, true));
    // Reads the defaults file again through a new UserDefaults, which proves the shortcut was
    // written out and not just held by the store.
    EXPECT_EQ(MomentShortcut::load(UserDefaults(defaults->file())), shortcut("k", true, false, false, true));
    EXPECT_EQ(view.currentLabel()->text(), "Shift+Super+K");
    EXPECT_EQ(button.shortcutLabel()->text(), "Shift+Super+K") << "the button follows at once";
    EXPECT_TRUE(view.savedLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.savedLabel()->text(), "Shortcut saved.");
    EXPECT_FALSE(view.saveButton()->isEnabled());

    view.shiftToggle()->click();
    EXPECT_FALSE(view.savedLabel()->isVisibleTo(&view)) << "any edit clears it";
}

// A failing hook must leave no trace: the store, the current label and the stored defaults all
// keep the old shortcut, and the hook's own message is shown unaltered.
TEST_F(MomentShortcutSettingsTest, AHotKeyFailureShowsItsMessageAndStoresNothing) {
    const std::string message =
        "Shift+Super+J could not be registered. It may already be used by another app. Your previous shortcut is "
        "unchanged.";
    store->applyMomentShortcut = [&](const MomentShortcut&) {
        throw DomainError(MomentShortcut::errorDomain, MomentShortcut::taken, message);
    };
    MomentShortcutSettingsView view(*store);
    view.show();
    const std::string before = storedDefaults();
    view.setDraft(shortcut("j", true, false, false, true));
    view.saveButton()->click();
    EXPECT_EQ(toldBeside(view.problemLabel()), QString::fromStdString(message)) << "a reader hears the refusal";
    // Nothing may be announced beside the saved label, or a reader would hear a success along with
    // the failure.
    EXPECT_EQ(toldBeside(view.savedLabel()), std::nullopt);
    EXPECT_EQ(view.problemLabel()->text().toStdString(), message);
    EXPECT_TRUE(view.problemLabel()->isVisibleTo(&view));
    EXPECT_EQ(store->momentShortcut(), MomentShortcut::defaultShortcut());
    EXPECT_EQ(view.currentLabel()->text(), "Ctrl+M");
    EXPECT_EQ(storedDefaults(), before);
    EXPECT_FALSE(view.isSaved());

    view.altToggle()->click();
    EXPECT_FALSE(view.problemLabel()->isVisibleTo(&view)) << "an edit clears the failure";
}

// Several facts can hold at once, and the status picks by priority: a problem wins over a marked
// moment, and a marked moment wins over the paused hint. With recording running and nothing to
// report, the status is the default one.
TEST(MarkMomentButtonStatus, TheFirstCaseThatApplies) {
    using Kind = MarkMomentButton::Status::Kind;
    // The offset is in seconds, so 5 shows up as "0:05" in the expected texts.
    const MomentMarker marked{"m", 5, "", ""};
    const struct {
        const char* name;
        MarkMomentButton::Facts facts;
        MarkMomentButton::Status status;
    } cases[] = {
        {"no recording", {false, false, std::nullopt, std::nullopt}, {Kind::hint, "Start a recording to mark moments."}},
        {"paused", {false, true, std::nullopt, std::nullopt}, {Kind::hint, "Available while recording is running."}},
        {"ready", {true, true, std::nullopt, std::nullopt}, {}},
        {"marked", {true, true, marked, std::nullopt}, {Kind::marked, "Marked at 0:05"}},
        {"a problem before a marked moment", {true, true, marked, std::string("Moment in A could not be saved: x")}, {Kind::problem, "Moment in A could not be saved: x"}},
        {"marked while paused", {false, true, marked, std::nullopt}, {Kind::marked, "Marked at 0:05"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MarkMomentButton::status(row.facts), row.status);
    }
}

// Saves pictures of the view with an acceptable, a refused and a saved shortcut, and of the idle
// button, once per colour scheme. Apart from the check that the save succeeded, nothing is
// compared here.
TEST_F(MomentShortcutSettingsTest, Pictures) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        useScheme(scheme);
        const std::string suffix = scheme == Theme::Scheme::light ? "-light.png" : "-dark.png";
        MomentShortcutSettingsView valid(*store);
        valid.setDraft(shortcut("k", false, true, true, false));
        // The width is fixed and the height comes from the size hint, read after the draft is set,
        // because a draft can bring up a problem text.
        valid.resize(520, valid.sizeHint().height());
        valid.show();
        saveArtifact(valid, "meeting-shortcut-valid" + suffix);
        MomentShortcutSettingsView refused(*store);
        refused.setDraft(shortcut("q", true, false, false, false));
        refused.resize(520, refused.sizeHint().height());
        refused.show();
        saveArtifact(refused, "meeting-shortcut-problem" + suffix);

        MomentShortcutSettingsView saved(*store);
        saved.setDraft(shortcut("k", false, true, true, false));
        saved.saveDraft();
        ASSERT_TRUE(saved.isSaved());
        saved.resize(520, saved.sizeHint().height());
        saved.show();
        saveArtifact(saved, "meeting-shortcut-saved" + suffix);
        // The store outlives the loop pass. Without this reset the button below would show the
        // shortcut just saved, and in the dark pass the "valid" draft would already be the one in
        // force, so its picture would differ from the light one.
        store->setMomentShortcut(MomentShortcut::defaultShortcut());

        MarkMomentButton button(*store);
        button.resize(360, button.sizeHint().height());
        button.show();
        saveArtifact(button, "meeting-mark-moment-idle" + suffix);
    }
    // Puts the light scheme back after the dark pass, so that the dark one does not stay in effect
    // after this test.
    useScheme(Theme::Scheme::light);
}

} // namespace
} // namespace mirvak::test
