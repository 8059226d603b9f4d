/*
 * Compares the version in a JSON feed with the running one and, for a background check, can also
 * download the package and verify its hash. check() fetches on a worker thread and hands the
 * result to fetched() on the GUI thread, which ends the cycle or goes on to download(). The
 * workers use copies of the options and addresses, not the object's members. start() has to
 * succeed before a check, because check() dereferences the feed address untested. busy_ is set
 * when a check begins and cleared in finish(), which also reports the end of the cycle.
 */
#include "Mirvak/recorder/FeedUpdateEngine.h"

#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <future>

namespace mirvak {
namespace {

// The feed is small; the package is bounded so that a wrong address
// cannot fill the disk.
constexpr std::int64_t feedLimit = 64 * 1024;
// 1 GiB. The body is held in memory until it has been hashed and written, so this bounds memory as
// well.
constexpr std::int64_t packageLimit = 1024LL * 1024 * 1024;

// Reads the leading number of each dotted part: "1.2b.x" gives 1, 2, 0. A part without one, or too
// large for 64 bits, counts as 0.
std::vector<std::int64_t> versionParts(const std::string& version) {
    std::vector<std::int64_t> parts;
    std::size_t from = 0;
    // The <= gives an empty text or a trailing dot one last part of 0. `dot` is capped at the
    // size, so `from` ends at size + 1 and the loop stops.
    while (from <= version.size()) {
        const std::size_t dot = std::min(version.find('.', from), version.size());
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(version.data() + from, version.data() + dot, value);
        parts.push_back(error == std::errc() ? value : 0);
        (void)end;
        from = dot + 1;
    }
    return parts;
}

HttpRequest requestFor(const Url& url, const FeedUpdateEngine::Options& options,
                       std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    request.certificateAuthorities = options.certificateAuthorities;
    request.connectTo = options.connectTo;
    return request;
}

} // namespace

FeedUpdateEngine::FeedUpdateEngine(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.transport) {
        options_.transport = CurlLLMTransport::shared();
    }
}

FeedUpdateEngine::~FeedUpdateEngine() = default;

bool FeedUpdateEngine::isNewer(const std::string& candidate, const std::string& current) {
    std::vector<std::int64_t> a = versionParts(candidate);
    std::vector<std::int64_t> b = versionParts(current);
    const std::size_t length = std::max(a.size(), b.size());
    // Without the padding the longer list would win a tie, and "1.2.0" would count as newer than
    // "1.2". The vectors then compare part by part as numbers.
    a.resize(length, 0);
    b.resize(length, 0);
    return a > b;
}

void FeedUpdateEngine::start() {
    if (!options_.feed) {
        throw Error(packageManagerMessage);
    }
    if (options_.feed->scheme() != "https") {
        throw Error("The update feed must be an HTTPS address.");
    }
}

void FeedUpdateEngine::checkUserInitiated() {
    if (busy_) {
        return;
    }
    // A found update held from an earlier check is shown again at once.
    if (shown_ && presentUpdate) {
        presentUpdate(*shown_);
        return;
    }
    check(Kind::userInitiated);
}

void FeedUpdateEngine::checkInBackground() { check(Kind::background); }
void FeedUpdateEngine::checkInformationOnly() { check(Kind::informationOnly); }

void FeedUpdateEngine::check(Kind kind) {
    busy_ = true;
    const Url feedURL = *options_.feed;
    const Options options = options_;
    // The async policy forces a separate thread; a deferred task would run inside result.get() on
    // the GUI thread. An exception thrown in here is kept in the future and rethrown by that
    // get().
    auto fetched = std::async(std::launch::async, [feedURL, options] {
        const HttpBody answer = options.transport->data(requestFor(feedURL, options), feedLimit, {});
        if (answer.response.status != 200) {
            throw Error("The update feed answered with status " + std::to_string(answer.response.status) + ".");
        }
        const nlohmann::json document = json::parse(answer.body);
        json::expectObject(document);
        Feed feed;
        feed.version = json::required<std::string>(document, "version");
        // An address that does not parse leaves `url` empty without failing the check; download()
        // tests for it.
        feed.url = Url::parse(json::required<std::string>(document, "url"));
        feed.sha256 = json::required<std::string>(document, "sha256");
        return feed;
    });
    continueOnGuiThread(this, std::move(fetched), [this, kind](std::future<Feed> result) {
        try {
            this->fetched(kind, result.get());
        } catch (const std::exception& error) {
            if (listener_) {
                listener_->aborted(describe(error));
            }
            finish(describe(error));
        }
    });
}

