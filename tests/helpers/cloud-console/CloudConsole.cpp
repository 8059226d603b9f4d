// Drives cloud backup for tests that need it in a process of their own:
//   cloud-console prepare <library> <meeting folder> <job id>
//       prints the package's path, size and SHA-256, one per line
//   cloud-console copy <package> <folder> <job id>
//       copies a package "Mirvak-<meeting id>.zip" into the folder, printing
//       the uploaded byte count of each progress report on a line of its
//       own as soon as it is made, then "done <final file>"
// The upload queue of a library, in its usual place beside it:
//   cloud-console --library <library> set-folder <folder>
//       chooses the synced folder
//   cloud-console --library <library> enqueue <meeting folder> synced [--approve]
//       queues the meeting for the synced folder and prints the job's id
//   cloud-console --library <library> enqueue <meeting folder> googleDrive <connection> [--approve]
//       queues the meeting for Google Drive under the connection
//   cloud-console --library <library> run
//       runs the queue until no job is active, printing "progress <bytes>"
//       for each progress report once the queue holds it, then the status;
//       a storage problem is a failure
//   cloud-console --library <library> status
//       prints "<job id> <destination> <phase> <uploaded bytes> <status>"
//       for every job of the queue file
//   cloud-console --library <library> receipt <job id>
//       prints the job's Drive file id, or nothing
// Google Drive, with the system keyring as the application uses it:
//   cloud-console import-client <client file>
//       stores the desktop client of a client file
//   cloud-console sign-in
//       opens the desktop's web browser at Google's authorization page,
//       waits for the redirect, exchanges the code and prints the new
//       connection's id
// Before any command, `--trust <authority file>` and `--connect-to <entry>`
// (repeatable) send Google's hosts to a test server; tokens, codes and the
// client secret stay in the keyring and are never printed.
// A failure prints its text on standard error and exits with 1.
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudKeyringStore.h"
#include "Mirvak/cloud/CloudOAuthCallback.h"
#include "Mirvak/cloud/CloudPackageBuilder.h"
#include "Mirvak/cloud/CloudCurlTransport.h"
#include "Mirvak/cloud/CloudUploadClock.h"
#include "Mirvak/cloud/CloudUploadQueue.h"
#include "Mirvak/cloud/GoogleDriveAccount.h"
#include "Mirvak/cloud/GoogleDriveUploader.h"
#include "Mirvak/cloud/SyncedFolderUploader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SecretStore.h"
#include "MirvakCore/platform/Text.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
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
    SyncedFolderUploader uploader(packageFile.parent_path() / ".no-library");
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

// Google Drive as the application reaches it: the account and the
// uploader over the system keyring, the transport sent to a test server
// when the command line says so.
struct GoogleDrive {
    explicit GoogleDrive(const CloudCurlTransport::Options& transport)
        : secrets(std::make_shared<CloudKeyringStore>(SecretStore::system(), CloudKeyringStore::defaultService)),
          account(std::make_shared<GoogleDriveAccount>(secrets, std::make_shared<CloudCurlTransport>(transport),
                                                       CloudUploadClock::system())) {}

    std::shared_ptr<CloudKeyringStore> secrets;
    std::shared_ptr<GoogleDriveAccount> account;
};

CloudCurlTransport::Options transportOptions;

// An uploader telling of each report the queue accepted.
class ReportingUploader final : public CloudUploading {
public:
    explicit ReportingUploader(std::shared_ptr<CloudUploading> inner) : inner_(std::move(inner)) {}

    CloudUploadReceipt upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                              const Progress& progress, std::stop_token stop) override {
        return inner_->upload(
            package, job,
            [&](const CloudUploadCheckpoint& checkpoint) {
                progress(checkpoint);
                std::printf("progress %lld\n", static_cast<long long>(checkpoint.uploadedBytes));
                std::fflush(stdout);
            },
            stop);
    }
    void discardPartial(const CloudUploadJob& job) noexcept override { inner_->discardPartial(job); }

private:
    std::shared_ptr<CloudUploading> inner_;
};

