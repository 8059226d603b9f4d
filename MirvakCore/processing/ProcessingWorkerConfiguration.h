#pragma once

#include "MirvakCore/processing/ProcessingExecutables.h"

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The one file a processing worker is started with: the catalog that holds
// its job, the job and the lease it acts under, and the tools it may run.
// The runner writes it once (a stored document: sorted keys, atomic) before
// starting the worker; the worker reads it whole once and never writes it.
struct ProcessingWorkerConfiguration {
    std::filesystem::path catalog; // the library's catalog.sqlite
    std::string jobID;
    // Every catalog change of the worker is made under this token.
    std::string leaseToken;
    ProcessingExecutables executables;

    // Reads and decodes the file. Throws `PosixError` when it cannot be
    // read, `CatalogError` for a link or a file of another type, and
    // `json::DecodingError` for text that is not such a configuration.
    static ProcessingWorkerConfiguration read(const std::filesystem::path& file);

    // Strict: all four keys are required, "catalog" a file URL text.
    static ProcessingWorkerConfiguration fromJSON(const nlohmann::json& json);

    bool operator==(const ProcessingWorkerConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const ProcessingWorkerConfiguration& configuration);

} // namespace mirvak
