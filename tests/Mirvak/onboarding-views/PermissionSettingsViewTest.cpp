/*
 * Checks the permission settings pane on two levels: plain rules that turn permission facts into
 * texts, symbols and button states, and the real widget over a recorder with scripted permissions.
 * The rule tests fill the facts by hand and need no store. The pane tests first build a store,
 * usually run an access check, and only then create the view, which keeps working on that store.
 * From there they change a scripted answer, let a check carry it to the coordinator and read what
 * the pane shows.
 */
#include "Mirvak/onboarding-views/PermissionSettingsView.h"
#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/ui/Theme.h"
#include "tests/Mirvak/onboarding-views/OnboardingViewsFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace mirvak {
namespace {

using test::processEventsUntil;

// --- Rows ------------------------------------------------------------------------------

struct RowCase {
    SetupPermission permission;
    bool granted;
    // Counts for the screen row only; the accessibility and microphone rows set it to true so that
    // it can't be the cause of their result.
    bool sourcesVerified;
    // False only in microphone rows, where a granted permission without a usable device must not
    // count as verified.
    bool microphoneAvailable;
    // Whether the current recording choices need this permission. It changes the wording and the
    // symbol, but not the button: a screen that isn't granted offers "Allow access…" either way.
    bool required;
    // Matters for the microphone alone: without a grant, 0 still offers the request, while 1 and 2
    // lead to the settings and 1 also marks the button as restricted. The other rows carry 3 even
    // when not granted, which must not make them look allowed.
    int microphoneStatus;
    const char* button;
    const char* status;
    const char* symbol;
    bool restricted;
};

// Verified is derived as the coordinator does: screen needs its sources,
// the microphone an available device.
PermissionSettingsFacts factsOf(const RowCase& row) {
    PermissionSettingsFacts facts;
    facts.permission = row.permission;
    facts.granted = row.granted;
    facts.required = row.required;
    facts.sourcesVerified = row.sourcesVerified;
    facts.selectedMicrophoneAvailable = row.microphoneAvailable;
    facts.microphoneStatus = row.microphoneStatus;
    // Accessibility is verified by its grant alone. The first row, a granted screen whose sources
    // aren't verified, comes out false and so gets the exclamation mark instead of the check mark.
    facts.verified = row.granted && (row.permission != SetupPermission::screen || row.sourcesVerified) &&
                     (row.permission != SetupPermission::microphone || row.microphoneAvailable);
    return facts;
}

// The symbol follows one order: verified gives the check mark, otherwise required gives the
// exclamation mark, otherwise the info sign. So accessibility that is allowed but not required
// still gets the check mark, while a microphone that is allowed, not required and without a device
// gets the info sign.
TEST(PermissionSettingsRules, RowsFollowGrantVerificationRequirementAndMicrophoneStatus) {
    using P = SetupPermission;
    const RowCase cases[] = {
        {P::screen, true, false, true, true, 3, "Verify access", "Allowed · screen access needs verification",
         "exclamationmark.circle", false},
        {P::screen, true, true, true, true, 3, "Settings…", "Access verified", "checkmark.circle", false},
        {P::screen, false, false, true, true, 3, "Allow access…", "Access needed", "exclamationmark.circle", false},
        {P::screen, false, false, true, false, 3, "Allow access…", "Not required for your current recording preferences",
         "info.circle", false},
        {P::accessibility, false, true, true, true, 3, "Allow access…", "Access needed", "exclamationmark.circle",
         false},
        {P::accessibility, true, true, true, false, 3, "Settings…", "Allowed", "checkmark.circle", false},
        {P::microphone, false, true, true, true, 0, "Allow access…", "Access needed", "exclamationmark.circle", false},
        {P::microphone, false, true, true, true, 1, "Settings…", "Restricted by this computer’s settings",
         "exclamationmark.circle", true},
        {P::microphone, false, true, true, false, 2, "Settings…",
         "Not required for your current recording preferences", "info.circle", false},
        {P::microphone, true, true, false, true, 3, "Settings…", "Allowed · choose an available microphone below",
         "exclamationmark.circle", false},
        {P::microphone, true, true, false, false, 3, "Settings…", "Allowed", "info.circle", false},
        {P::microphone, true, true, true, true, 3, "Settings…", "Allowed", "checkmark.circle", false},
    };
    for (const RowCase& row : cases) {
        const PermissionSettingsFacts facts = factsOf(row);
        SCOPED_TRACE(PermissionSettingsFacts::title(row.permission) + " / " + row.status);
        EXPECT_EQ(facts.buttonTitle(), row.button);
        EXPECT_EQ(facts.statusText(), row.status);
        EXPECT_EQ(facts.statusSymbol(), row.symbol);
        EXPECT_EQ(facts.buttonRestricted(), row.restricted);
    }
    // Nothing is granted in fresh facts, so the button reads "Allow access…". Several rows can
    // show that same text at once; the permission's name in the accessible name tells them apart
    // for a screen reader.
    PermissionSettingsFacts accessibility;
    accessibility.permission = SetupPermission::accessibility;
    EXPECT_EQ(accessibility.accessibleButtonName(), "Allow access… for Accessibility");
}

TEST(PermissionSettingsRules, RequirementsMetOnlyWithWhatTheChoicesNeed) {
    SetupRequirements all;
    const SetupAccess nothing(false, false, false, false, false, false);
    const SetupAccess everything(true, true, true, true, true, false);
    // Differs from the full access only in the second flag, so the failure below can come from
    // nothing but the unverified screen. The last flag is false in the full access too, and the
    // requirements are still met.
    const SetupAccess unverifiedScreen(true, false, true, true, true, false);
    EXPECT_TRUE(PermissionSettingsFacts::requirementsMet(all, everything));
    EXPECT_FALSE(PermissionSettingsFacts::requirementsMet(all, unverifiedScreen));
    EXPECT_FALSE(PermissionSettingsFacts::requirementsMet(all, nothing));

    // With meetings and microphone off, the screen flag alone decides the next three results. It
    // has three states, true, absent and false, and only an explicit false drops the screen
    // requirement.
    SetupRequirements none;
    none.nativeMeetings = false;
    none.browserMeetings = false;
    none.includeMicrophone = false;
    none.includeScreenCapture = true;
    EXPECT_FALSE(PermissionSettingsFacts::requirementsMet(none, nothing)) << "screen counts while not false";
    none.includeScreenCapture = std::nullopt;
    EXPECT_FALSE(PermissionSettingsFacts::requirementsMet(none, nothing)) << "an absent flag counts as true";
    none.includeScreenCapture = false;
    EXPECT_TRUE(PermissionSettingsFacts::requirementsMet(none, nothing));
    // Browser meetings alone bring the accessibility requirement back, although native meetings,
    // microphone and screen all stay off.
    none.browserMeetings = true;
    EXPECT_FALSE(PermissionSettingsFacts::requirementsMet(none, nothing)) << "detection needs accessibility";
}

// --- Pane ------------------------------------------------------------------------------

class PermissionSettingsViewTest : public test::OnboardingViewsFixture {
protected:
    // Call makeStore() first, since the view is built on the store it creates. The width is fixed
    // at 620 and the height taken from the size hint, so the rows are laid out without being
    // shown.
    std::unique_ptr<PermissionSettingsView> makeView() {
        auto view = std::make_unique<PermissionSettingsView>(*store);
        view->resize(620, view->sizeHint().height());
        return view;
    }
    // Saves one light and one dark picture. Only the application's palette is put back at the end:
    // the view keeps the dark palette, the opened troubleshooting part and its last size, so
    // checks after this call should not depend on them.
    static void picture(PermissionSettingsView& view, const std::string& name) {
        const QPalette saved = QApplication::palette();
        for (const Theme& look : {Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false},
                                  Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}}) {
            QApplication::setPalette(look.windowPalette());
            view.setPalette(look.windowPalette());
            view.setAutoFillBackground(true);
            view.redraw();
            view.troubleshootingToggle()->setChecked(true);
            // The low height is temporary. It sets the width and lets the posted layout events run
            // with the troubleshooting part open, so that the size hint read next covers the whole
            // content.
            view.resize(620, 100);
            QCoreApplication::sendPostedEvents();
            view.resize(620, view.sizeHint().height());
            savePicture(view, name + (look.scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png"));
        }
        QApplication::setPalette(saved);
    }
};

TEST_F(PermissionSettingsViewTest, RowsShowTheDesktopAndDividersFollowScreenAndMicrophoneOnly) {
    makeStore();
    verifyAccess();
    auto view = makeView();
    EXPECT_EQ(view->row(SetupPermission::screen)->statusLabel()->text(), "Access verified");
    EXPECT_EQ(view->row(SetupPermission::microphone)->statusLabel()->text(), "Allowed");
    EXPECT_EQ(view->row(SetupPermission::accessibility)->statusLabel()->text(), "Access needed");
    EXPECT_EQ(view->row(SetupPermission::accessibility)->button()->text(), "Allow access…");
    EXPECT_EQ(view->row(SetupPermission::accessibility)->button()->accessibleName(),
              "Allow access… for Accessibility");
    EXPECT_NE(view->dividerAfter(SetupPermission::screen), nullptr);
    EXPECT_NE(view->dividerAfter(SetupPermission::microphone), nullptr);
    EXPECT_EQ(view->dividerAfter(SetupPermission::accessibility), nullptr);
    picture(*view, "permission-settings-access-needed");

    view->row(SetupPermission::accessibility)->button()->click();
    // The click only starts the request, and the answer may need the event loop. Waiting on the
    // coordinator's own flag, and stopping if it never comes, keeps the label checks below from
    // reading the old state.
    ASSERT_TRUE(processEventsUntil([&] { return onboarding().access().accessibility(); }));
    EXPECT_EQ(view->row(SetupPermission::accessibility)->statusLabel()->text(), "Allowed");
    EXPECT_EQ(view->row(SetupPermission::accessibility)->statusSymbol(), "checkmark.circle");
}

// Follows one pane through its life: accessibility missing, everything verified, setup completed,
// permission revoked. The steps build on each other, so their order matters.
TEST_F(PermissionSettingsViewTest, EnablingBlockWaitsForTheRequirementsAndDisappearsOnceCompleted) {
    makeStore();
    verifyAccess();
    auto view = makeView();
    EXPECT_FALSE(view->enablingBlock()->isHidden());
    EXPECT_EQ(view->enableButton()->text(), "Enable automatic recording");
    EXPECT_FALSE(view->enableButton()->isEnabled()) << "accessibility is missing";
    EXPECT_FALSE(view->troubleshooting()->isHidden());
    EXPECT_FALSE(view->dragRow()->isHidden());

    permissions->accessibility = true;
    // Changing the scripted answer alone tells the pane nothing; the check carries it to the
    // coordinator and from there to the view.
    verifyAccess();
    EXPECT_TRUE(view->enableButton()->isEnabled());
    EXPECT_TRUE(view->troubleshooting()->isHidden()) << "every required permission is verified";
    EXPECT_TRUE(view->dragRow()->isHidden()) << "screen and accessibility are granted";
    picture(*view, "permission-settings-ready");

    view->enableButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return onboarding().configuration().completed; }));
    EXPECT_TRUE(view->enablingBlock()->isHidden());

    // Revoked later: the block stays away, troubleshooting returns.
    permissions->accessibility = false;
    refreshAccess();
    // The block depends on the completed setup, not on the present access, so losing a permission
    // later doesn't offer enabling again. Troubleshooting does follow the present access and comes
    // back.
    EXPECT_TRUE(view->enablingBlock()->isHidden());
    EXPECT_FALSE(view->troubleshooting()->isHidden());
}

