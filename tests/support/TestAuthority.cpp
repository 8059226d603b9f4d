/*
 * Creates a self-signed authority once per program and signs server certificates with it on
 * request, running the openssl program for each step. The keys, requests and certificates are
 * files in folder_, and issued_ remembers which host lists already have theirs.
 */
#include "tests/support/TestAuthority.h"

#include "MirvakCore/platform/ChildProcess.h"

#include <fstream>
#include <stdexcept>

namespace mirvak::test {

namespace fs = std::filesystem;

namespace {

// `arguments` must not be empty, as its first entry, the openssl subcommand, names the failed step
// in the error.
void openssl(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = "openssl";
    options.arguments = std::move(arguments);
    const auto result = ChildProcess::run(options);
    if (!result.status.succeeded()) {
        throw std::runtime_error("openssl " + options.arguments.front() + " failed: " + result.standardError);
    }
}

} // namespace

TestAuthority& TestAuthority::shared() {
    // Initialisation of a local static is thread-safe, and if the constructor throws, the next
    // call tries again.
    static TestAuthority authority;
    return authority;
}

TestAuthority::TestAuthority() {
    certificate_ = folder_.path() / "authority.pem";
    key_ = folder_.path() / "authority.key";
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key_.string(), "-out",
             certificate_.string(), "-days", "2", "-subj", "/CN=Mirvak Test Authority"});
}

TestAuthority::ServerIdentity TestAuthority::serverIdentity(const std::vector<std::string>& hosts) {
    if (hosts.empty()) {
        throw std::invalid_argument("a server certificate needs a host name");
    }
    // Held while openssl runs, so two threads asking for the same hosts get one certificate, and
    // file names and the authority's serial file are not used by two signings at once.
    std::lock_guard lock(mutex_);
    // The key is the list in its order: {a, b} and {b, a} get separate certificates.
    if (const auto found = issued_.find(hosts); found != issued_.end()) {
        return found->second;
    }
    // The count grows only after a successful signing: the first identity is server-0, the next
    // server-1, and a failed attempt's name is used again.
    const std::string stem = "server-" + std::to_string(issued_.size());
    const fs::path dir = folder_.path();
    ServerIdentity identity{dir / (stem + ".pem"), dir / (stem + ".key")};
    std::string names = "subjectAltName=IP:127.0.0.1";
    for (const std::string& host : hosts) {
        names += ",DNS:" + host;
    }
    const fs::path extensions = dir / (stem + ".ext");
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // openssl reads it.
    std::ofstream(extensions) << names << '\n';
    const fs::path request = dir / (stem + ".csr");
    openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", identity.key.string(), "-out", request.string(),
             "-subj", "/CN=" + hosts.front()});
    openssl({"x509", "-req", "-in", request.string(), "-CA", certificate_.string(), "-CAkey", key_.string(),
             "-CAcreateserial", "-out", identity.certificate.string(), "-days", "2", "-extfile",
             extensions.string()});
    issued_.emplace(hosts, identity);
    return identity;
}

} // namespace mirvak::test
