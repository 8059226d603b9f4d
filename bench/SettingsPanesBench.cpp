// The first paint of the settings window's AI and Integrations tabs, the
// latter also with 500 collections. The keyring read and the settings
// file's read start when a pane is shown, after its first paint, so they
// are not part of it. Targets: under 100 ms each.
#include "bench/OffscreenApplication.h"
#include "Mirvak/settings/AISettingsModel.h"
#include "Mirvak/settings/AISettingsView.h"
#include "Mirvak/settings/IntegrationsSettingsModel.h"
#include "Mirvak/settings/IntegrationsSettingsView.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "tests/support/MemorySecretStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "Mirvak/assistant/LLMAPIKeyStore.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(); }

fs::path scratchFolder() {
    static const fs::path folder = [] {
        char pattern[] = "/tmp/mirvak-settings-bench.XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    return folder;
}

void BM_AISettingsFirstPaint(benchmark::State& state) {
    application();
    auto secrets = std::make_shared<MemorySecretStore>();
    LLMAPIKeyStore openAI(LLMProvider::openAI, secrets);
    LLMAPIKeyStore anthropic(LLMProvider::anthropic, secrets);
    for (auto _ : state) {
        AISettingsModel::Services services;
        services.defaults = std::make_shared<UserDefaults>(scratchFolder() / "defaults.json");
        services.keys = [&](LLMProvider provider) -> LLMAPIKeyStore& {
            return provider == LLMProvider::anthropic ? anthropic : openAI;
        };
        services.transport = CurlLLMTransport::shared();
        AISettingsView view(new AISettingsModel(std::move(services)));
        view.resize(720, 780);
        benchmark::DoNotOptimize(view.grab().isNull());
    }
}
BENCHMARK(BM_AISettingsFirstPaint)->Unit(benchmark::kMillisecond);

void BM_IntegrationsSettingsFirstPaint(benchmark::State& state) {
    application();
    std::vector<MeetingCollection> collections;
    for (int index = 0; index < state.range(0); ++index) {
        collections.push_back({"C" + std::to_string(index), "Collection " + std::to_string(state.range(0) - index), {}});
    }
    for (auto _ : state) {
        auto* model = new IntegrationsSettingsModel({scratchFolder() / "library", scratchFolder() / "bin", {}});
        model->setCollections(collections);
        IntegrationsSettingsView view(model);
        view.resize(720, 780);
        benchmark::DoNotOptimize(view.grab().isNull());
    }
}
BENCHMARK(BM_IntegrationsSettingsFirstPaint)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