TEST_F(PermissionSettingsViewTest, EnableReadsEnableRecordingOutsideAutomaticMode) {
    OnboardingConfiguration configuration = freshConfiguration();
    // The mode has to be set before the store is made from this configuration. No access check is
    // needed, as the button's text depends on the mode and not on the permissions.
    configuration.mode = DetectionMode::monitor;
    makeStore(configuration);
    auto view = makeView();
    EXPECT_EQ(view->enableButton()->text(), "Enable recording");
}

TEST_F(PermissionSettingsViewTest, LockedWhileCheckingOrRecording) {
    makeStore();
    verifyAccess();
    auto view = makeView();
    EXPECT_TRUE(view->recordingNotice()->isHidden());
    // Holding the refreshes keeps the check under way, so the busy state lasts long enough to be
    // looked at. Without it the check could end before the first expectation.
    permissions->holdRefreshes = true;
    onboarding().checkAccess(true);
    ASSERT_TRUE(onboarding().isBusy());
    EXPECT_FALSE(view->checkAgainButton()->isEnabled());
    EXPECT_FALSE(view->microphonePicker()->isEnabled());
    EXPECT_FALSE(view->row(SetupPermission::screen)->button()->isEnabled());
    EXPECT_FALSE(view->troubleshootingContent()->isEnabled());
    EXPECT_FALSE(view->busyIndicator()->isHidden());
    // The hold is lifted before the waiting refreshes are released, so that later ones don't get
    // stuck and the wait for the end of the check can succeed.
    permissions->holdRefreshes = false;
    permissions->releaseRefreshes();
    ASSERT_TRUE(processEventsUntil([&] { return !onboarding().isBusy(); }));
    EXPECT_TRUE(view->checkAgainButton()->isEnabled());
    EXPECT_TRUE(view->busyIndicator()->isHidden());

    // A reserved start is enough to lock the pane; the test runs no recording. The checks follow
    // without processing events, so the view has to react to the reservation at once.
    store->setStartReservation(store->reserveStart());
    EXPECT_FALSE(view->recordingNotice()->isHidden());
    EXPECT_FALSE(view->checkAgainButton()->isEnabled());
    EXPECT_FALSE(view->enableButton()->isEnabled());
    EXPECT_FALSE(view->row(SetupPermission::accessibility)->button()->isEnabled());
    picture(*view, "permission-settings-recording");
}

TEST_F(PermissionSettingsViewTest, PollsWhileShownAndRefreshesOnEveryShow) {
    makeStore();
    verifyAccess();
    auto view = makeView();
    EXPECT_FALSE(view->pollTimer()->isActive());
    EXPECT_EQ(view->pollTimer()->interval(), 2000);
    // Taken after the access check and before the pane is shown, so that a higher count can come
    // only from what showing it sets off.
    const int before = permissions->listings;
    view->show();
    EXPECT_TRUE(view->pollTimer()->isActive());
    ASSERT_TRUE(processEventsUntil([&] { return !onboarding().isBusy(); }));
    EXPECT_GT(permissions->listings, before) << "the first refresh verifies the screen sources";
    view->hide();
    EXPECT_FALSE(view->pollTimer()->isActive());
    const int hidden = permissions->listings;
    // Showing the pane a second time must list the sources again, not merely restart the timer;
    // the count taken while it was hidden proves it.
    view->show();
    EXPECT_TRUE(view->pollTimer()->isActive());
    ASSERT_TRUE(processEventsUntil([&] { return !onboarding().isBusy(); }));
    EXPECT_GT(permissions->listings, hidden);
}

} // namespace
} // namespace mirvak
