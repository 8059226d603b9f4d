// The recorder's processing takes the summary provider from the AI
// settings, so that planned summaries go where the user chose.
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "Mirvak/assistant/AIPreferences.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"

namespace mirvak::test {
namespace {

// Builds a recorder with the standard processing coordinator and compares the summary settings it
// ends up with against the AI preferences. The preferences travel two ways: saved to the defaults
// before the store is built, or handed to a running coordinator with applyAIPreferences.
// SummaryProviderHandOver turns the summary settings back into a configuration, so both sides can
// be compared as one value.
class RecorderSummaryProvider : public RecorderFixture {
protected:
    // The recorder with its standard processing coordinator, as the
    // application builds it.
    std::unique_ptr<RecorderStore> storeWithStandardProcessing() {
        RecorderEnvironment standard = environment();
        // Without a factory the store makes the standard coordinator itself.
        standard.makeProcessing = nullptr;
        std::filesystem::create_directories(libraryRoot());
        return std::make_unique<RecorderStore>(Archive(libraryRoot()), standard);
    }
};

TEST_F(RecorderSummaryProvider, EachAIProviderReachesTheSummarySettings) {
    const struct {
        const char* name;
        LLMProvider provider;
    } rows[] = {{"OpenAI", LLMProvider::openAI},
                {"Anthropic", LLMProvider::anthropic},
                {"local server", LLMProvider::openAICompatible}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AIPreferences ai;
        ai.provider = row.provider;
        ai.localModel = "qwen3:8b";
        // Saved before the store is built, so that the new coordinator finds the provider already
        // there.
        ai.save(*defaults);
        auto store = storeWithStandardProcessing();
        // Fatal, because the pointer is dereferenced next.
        ASSERT_NE(store->processing(), nullptr);
        const SummaryPreferences summary = store->processing()->preferences().summarySettings();
        EXPECT_EQ(SummaryProviderHandOver::configuration(summary), ai.configuration());
    }
}

TEST_F(RecorderSummaryProvider, TheAISettingsHandTheirProviderOverOnlyWhenItChanges) {
    auto store = storeWithStandardProcessing();
    ProcessingCoordinator& processing = *store->processing();
    AIPreferences ai;
    ai.provider = LLMProvider::anthropic;
    processing.applyAIPreferences(ai);
    EXPECT_EQ(SummaryProviderHandOver::configuration(processing.preferences().summarySettings()), ai.configuration());
    EXPECT_EQ(ProcessingPreferences::load(*defaults), processing.preferences()) << "saved";

    // Removing the saved copy makes a needless second save visible: the key would be back.
    defaults->remove("processing.preferences");
    processing.applyAIPreferences(ai);
    EXPECT_FALSE(defaults->data("processing.preferences")) << "the same provider again saves nothing";
}

} // namespace
} // namespace mirvak::test
