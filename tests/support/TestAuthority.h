#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"

namespace mirvak::test {

// A certificate authority of the test program, made with the `openssl`
// program, and the server certificates it signs, so that a client under
// test checks a local HTTPS server's certificate as it would a real
// server's: the server stands in for real host names (the client connects
// to 127.0.0.1 instead) and the client trusts this authority in place of
// the system's. Everything lives in a temporary folder of the program and
// is valid for two days.
class TestAuthority {
public:
    // A server's certificate (PEM) and its unencrypted private key.
    struct ServerIdentity {
        std::filesystem::path certificate;
        std::filesystem::path key;
    };

    // The program's authority, made on first use. Throws when `openssl`
    // fails. Safe from any thread.
    static TestAuthority& shared();

    // The authority's own certificate: the PEM file a client trusts.
    const std::filesystem::path& certificate() const { return certificate_; }

    // A certificate for the host names `hosts` (subject alternative names,
    // the first also the common name) and the address 127.0.0.1, signed by
    // the authority. Made once per list of names.
    ServerIdentity serverIdentity(const std::vector<std::string>& hosts);

private:
    TestAuthority();

    TemporaryFolder folder_;
    std::filesystem::path certificate_;
    std::filesystem::path key_;
    std::mutex mutex_;
    std::map<std::vector<std::string>, ServerIdentity> issued_;
};

} // namespace mirvak::test
