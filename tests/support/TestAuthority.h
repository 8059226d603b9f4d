#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak::test {

// A certificate authority of the test program and one server certificate
// it signed for `hostNames()`, made once per process with the openssl tool
// in a temporary folder. A client that trusts `authority` (and connects to
// 127.0.0.1 in place of those hosts) sees real host names with a valid
// chain, so its host checks run as written.
class TestAuthority {
public:
    static const TestAuthority& shared();

    // updates.example.org, mirror.example.org and Google's OAuth and API
    // hosts.
    static std::vector<std::string> hostNames();

    std::filesystem::path authority;   // PEM, to trust
    std::filesystem::path certificate; // PEM, the server's
    std::filesystem::path key;         // PEM, the server's private key
};

} // namespace mirvak::test
