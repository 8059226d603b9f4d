#include "MirvakCore/detection/ChatArtifacts.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <numeric>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& operation, const fs::path& path) {
    throw PosixError(errno, path.string(), operation);
}

FileDescriptor openComponent(int parent, const std::string& name, const fs::path& shown) {
    const int descriptor = ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        fail("open directory component " + name, shown);
    }
    return FileDescriptor(descriptor);
}

// Holds a shared flock on the sidecar for the time of a read.
class SharedLock {
public:
    explicit SharedLock(int descriptor, const fs::path& shown) : descriptor_(descriptor) {
        while (::flock(descriptor_, LOCK_SH) != 0) {
            if (errno != EINTR) {
                fail("lock chat messages", shown);
            }
        }
    }
    ~SharedLock() { ::flock(descriptor_, LOCK_UN); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    int descriptor_;
};

std::int64_t checkedSize(int descriptor, const fs::path& shown) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        fail("stat chat sidecar", shown);
    }
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_size > ChatArtifacts::fileLimit) {
        throw CatalogError::invalid("Chat sidecar must be a bounded regular file with no hard links");
    }
    return status.st_size;
}

std::string readBytes(int descriptor, std::int64_t count, const fs::path& shown) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO; // the file ended early
            }
            fail("read chat records", shown);
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

struct DecodedRecords {
    std::vector<ChatMessage> messages;
    std::size_t consumed = 0;
};

DecodedRecords decodeRecords(const std::string& bytes) {
    DecodedRecords result;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        if (static_cast<std::int64_t>(result.messages.size()) == ChatArtifacts::maximumMessages) {
            throw CatalogError::invalid("Too many chat messages");
        }
        const std::size_t length = end - start;
        if (length == 0 || static_cast<std::int64_t>(length) >= ChatArtifacts::recordLimit) {
            throw CatalogError::invalid("Invalid chat record size");
        }
        ChatMessage message = ChatMessage::fromJSON(json::parse(std::string_view(bytes).substr(start, length)));
        message.validate();
        result.messages.push_back(std::move(message));
        start = end + 1;
    }
    result.consumed = start;
    return result;
}

} // namespace

FileDescriptor ChatArtifacts::openDirectory(const fs::path& folder) {
    const std::string& text = folder.native();
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) {
        throw CatalogError::invalid("Chat messages need a local archive directory");
    }
    std::vector<std::string> components;
    for (const fs::path& component : folder) {
        if (component == "/" || component.empty()) {
            continue;
        }
        if (component == "." || component == "..") {
            throw CatalogError::invalid("Invalid archive directory component");
        }
        components.push_back(component.string());
    }

    const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        fail("open filesystem root", "/");
    }
    FileDescriptor current(root);
    if (components.empty()) {
        return current;
    }

    // Only the folder's parent may pass through links the user set up (a
    // linked home or videos folder); it is resolved once and then walked
    // like the rest, so nothing below the resolved parent is ever followed.
    const std::string name = components.back();
    components.pop_back();
    if (!components.empty()) {
        std::string parent;
        for (const std::string& component : components) {
            parent += "/" + component;
        }
        char resolved[PATH_MAX];
        if (::realpath(parent.c_str(), resolved) == nullptr) {
            fail("open directory component " + components.front(), parent);
        }
        components.clear();
        for (const fs::path& component : fs::path(resolved)) {
            if (component != "/" && !component.empty()) {
                components.push_back(component.string());
            }
        }
    }
    components.push_back(name);
    for (const std::string& component : components) {
        current = openComponent(current.get(), component, folder);
    }
    return current;
}

std::vector<ChatMessage> ChatArtifacts::load(const fs::path& folder) {
    const FileDescriptor directory = openDirectory(folder);
    const fs::path shown = folder / filename;
    const int descriptor =
        ::openat(directory.get(), std::string(filename).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            return {};
        }
        fail("open chat sidecar for read", shown);
    }
    const FileDescriptor sidecar(descriptor);
    DecodedRecords decoded;
    std::int64_t size = 0;
    {
        const SharedLock lock(sidecar.get(), shown);
        size = checkedSize(sidecar.get(), shown);
        decoded = decodeRecords(readBytes(sidecar.get(), size, shown));
    }
    if (size - static_cast<std::int64_t>(decoded.consumed) > recordLimit) {
        throw CatalogError::invalid("Oversized partial chat record");
    }
    std::vector<std::size_t> order(decoded.messages.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return decoded.messages[a].offset < decoded.messages[b].offset;
    });
    std::vector<ChatMessage> messages;
    messages.reserve(order.size());
    for (std::size_t index : order) {
        messages.push_back(std::move(decoded.messages[index]));
    }
    return messages;
}

} // namespace mirvak
