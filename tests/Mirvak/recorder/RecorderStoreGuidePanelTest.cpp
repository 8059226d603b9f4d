// The permission and browser guide panel as the recorder drives it, with a
// panel that records what it is told: when it shows, what it follows, the
// handoff flag, and hiding while recording.
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/PermissionGuidePanel.h"

namespace mirvak::test {
namespace {

class RecordingPanel : public PermissionGuidePanel {
public:
    struct Shown {
        Content content;
        std::optional<std::string> companion;
        bool companionAllowsFileManager;
        std::string title;
        bool handoff;
    };
    void show(Content content, std::optional<std::string> companion, bool companionAllowsFileManager,
              std::string title, bool handoff) override {
        shown.push_back({content, std::move(companion), companionAllowsFileManager, std::move(title), handoff});
        visible = true;
    }
    void hide() override { visible = false; }
    std::vector<Shown> shown;
    bool visible = false;
};

class GuidePanel : public RecorderFixture {
protected:
    std::unique_ptr<RecorderStore> makePanelStore() {
        RecorderEnvironment surroundings = environment();
        surroundings.makePermissionGuidePanel = [this] {
            ++panelsMade;
            return panel;
        };
        auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), surroundings);
        store->onboarding().present();
        return store;
    }
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
    int panelsMade = 0;
};

TEST_F(GuidePanel, TheBrowserGuideFollowsTheConfiguredBrowserOrChrome) {
    // Columns: the configured browser key and the companion followed.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"edge", "com.microsoft.edgemac"}, {"brave", "com.brave.Browser"}, {"opera", "com.google.Chrome"}};
    for (const auto& [browser, companion] : rows) {
        SCOPED_TRACE(browser);
        panel = std::make_shared<RecordingPanel>();
        auto store = makePanelStore();
        OnboardingConfiguration setup = store->onboarding().configuration();
        setup.browser = browser;
        store->onboarding().setConfiguration(setup);
        store->onboarding().presentBrowserGuide();
        ASSERT_EQ(panel->shown.size(), 1u);
        EXPECT_EQ(panel->shown.back().content, PermissionGuidePanel::Content::browserConnectionGuide);
        EXPECT_EQ(panel->shown.back().companion, companion);
        EXPECT_TRUE(panel->shown.back().companionAllowsFileManager);
        EXPECT_EQ(panel->shown.back().title, "Mirvak browser connection");
        EXPECT_FALSE(panel->shown.back().handoff);
    }
}

TEST_F(GuidePanel, TheHandoffIsOnOnlyForAnOpenedUngrantedScreenOrAccessibilityPermission) {
    // Columns: the permission, whether the guide opened the settings,
    // whether screen access is missing, and the handoff flag.
    struct Row {
        SetupPermission permission;
        bool openedSettings;
        bool screenMissing;
        bool handoff;
    };
    const std::vector<Row> rows = {
        {SetupPermission::screen, true, true, true},
        {SetupPermission::screen, true, false, false},
        {SetupPermission::screen, false, true, false},
        {SetupPermission::microphone, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(row.permission) << row.openedSettings
                                        << row.screenMissing);
        desktop.screenCapture = !row.screenMissing;
        panel = std::make_shared<RecordingPanel>();
        auto store = makePanelStore();
        store->onboarding().refreshAccess();
        store->onboarding().guidePermission(row.permission, row.openedSettings);
        ASSERT_FALSE(panel->shown.empty());
        EXPECT_EQ(panel->shown.back().content, PermissionGuidePanel::Content::permissionCompanion);
        EXPECT_EQ(panel->shown.back().companion, std::nullopt);
        EXPECT_EQ(panel->shown.back().title, "Mirvak permission guide");
        EXPECT_EQ(panel->shown.back().handoff, row.handoff);
    }
}

TEST_F(GuidePanel, ThePanelHidesWhileRecordingAndComesBackWhileTheStepIsOpen) {
    auto store = makePanelStore();
    store->onboarding().guidePermission(SetupPermission::screen, false);
    EXPECT_TRUE(panel->visible);
    store->setIsPaused(true);
    store->updatePermissionGuidePanel();
    EXPECT_FALSE(panel->visible);
    store->setIsPaused(false);
    store->updatePermissionGuidePanel();
    EXPECT_TRUE(panel->visible);
    EXPECT_EQ(panelsMade, 1);

    // Closing it ends both guides.
    panel->onClose();
    EXPECT_EQ(store->onboarding().guidedPermission(), std::nullopt);
    EXPECT_FALSE(panel->visible);
}

TEST_F(GuidePanel, NoPanelIsMadeWhileNothingIsGuidedOrTheSetupIsHidden) {
    auto store = makePanelStore();
    store->updatePermissionGuidePanel();
    store->onboarding().dismiss();
    store->onboarding().guidePermission(SetupPermission::microphone, true);
    EXPECT_EQ(panelsMade, 0);
    EXPECT_EQ(store->permissionGuidePanel(), nullptr);
}

} // namespace
} // namespace mirvak::test
