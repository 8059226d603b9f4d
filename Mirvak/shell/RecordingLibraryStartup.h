#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

class RecorderStore;
class RecordingLibraryPreparing;

// The start-up every window watches until the recorder exists: whether the
// library is being prepared, why the last attempt failed, and the recorder
// once it is built.
//
// Threading: a GUI-thread object. The preparation runs on its own executor;
// its answer comes back as a queued call. `isPreparing`, set and tested here
// on the GUI thread, keeps concurrent callers (the start-up screen, its
// buttons, the tray's launch task) to one preparation at a time.
class RecordingLibraryStartup : public QObject {
    Q_OBJECT

public:
    using StoreFactory = std::function<std::unique_ptr<RecorderStore>(const std::filesystem::path& root)>;

    // An empty factory builds the standard recorder for the root.
    RecordingLibraryStartup(std::shared_ptr<RecordingLibraryPreparing> preparation, StoreFactory makeStore = {},
                            QObject* parent = nullptr);
    ~RecordingLibraryStartup() override;

    RecorderStore* store() const { return store_.get(); }
    bool isPreparing() const { return isPreparing_; }
    const std::optional<std::string>& problem() const { return problem_; }

    // Starts the preparation unless one runs or the recorder exists. On
    // success builds the recorder (setup presentation held back until the
    // first window is presented); on failure keeps the error's text as
    // `problem`. A cancellation leaves the problem as it was. Emits
    // finished() when this attempt has ended, and changed() for each field.
    void prepare();

signals:
    void changed();
    // One preparation ended, with or without a recorder.
    void finished();

private:
    void setPreparing(bool preparing);
    void setProblem(std::optional<std::string> problem);

    std::shared_ptr<RecordingLibraryPreparing> preparation_;
    StoreFactory makeStore_;
    std::unique_ptr<RecorderStore> store_;
    bool isPreparing_ = false;
    std::optional<std::string> problem_;
};

} // namespace mirvak
