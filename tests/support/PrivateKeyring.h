#pragma once

#include "tests/support/TemporaryFolder.h"

#include <memory>

namespace mirvak::test {

// A private session bus with an unlocked keyring daemon on it (a non-empty
// password), in a home folder of its own: HOME, the XDG folders and
// DBUS_SESSION_BUS_ADDRESS point there while it lives. The keyring library
// keeps its connection for the process, so a process uses one keyring: CTest
// runs every case in a process of its own.
class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Whether the bus started.
    bool started() const { return busPid_ > 0; }
    const std::filesystem::path& home() const { return home_.path(); }

private:
    TemporaryFolder home_;
    int busPid_ = 0;
};

} // namespace mirvak::test
