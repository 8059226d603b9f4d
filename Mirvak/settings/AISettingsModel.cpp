/*
 * Turns what the pane reports into stored preferences, keyring work and connection tests, and
 * reports back through changed(). A preference edit changes the working copy, is saved and then
 * handed on. Key work and tests go to a worker as a future, whose continuation on the GUI thread
 * writes the outcome and emits again. The slow paths share busy_, message_ and problem_: a start
 * sets the first and clears the others, and the continuation fills one in and ends busy_.
 */
#include "Mirvak/settings/AISettingsModel.h"

#include "Mirvak/assistant/LLMAPIKeyStore.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/settings/AISettingsRules.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <utility>

namespace mirvak {

AISettingsModel::Services AISettingsModel::Services::standard(ProcessingCoordinator* processing) {
    Services services;
    services.defaults = std::make_shared<UserDefaults>();
    services.keys = [](LLMProvider provider) -> LLMAPIKeyStore& { return LLMAPIKeyStore::shared(provider); };
    services.transport = CurlLLMTransport::shared();
    // Without a coordinator both callbacks stay empty, and the model checks them before each call.
    // With one, the lambdas hold a bare pointer, so the coordinator must outlive the model.
    if (processing) {
        services.preferencesSaved = [processing](const AIPreferences& ai) { processing->applyAIPreferences(ai); };
        services.credentialsChanged = [processing] { processing->apiKeyChanged(); };
    }
    return services;
}

// The load goes through services_, since the parameter has already been moved from; this relies on
// services_ being declared before preferences_. The defaults must not be null.
AISettingsModel::AISettingsModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), preferences_(AIPreferences::load(*services_.defaults)) {}

// The stop is requested before the members go, so a request still running can end early instead of
// holding up the test worker's destruction.
AISettingsModel::~AISettingsModel() {
    if (connectionTest_) {
        connectionTest_->request_stop();
    }
}

void AISettingsModel::setLocalBaseURL(std::string text) {
    localBaseURL_ = std::move(text);
    emit changed();
}

void AISettingsModel::setLocalModel(std::string text) {
    localModel_ = std::move(text);
    emit changed();
}

void AISettingsModel::setKey(std::string text) {
    key_ = std::move(text);
    emit changed();
}

void AISettingsModel::appear() {
    localBaseURL_ = preferences_.localBaseURL;
    localModel_ = preferences_.localModel;
    emit changed();
    refreshKeyState();
}

void AISettingsModel::disappear() {
    applyLocalServer();
    if (connectionTest_) {
        connectionTest_->request_stop();
    }
}

// A failed write leaves the changed working copy in place and skips preferencesSaved, so listeners
// hear only of values that were stored. The callers emit changed(), which also brings the problem
// to the view.
void AISettingsModel::savePreferences() {
    try {
        preferences_.save(*services_.defaults);
    } catch (const std::exception& error) {
        // A full disk or a read-only home: the choice holds for now, and the
        // user learns that it was not kept.
        problem_ = error.what();
        return;
    }
    if (services_.preferencesSaved) {
        services_.preferencesSaved(preferences_);
    }
}

// The old problem is cleared before the save, so a failure of this very save stays visible.
void AISettingsModel::selectProvider(LLMProvider provider) {
    preferences_.provider = provider;
    key_.clear();
    message_.reset();
    problem_.reset();
    savePreferences();
    emit changed();
    refreshKeyState();
}

void AISettingsModel::selectAnthropicModel(const std::string& model) {
    preferences_.anthropicModel = model;
    savePreferences();
    emit changed();
}

// The comparison uses the untrimmed buffers: typing " qwen3:8b" stores "qwen3:8b", and as the
// buffer keeps its space, the next call stores the same value once more.
void AISettingsModel::applyLocalServer() {
    if (localBaseURL_ == preferences_.localBaseURL && localModel_ == preferences_.localModel) {
        return;
    }
    preferences_.localBaseURL = text::trimmed(localBaseURL_);
    preferences_.localModel = text::trimmed(localModel_);
    savePreferences();
    emit changed();
}