// The queue of `library` where the application keeps it, with the
// synced-folder and the Google Drive uploaders.
struct LibraryQueue {
    explicit LibraryQueue(const fs::path& library)
        : cloudFolder(Archive::supportRoot(library) / "CloudUploads"),
          drive(transportOptions),
          queue(cloudFolder / "queue.json",
                std::make_shared<CloudPackageBuilder>(library, cloudFolder / "Packages"),
                CloudUploadQueue::Providers{
                    {CloudStorageDestination::iCloudDrive,
                     std::make_shared<ReportingUploader>(std::make_shared<SyncedFolderUploader>(library))},
                    {CloudStorageDestination::googleDrive,
                     std::make_shared<ReportingUploader>(
                         std::make_shared<GoogleDriveUploader>(drive.account, drive.secrets))}}) {}

    fs::path cloudFolder;
    GoogleDrive drive;
    CloudUploadQueue queue;
};

CloudUploadState readQueue(const fs::path& library) {
    const fs::path file = Archive::supportRoot(library) / "CloudUploads" / "queue.json";
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        throw std::runtime_error("The queue file cannot be read.");
    }
    std::ostringstream text;
    text << input.rdbuf();
    return CloudUploadState::decode(text.str());
}

int printStatus(const fs::path& library) {
    const CloudUploadState state = readQueue(library);
    for (const CloudUploadJob& job : state.jobs) {
        std::printf("%s %s %s %lld %s\n", job.id.c_str(), toString(job.destination).c_str(),
                    toString(job.phase).c_str(), static_cast<long long>(job.checkpoint.uploadedBytes),
                    job.statusText().c_str());
    }
    return 0;
}

int setFolder(const fs::path& library, const fs::path& folder) {
    SyncedFolderUploader(library).validate(folder);
    LibraryQueue queue(library);
    queue.queue.setFolder(CloudFolderBookmark::make(folder), fs::weakly_canonical(folder).filename().string()).get();
    queue.queue.shutdown().get();
    return 0;
}

int printReceipt(const fs::path& library, const std::string& jobID) {
    for (const CloudUploadJob& job : readQueue(library).jobs) {
        if (job.id == jobID) {
            std::printf("%s\n", job.receipt && job.receipt->fileID ? job.receipt->fileID->c_str() : "");
            return 0;
        }
    }
    std::fprintf(stderr, "No such job.\n");
    return 1;
}

// `--wait`: an enqueue says "ready" and waits for a line before it asks.
bool waitForGo = false;

int enqueue(const fs::path& library, const fs::path& meetingFolder, CloudStorageDestination destination,
            std::optional<std::string> connection, bool approve) {
    const Meeting meeting = Archive::read(meetingFolder);
    std::string title = text::trimmed(meeting.title());
    if (title.empty()) {
        title = "Untitled meeting";
    }
    LibraryQueue queue(library);
    if (waitForGo) {
        // Many processes, each ready to ask, are let go at once.
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }
    queue.queue.enqueue(meetingFolder, meeting.id(), title, destination, std::move(connection), approve).get();
    // The job waits for `run`: the drain the request started stops here.
    queue.queue.shutdown().get();
    const CloudUploadState state = readQueue(library);
    std::printf("%s\n", state.jobs.empty() ? "" : state.jobs.back().id.c_str());
    return 0;
}

int run(const fs::path& library) {
    LibraryQueue queue(library);
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    const std::shared_ptr<CloudUploadSubscription> subscription = queue.queue
                                                                      .subscribe([&] {
                                                                          std::lock_guard lock(mutex);
                                                                          wake = true;
                                                                          woken.notify_all();
                                                                      })
                                                                      .get();
    std::optional<std::string> problem;
    for (;;) {
        if (const auto snapshot = subscription->take()) {
            if (snapshot->problem) {
                problem = snapshot->problem;
                break;
            }
            const bool active = std::any_of(snapshot->state.jobs.begin(), snapshot->state.jobs.end(),
                                            [](const CloudUploadJob& job) { return isActive(job.phase); });
            if (!active) {
                break;
            }
        }
        std::unique_lock lock(mutex);
        woken.wait(lock, [&] { return wake; });
        wake = false;
    }
    queue.queue.shutdown().get();
    if (problem) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    return printStatus(library);
}

int importClient(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "The client file cannot be read.\n");
        return 1;
    }
    // The settings window reads at most this much of a client file.
    constexpr std::size_t limit = 64 * 1024;
    std::string text(limit + 1, '\0');
    input.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(input.gcount()));
    if (text.size() > limit) {
        std::fprintf(stderr, "The client file is too large.\n");
        return 1;
    }
    GoogleDrive(transportOptions).account->importClient(text);
    return 0;
}

