/*
 * Turns the pane's requests into jobs on one serial executor and takes their results back on the
 * GUI thread, where the members change and `changed()` is emitted. An edit alters `settings_` at
 * once and queues a copy for writing, so the pane does not wait for the disk. Counters noted when
 * a job is queued and compared when its result arrives decide whether that result still counts.
 * Edits are refused until a first load has come back.
 */
#include "Mirvak/settings/IntegrationsSettingsModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/surfaces/MCPClientConfiguration.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <utility>

namespace mirvak {

IntegrationsSettingsModel::IntegrationsSettingsModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), files_(std::make_shared<SerialExecutor>()) {
    // An empty function would throw `std::bad_function_call` inside the queued job, so the default
    // goes in before a save can run.
    if (!services_.write) {
        services_.write = [](const MCPSettings& settings, const std::filesystem::path& root) { settings.save(root); };
    }
}

IntegrationsSettingsModel::~IntegrationsSettingsModel() {
    // The last reference leaves with a waiter once the queue has drained,
    // so queued writes still happen and the executor is never destroyed by
    // one of its own tasks.
    std::shared_future<void> drained = files_->submit([] {}).share();
    // The empty job is the last one queued, so its future is ready once the earlier jobs have run.
    // It has to be submitted before this move, which leaves `files_` null.
    detail::runWaiter([files = std::move(files_), drained]() mutable {
        drained.wait();
        files.reset();
    });
}

bool IntegrationsSettingsModel::isHidden(const std::string& collectionID) const {
    const std::vector<std::string>& excluded = settings_.excludedCollectionIDs;
    return std::find(excluded.begin(), excluded.end(), collectionID) != excluded.end();
}

std::filesystem::path IntegrationsSettingsModel::helperPath() const {
    return MCPClientConfiguration::helperURL(services_.applicationFolder);
}

bool IntegrationsSettingsModel::helperAvailable() const {
    return integrations_settings::helperAvailable(helperPath());
}

std::vector<integrations_settings::ClientRow> IntegrationsSettingsModel::clientRows() const {
    return integrations_settings::clientRows(helperPath().string());
}

// Compares after sorting, so the same collections handed over in another order cause no redraw,
// unless equal names changed places.
void IntegrationsSettingsModel::setCollections(const std::vector<MeetingCollection>& collections) {
    std::vector<MeetingCollection> sorted = integrations_settings::sortedCollections(collections);
    if (sorted != collections_) {
        collections_ = std::move(sorted);
        emit changed();
    }
}

void IntegrationsSettingsModel::load() {
    // Noted before the read is queued. If it is 3 here and a toggle makes it 4 before the result
    // arrives, the settings read are dropped, while `newerVersion_` and `loaded_` are still taken
    // from that result.
    const std::uint64_t editsBefore = edits_;
    std::future<MCPSettings::Inspection> read =
        files_->submit([root = services_.archiveRoot] { return MCPSettings::inspect(root); });
    continueOnGuiThread(this, std::move(read), [this, editsBefore](std::future<MCPSettings::Inspection> ready) {
        const MCPSettings::Inspection inspection = ready.get();
        newerVersion_ = inspection.newerVersion;
        if (newerVersion_) {
            problem_ = std::string(integrations_settings::newerVersion);
        } else if (problem_ == integrations_settings::newerVersion) {
            // The newer file was replaced meanwhile: it may be edited now.
            problem_.reset();
        }
        // An edit made meanwhile is newer than what was read, and its write
        // is queued after the read.
        if (edits_ == editsBefore) {
            settings_ = inspection.settings;
        }
        loaded_ = true;
        emit changed();
    });
}

void IntegrationsSettingsModel::setEnabled(bool enabled) {
    if (!editable()) {
        return;
    }
    settings_.enabled = enabled;
    save();
}

void IntegrationsSettingsModel::setHidden(const std::string& collectionID, bool hidden) {
    if (!editable()) {
        return;
    }
    // The list moves through the helper and back. Hiding an id that is already hidden puts it last
    // and adds no duplicate.
    settings_.excludedCollectionIDs =
        integrations_settings::withExclusion(std::move(settings_.excludedCollectionIDs), collectionID, hidden);
    save();
}

// Emits before the write is queued, so the toggles show the edit immediately. A failed write sets
// `problem_` but leaves `settings_` as edited.
void IntegrationsSettingsModel::save() {
    ++edits_;
    // Two quick edits get numbers 1 and 2. If write 1 fails and write 2 succeeds, the first result
    // is ignored because 1 is not 2, and the second clears the problem.
    const std::uint64_t save = ++saves_;
    emit changed();
    // The job holds copies instead of `this`, because it may run after the model is gone.
    std::future<void> written =
        files_->submit([write = services_.write, settings = settings_, root = services_.archiveRoot] {
            write(settings, root);
        });
    continueOnGuiThread(this, std::move(written), [this, save](std::future<void> ready) {
        std::optional<std::string> problem;
        try {
            ready.get();
        } catch (const std::exception& error) {
            problem = std::string(integrations_settings::saveFailurePrefix) + error.what();
        }
        // Only the last save speaks: an earlier one's outcome is stale.
        if (save == saves_) {
            problem_ = std::move(problem);
            emit changed();
        }
    });
}

void IntegrationsSettingsModel::copy(const integrations_settings::ClientRow& row) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(row.snippet));
    copied_ = row.title;
    emit changed();
}

} // namespace mirvak
