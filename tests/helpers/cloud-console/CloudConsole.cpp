// Drives the cloud backup package builder and the synced-folder uploader
// for tests that need them in a process of their own:
//   cloud-console prepare <library> <meeting folder> <job id>
//       prints the package's path, size and SHA-256, one per line
//   cloud-console copy <package> <folder> <job id>
//       copies a package "Mirvak-<meeting id>.zip" into the folder, printing
//       the uploaded byte count of each progress report on a line of its
//       own as soon as it is made, then "done <final file>"
// A failure prints its text on standard error and exits with 1.
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/ICloudFolderUploader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mirvak;

int preparePackage(const fs::path& library, const fs::path& meetingFolder, const std::string& jobID) {
    const CloudPackageBuilder builder(library, Archive::supportRoot(library) / "CloudUploads" / "Packages");
    // The id the manifest names, when there is one to read; otherwise the
    // builder's own checks say what is wrong with the folder.
    std::string meetingID;
    try {
        meetingID = Archive::read(meetingFolder).id();
    } catch (const std::exception&) {
    }
    const CloudPreparedPackage package = builder.prepare(meetingFolder, meetingID, jobID);
    std::printf("%s\n%lld\n%s\n", package.url.c_str(), static_cast<long long>(package.bytes), package.sha256.c_str());
    return 0;
}

int copyPackage(const fs::path& packageFile, const fs::path& folder, const std::string& jobID) {
    const std::string name = packageFile.filename().string();
    const std::string prefix = "Mirvak-";
    if (name.size() <= prefix.size() + 4 || name.rfind(prefix, 0) != 0 || packageFile.extension() != ".zip") {
        std::fprintf(stderr, "The package must be named Mirvak-<meeting id>.zip.\n");
        return 1;
    }
    CloudUploadJob job;
    job.id = jobID;
    job.meetingID = packageFile.stem().string().substr(prefix.size());
    job.folderBookmark = CloudFolderBookmark::make(folder);
    struct stat status {};
    if (::stat(packageFile.c_str(), &status) != 0) {
        std::fprintf(stderr, "The package cannot be read.\n");
        return 1;
    }
    const CloudPreparedPackage package{packageFile, static_cast<std::int64_t>(status.st_size),
                                       CloudPackageBuilder::sha256Hex(packageFile)};
    // The library is of no concern here; only the destination's rules are.
    ICloudFolderUploader uploader(packageFile.parent_path() / ".no-library");
    const CloudUploadReceipt receipt = uploader.upload(
        package, job,
        [](const CloudUploadCheckpoint& checkpoint) {
            std::printf("%lld\n", static_cast<long long>(checkpoint.uploadedBytes));
            std::fflush(stdout);
        },
        {});
    std::printf("done %s\n", receipt.localURL ? receipt.localURL->c_str() : "");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() == 4 && arguments[0] == "prepare") {
            return preparePackage(arguments[1], arguments[2], arguments[3]);
        }
        if (arguments.size() == 4 && arguments[0] == "copy") {
            return copyPackage(arguments[1], arguments[2], arguments[3]);
        }
        std::fprintf(stderr, "usage: cloud-console prepare <library> <meeting folder> <job id>\n"
                             "       cloud-console copy <package> <folder> <job id>\n");
        return 2;
    } catch (const mirvak::Error& error) {
        std::fprintf(stderr, "%s\n", error.description().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
