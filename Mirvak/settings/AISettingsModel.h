#pragma once

#include "Mirvak/assistant/AIPreferences.h"
#include "MirvakCore/llm/LLMTransport.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Url.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak {

class LLMAPIKeyStore;
class ProcessingCoordinator;
class UserDefaults;

// The state and actions of the AI settings pane: the working copy of the
// stored AI preferences, the local server's editing buffers, the key being
// typed, whether the chosen cloud provider has a key in the keyring, and
// the outcome of the last save, removal or connection test.
//
// Threading: a model of the GUI thread; every member is called there and
// `changed()` is emitted there. Keyring calls block on the key store's own
// executor, so they are made from the model's key worker; the connection
// test runs on the model's test worker. Results come back as queued calls
// and are dropped when the model is gone. The typed key crosses to the key
// worker once, for a save; the stored key is never brought back: a read
// only answers whether one exists.
//
// Preferences are read once, when the model is made; every change is
// written at once ("ai.preferences") and then handed to `preferencesSaved`.
// A failed write shows its description in `problem()`.
class AISettingsModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The user defaults that hold "ai.preferences".
        std::shared_ptr<UserDefaults> defaults;
        // The key store of a cloud provider.
        std::function<LLMAPIKeyStore&(LLMProvider)> keys;
        std::shared_ptr<LLMTransport> transport;
        // Replaces the cloud providers' public host. Tests only.
        std::optional<Url> endpointBase;
        // After every successful save of the preferences.
        std::function<void(const AIPreferences&)> preferencesSaved;
        // After every successful save or removal of a key.
        std::function<void()> credentialsChanged;

        // The standard defaults, the shared key stores and transport, and
        // the processing coordinator when there is one.
        static Services standard(ProcessingCoordinator* processing);
    };

    explicit AISettingsModel(Services services, QObject* parent = nullptr);
    ~AISettingsModel() override;

    const AIPreferences& preferences() const { return preferences_; }
    LLMProvider provider() const { return preferences_.provider; }
    const std::string& localBaseURL() const { return localBaseURL_; }
    const std::string& localModel() const { return localModel_; }
    const std::string& key() const { return key_; }
    bool hasKey() const { return hasKey_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& problem() const { return problem_; }

    // The editing buffers; nothing is stored until `applyLocalServer()`.
    void setLocalBaseURL(std::string text);
    void setLocalModel(std::string text);
    void setKey(std::string text);

    // The pane appeared: the local buffers show the stored values, and the
    // keyring is asked whether the provider has a key.
    void appear();
    // The pane went away: the local buffers are applied and a running test
    // is cancelled; a cancelled test shows nothing.
    void disappear();

    // Stores the provider at once; clears the typed key, the message and
    // the problem, and asks the keyring again. A running action goes on.
    void selectProvider(LLMProvider provider);
    void selectAnthropicModel(const std::string& model);
    // Stores the local buffers, trimmed, when either differs from the
    // stored value; the buffers keep what was typed.
    void applyLocalServer();
    void refreshKeyState();
    void saveKey();
    void removeKey();
    // Sends one tiny request through the same client the summaries use.
    void testConnection();

signals:
    void changed();

private:
    void savePreferences();
    // Saves or removes the chosen provider's key on the key worker (none
    // for the local server), busy meanwhile.
    void runKeyAction(std::function<void(LLMAPIKeyStore&)> action, bool saving);
    void finishKeyAction(LLMProvider provider, std::future<void>& done, bool saved);

    Services services_;
    AIPreferences preferences_;
    std::string localBaseURL_;
    std::string localModel_;
    std::string key_;
    bool hasKey_ = false;
    bool busy_ = false;
    std::optional<std::string> message_;
    std::optional<std::string> problem_;
    std::optional<std::stop_source> connectionTest_;
    // Declared last: destroyed first, so that their tasks end (a test is
    // cancelled) before the state they were started for goes away.
    SerialExecutor keyWorker_;
    SerialExecutor testWorker_;
};

} // namespace mirvak
