#pragma once

#include "Mirvak/cloud/CloudPreparedPackage.h"
#include "Mirvak/cloud/CloudUploadCheckpoint.h"
#include "Mirvak/cloud/CloudUploadJob.h"
#include "Mirvak/cloud/CloudUploadReceipt.h"

#include <functional>
#include <stop_token>

namespace mirvak {

// What every upload destination does for the job runner.
//
// `upload` is called with a package the builder prepared and hashed, and
// with the job as it stands once the runner set it to uploading (its
// checkpoint holds what earlier attempts reported). It may call `progress`
// any number of times, each time with a checkpoint a later attempt can
// resume from; the runner stores it before `progress` returns. When
// `progress` throws, the upload stops and lets that same error out. It
// returns the receipt once the copy is complete and checked; it fails
// with a `CloudUploadError`, with `CancellationError` once `stop` is
// requested, or with a file-system error passed through.
class CloudUploading {
public:
    using Progress = std::function<void(const CloudUploadCheckpoint&)>;

    virtual ~CloudUploading() = default;

    virtual CloudUploadReceipt upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                                      const Progress& progress, std::stop_token stop) = 0;

    // Lets go of what earlier attempts of `job` left at the destination for
    // a later one to resume from, once the job was cancelled and no upload
    // of it runs any more. Best effort: never fails, and touches nothing
    // but that job's own leftovers. Nothing to do by default.
    virtual void discardPartial(const CloudUploadJob& job) noexcept { (void)job; }
};

} // namespace mirvak
