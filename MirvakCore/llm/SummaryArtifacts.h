#pragma once

#include "MirvakCore/llm/SummaryDocument.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mirvak {

// The summary revisions of one meeting folder:
//   summaries/<id>/summary.json   the document, written like every stored
//                                 document (pretty, sorted keys, ISO dates)
//   summaries/<id>/summary.md     its Markdown notes (`markdown`)
//   summaries/.staging-<UUID>/    a revision being written; never listed
// A revision is written whole into a hidden staging folder and published by
// one rename that never replaces anything, so a reader sees either nothing
// or the complete revision, and a crash leaves only a hidden staging folder
// that nothing lists. A revision folder that exists is never written again.
//
// Stateless, no lock: writers of different ids do not interfere, two
// writers of one id race on the rename and the loser fails. Refusals are
// CatalogError::invalid; file-system and JSON errors pass on unchanged.
class SummaryArtifacts {
public:
    SummaryArtifacts() = delete;

    // Publishes the document as `summaries/<id>`, creating `summaries` when
    // needed. Throws "Invalid summary identity" for a schema version other
    // than 1 or an id that is empty, over 128 characters or holds a scalar
    // other than a letter, mark, digit, "-" or "_"; "Summary revision
    // already exists" when anything is at `summaries/<id>`. When writing or
    // the rename fails, the staging folder is removed and the error passed
    // on.
    static void save(const SummaryDocument& document, const std::filesystem::path& meetingFolder);

    // Every revision, oldest first (equal creation times by id). No
    // `summaries` folder is no revisions. Entries whose names begin with
    // "." and symbolic links are skipped; any other entry must hold a
    // readable `summary.json` of schema version 1 whose id is its folder's
    // name and a valid identity ("Summary revision is invalid"), or the
    // whole listing fails.
    static std::vector<SummaryDocument> loadAll(const std::filesystem::path& meetingFolder);

    // The Markdown notes of a revision, the content of `summary.md`. Every
    // inserted text has backslash, "[", "]", "<", ">", "*", "_", "#" and
    // the backtick escaped with a backslash. Never fails.
    static std::string markdown(const SummaryDocument& document);
};

namespace detail {
// `SummaryArtifacts::save` with the final step replaceable: `publish` moves
// the complete staging folder to the revision's place (empty: the exclusive
// rename `save` uses). Exposed so tests can fail or inspect that step.
using SummaryPublishStep =
    std::function<void(const std::filesystem::path& staging, const std::filesystem::path& revision)>;
void saveSummaryRevision(const SummaryDocument& document, const std::filesystem::path& meetingFolder,
                         const SummaryPublishStep& publish);
} // namespace detail

} // namespace mirvak