void FeedUpdateEngine::fetched(Kind kind, Feed feed) {
    // An equal or older version also counts as no update and drops an update held from an earlier
    // check.
    if (!isNewer(feed.version, options_.currentVersion)) {
        shown_.reset();
        if (listener_) {
            listener_->foundNoUpdate();
        }
        if (kind == Kind::userInitiated && presentUpdate) {
            presentUpdate(std::nullopt);
        }
        finish(std::nullopt);
        return;
    }
    const UpdateItem item{feed.version};
    if (listener_) {
        listener_->foundUpdate(item);
    }
    switch (kind) {
    case Kind::informationOnly:
        // shown_ is left as it was, so an update found this way is not held for the next
        // user-initiated check.
        finish(std::nullopt);
        return;
    case Kind::userInitiated:
        shown_ = item;
        if (listener_) {
            listener_->willShowUpdate(item);
        }
        if (presentUpdate) {
            presentUpdate(item);
        }
        finish(std::nullopt);
        return;
    case Kind::background:
        // The application shows it (the sidebar's update button).
        shown_ = item;
        if (listener_) {
            listener_->willShowUpdate(item);
        }
        if (!automaticDownloads_) {
            finish(std::nullopt);
            return;
        }
        // busy_ stays true until the download has ended, so canCheckNow() refuses another check
        // meanwhile.
        download(feed);
        return;
    }
}

void FeedUpdateEngine::download(const Feed& feed) {
    UpdateDownload request{feed.url, {}};
    if (listener_) {
        // The listener may replace the address and the headers, so the code below reads them from
        // `request` and not from the feed.
        request = listener_->prepareDownload(std::move(request));
    }
    if (!request.url) {
        finish("The update has no download address.");
        return;
    }
    const Options options = options_;
    const Url url = *request.url;
    auto headers = request.headers;
    const std::string expected = feed.sha256;
    const std::string version = feed.version;
    auto downloaded = std::async(std::launch::async, [url, options, headers, expected, version] {
        const HttpBody answer = options.transport->data(requestFor(url, options, headers), packageLimit, {});
        if (answer.response.status != 200) {
            throw Error("The update download answered with status " + std::to_string(answer.response.status) + ".");
        }
        std::string wanted = expected;
        // The feed may write its digest in capitals: "AB12" is compared as "ab12".
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
        // The comparison comes before any write, so a package with another hash never reaches the
        // cache folder.
        if (sha256Hex(answer.body) != wanted) {
            throw Error("The downloaded update does not match its checksum.");
        }
        std::filesystem::create_directories(options.cacheFolder);
        // The name comes from the version, never from the address.
        std::string name = "mirvak-update-";
        for (const char c : version) {
            // Version "1.2/3" gives "mirvak-update-1.2_3.deb": with the slash replaced, a version
            // cannot name a path outside the cache folder.
            name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
        }
        const std::filesystem::path target = options.cacheFolder / (name + ".deb");
        writeFileAtomically(target, answer.body);
        return target;
    });
    continueOnGuiThread(this, std::move(downloaded), [this](std::future<std::filesystem::path> result) {
        try {
            // Set only on success; after a failed download the path of the previous package
            // remains.
            downloaded_ = result.get();
            finish(std::nullopt);
        } catch (const std::exception& error) {
            finish(describe(error));
        }
    });
}

void FeedUpdateEngine::finish(const std::optional<std::string>& error) {
    // Cleared before the report, so a listener that asks canCheckNow() from cycleFinished() gets
    // true.
    busy_ = false;
    if (listener_) {
        listener_->cycleFinished(error);
    }
}

} // namespace mirvak
