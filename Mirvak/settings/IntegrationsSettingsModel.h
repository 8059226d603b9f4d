#pragma once

#include "Mirvak/settings/IntegrationsSettingsRules.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/search/MeetingCollection.h"
#include "MirvakCore/surfaces/MCPSettings.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The state and actions of the Integrations settings pane: the library's
// MCP access settings as shown and edited, whether they were read, the last
// save's failure, the client row copied last, and the library's
// collections in display order.
//
// Threading: a model of the GUI thread. Every read and write of the
// settings file runs on one serial executor, in the order the pane asked
// for them, and each write carries the settings as they were after its
// edit, so the file always ends with the last edit (never with an older one
// that happened to finish late). Results come back as queued calls. The
// executor is shared with its queued tasks and outlives the model until the
// queue has drained, so an edit made just before the window closed is
// still written.
//
// A file written by a newer version of the application is shown as access
// off, with a message, and is never written over: the toggles stay off.
class IntegrationsSettingsModel : public QObject {
    Q_OBJECT

public:
    using Writer = std::function<void(const MCPSettings&, const std::filesystem::path& archiveRoot)>;

    struct Services {
        std::filesystem::path archiveRoot;
        // The folder of the running executable, where the helper lies.
        std::filesystem::path applicationFolder;
        // Writes the settings file; `MCPSettings::save` unless a test holds
        // a write here. Runs on the model's executor.
        Writer write;
    };

    explicit IntegrationsSettingsModel(Services services, QObject* parent = nullptr);
    ~IntegrationsSettingsModel() override;

    const MCPSettings& settings() const { return settings_; }
    bool loaded() const { return loaded_; }
    // The toggles take edits: the file was read and is not of a newer version.
    bool editable() const { return loaded_ && !newerVersion_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::string>& copied() const { return copied_; }
    const std::vector<MeetingCollection>& collections() const { return collections_; }
    bool isHidden(const std::string& collectionID) const;

    // Computed on every call, so a moved application shows its new place.
    std::filesystem::path helperPath() const;
    bool helperAvailable() const;
    std::vector<integrations_settings::ClientRow> clientRows() const;

    // The store's collections, in any order.
    void setCollections(const std::vector<MeetingCollection>& collections);
    // Reads the file again (the pane was shown).
    void load();
    void setEnabled(bool enabled);
    void setHidden(const std::string& collectionID, bool hidden);
    // Puts the row's snippet on the clipboard as plain text.
    void copy(const integrations_settings::ClientRow& row);

signals:
    void changed();

private:
    void save();

    Services services_;
    MCPSettings settings_;
    bool loaded_ = false;
    bool newerVersion_ = false;
    std::optional<std::string> problem_;
    std::optional<std::string> copied_;
    std::vector<MeetingCollection> collections_;
    // Edits so far: a read started before an edit is not shown over it.
    std::uint64_t edits_ = 0;
    std::uint64_t saves_ = 0;
    std::shared_ptr<SerialExecutor> files_;
};

} // namespace mirvak