// The application's sign-in without its windows: the same receiver and
// account. The browser is opened the way Qt's desktop services open it on
// a desktop without a session of a known kind, through `xdg-open`, so the
// desktop's https handler is what shows the page; this console has no
// display connection of its own to hand the address to.
int signIn(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    GoogleDrive drive(transportOptions);
    const GoogleDesktopConfiguration configuration = drive.account->configuration();
    LoopbackRedirectReceiver::Options options;
    options.opener = [](const QUrl& url) {
        return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    };
    CloudOAuthCallback callback(std::move(options));
    const std::string state = GoogleDriveAccount::randomToken();
    const std::string verifier = GoogleDriveAccount::randomToken();
    std::optional<CloudOAuthCallback::Outcome> outcome;
    callback.authorize(configuration, state, verifier, [&](CloudOAuthCallback::Outcome ending) {
        outcome = std::move(ending);
        QCoreApplication::quit();
    });
    if (!outcome) {
        QCoreApplication::exec();
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    const std::string connection = drive.account->completeSignIn(outcome->authorization->code, verifier,
                                                                 outcome->authorization->redirectURI);
    std::printf("%s\n", connection.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (!arguments.empty() && arguments[0] == "--wait") {
            waitForGo = true;
            arguments.erase(arguments.begin());
        }
        // Test servers in place of Google's hosts.
        while (arguments.size() >= 2 && (arguments[0] == "--trust" || arguments[0] == "--connect-to")) {
            if (arguments[0] == "--trust") {
                transportOptions.certificateAuthorities = arguments[1];
            } else {
                transportOptions.connectTo.push_back(arguments[1]);
            }
            arguments.erase(arguments.begin(), arguments.begin() + 2);
        }
        if (arguments.size() == 2 && arguments[0] == "import-client") {
            return importClient(arguments[1]);
        }
        if (arguments.size() == 1 && arguments[0] == "sign-in") {
            return signIn(argc, argv);
        }
        if (arguments.size() >= 3 && arguments[0] == "--library") {
            const fs::path library = arguments[1];
            const std::vector<std::string> command(arguments.begin() + 2, arguments.end());
            if (command.size() == 2 && command[0] == "set-folder") {
                return setFolder(library, command[1]);
            }
            if ((command.size() == 3 || (command.size() == 4 && command[3] == "--approve")) &&
                command[0] == "enqueue" && command[2] == "synced") {
                return enqueue(library, command[1], CloudStorageDestination::iCloudDrive, std::nullopt,
                               command.size() == 4);
            }
            if ((command.size() == 4 || (command.size() == 5 && command[4] == "--approve")) &&
                command[0] == "enqueue" && command[2] == "googleDrive") {
                return enqueue(library, command[1], CloudStorageDestination::googleDrive, command[3],
                               command.size() == 5);
            }
            if (command.size() == 2 && command[0] == "receipt") {
                return printReceipt(library, command[1]);
            }
            if (command.size() == 1 && command[0] == "run") {
                return run(library);
            }
            if (command.size() == 1 && command[0] == "status") {
                return printStatus(library);
            }
        }
        if (arguments.size() == 4 && arguments[0] == "prepare") {
            return preparePackage(arguments[1], arguments[2], arguments[3]);
        }
        if (arguments.size() == 4 && arguments[0] == "copy") {
            return copyPackage(arguments[1], arguments[2], arguments[3]);
        }
        std::fprintf(stderr, "usage: cloud-console prepare <library> <meeting folder> <job id>\n"
                             "       cloud-console copy <package> <folder> <job id>\n"
                             "       cloud-console --library <library> set-folder <folder>\n"
                             "       cloud-console [--wait] --library <library> enqueue <meeting folder> synced "
                             "[--approve]\n"
                             "       cloud-console --library <library> enqueue <meeting folder> googleDrive "
                             "<connection> [--approve]\n"
                             "       cloud-console --library <library> run | status | receipt <job id>\n"
                             "       cloud-console import-client <client file> | sign-in\n"
                             "Options before the command: --trust <authority file> --connect-to <entry>…\n");
        return 2;
    } catch (const mirvak::Error& error) {
        std::fprintf(stderr, "%s\n", error.description().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