// The answer arrives later; until then hasKey_ keeps its previous value, and a failed read leaves
// it unchanged too.
void AISettingsModel::refreshKeyState() {
    const LLMProvider provider = preferences_.provider;
    if (provider == LLMProvider::openAICompatible) {
        hasKey_ = false;
        emit changed();
        return;
    }
    LLMAPIKeyStore& store = services_.keys(provider);
    // Only whether a key exists leaves the worker: the text is dropped there.
    std::future<bool> exists = keyWorker_.submit([&store] { return store.read().has_value(); });
    continueOnGuiThread(this, std::move(exists), [this, provider](std::future<bool> ready) {
        try {
            const bool found = ready.get();
            // A read for a provider no longer chosen says nothing about the
            // chosen one, whose own read follows.
            if (preferences_.provider == provider) {
                hasKey_ = found;
            }
        } catch (const std::exception& error) {
            problem_ = error.what();
        }
        emit changed();
    });
}

// The key is copied into the action, so typing on while the save runs does not alter what is
// stored.
void AISettingsModel::saveKey() {
    runKeyAction([typed = key_](LLMAPIKeyStore& store) { store.save(typed); }, true);
}

void AISettingsModel::removeKey() {
    runKeyAction([](LLMAPIKeyStore& store) { store.remove(); }, false);
}

void AISettingsModel::runKeyAction(std::function<void(LLMAPIKeyStore&)> action, bool saving) {
    const LLMProvider provider = preferences_.provider;
    if (provider == LLMProvider::openAICompatible) {
        return;
    }
    LLMAPIKeyStore& store = services_.keys(provider);
    busy_ = true;
    message_.reset();
    problem_.reset();
    emit changed();
    std::future<void> done = keyWorker_.submit([&store, action = std::move(action)] { action(store); });
    continueOnGuiThread(this, std::move(done), [this, provider, saving](std::future<void> ready) {
        finishKeyAction(provider, ready, saving);
    });
}

// A failed action throws from get() and skips the rest of the block, so the typed key and hasKey_
// stay as they were and the user can try again.
void AISettingsModel::finishKeyAction(LLMProvider provider, std::future<void>& done, bool saved) {
    try {
        done.get();
        key_.clear();
        // The key state belongs to the provider shown; after a switch the
        // new provider's own read decides it.
        if (preferences_.provider == provider) {
            hasKey_ = saved;
        }
        message_ = saved ? "Key saved." : "Key removed.";
        if (services_.credentialsChanged) {
            services_.credentialsChanged();
        }
    } catch (const std::exception& error) {
        problem_ = error.what();
    }
    busy_ = false;
    emit changed();
}

// The buffers are applied first, so an address typed without pressing Return is the one tested.
void AISettingsModel::testConnection() {
    applyLocalServer();
    busy_ = true;
    message_.reset();
    problem_.reset();
    emit changed();

    // The worker gets its own copies of the configuration, transport and base, and never reads the
    // model's members.
    const LLMProviderConfiguration configuration = preferences_.configuration();
    LLMAPIKeyStore* keys =
        configuration.provider == LLMProvider::openAICompatible ? nullptr : &services_.keys(configuration.provider);
    // Each test gets a new stop source, because a stopped one cannot be reset. The token keeps the
    // stop state alive for the worker and the continuation.
    connectionTest_.emplace();
    const std::stop_token stop = connectionTest_->get_token();
    std::future<LLMCompletion> completion = testWorker_.submit(
        [configuration, keys, stop, transport = services_.transport, base = services_.endpointBase] {
            const std::shared_ptr<LLMClient> client = LLMAPIKeyStore::makeClient(configuration, transport, keys, base);
            return client->complete(ai_settings::connectionTestRequest(configuration.provider), stop);
        });
    continueOnGuiThread(this, std::move(completion), [this, stop, model = configuration.model](auto ready) {
        try {
            LLMCompletion answered = ready.get();
            if (!stop.stop_requested()) {
                message_ = ai_settings::connectedMessage(answered, model);
            }
        } catch (const CancellationError&) {
        } catch (const std::exception& error) {
            if (!stop.stop_requested()) {
                problem_ = error.what();
            }
        }
        busy_ = false;
        emit changed();
    });
}

} // namespace mirvak
