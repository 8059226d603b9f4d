#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace mirvak {

// Writes new revision folders below one folder of revisions (a meeting's
// `transcripts` or `summaries`), each exactly once:
// 1. Anything at `<folder>/<id>` refuses the revision with
//    CatalogError::invalid `texts.alreadyExists`; a failure to look throws
//    PosixError `texts.check`.
// 2. A hidden staging folder `<folder>/.staging-<UUID>` is made (0755;
//    PosixError `texts.createStaging`) and `write` fills it by path. The
//    name cannot be guessed and the folder was made inside the open folder
//    just checked, so writing by path reaches it or fails.
// 3. The staging folder is synchronised and published as `<folder>/<id>` by
//    one rename that never replaces anything (PosixError `texts.publish`),
//    then the folder of revisions is synchronised.
// Whatever fails, the staging folder is removed and the error passed on: a
// reader sees either nothing or the complete revision, and a crash leaves
// only a hidden staging folder that no listing reads. Stateless, no lock:
// two writers of one id race on the rename and the loser fails.
class RevisionFolderPublisher {
public:
    // The words of each refusal, naming the kind of revision.
    struct Texts {
        const char* alreadyExists; // "… revision already exists"
        const char* check;         // "Check the … revision"
        const char* createStaging; // "Create the … staging folder"
        const char* publish;       // "Publish the … revision"
    };
    using Write = std::function<void(const std::filesystem::path& staging)>;
    // Step 3's rename, replaceable so that tests can fail or inspect it.
    using PublishStep =
        std::function<void(const std::filesystem::path& staging, const std::filesystem::path& revision)>;

    // `revisions` is an open descriptor of `folder`, opened by the caller
    // without following links; it must stay open while `publish` runs.
    RevisionFolderPublisher(int revisions, std::filesystem::path folder, Texts texts);

    // Steps 1 to 3 for the revision `id`; an empty `step` is the exclusive
    // rename.
    void publish(const std::string& id, const Write& write, const PublishStep& step = {}) const;

    // Creates the new file `path` (0644, never following a link, failing when
    // anything is there) with `bytes` and makes it durable before its folder
    // is published. Failures throw PosixError naming `operation`.
    static void writeNewFile(const std::filesystem::path& path, std::string_view bytes, const std::string& operation);

private:
    int revisions_;
    std::filesystem::path folder_;
    Texts texts_;
};

} // namespace mirvak
