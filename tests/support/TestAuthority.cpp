#include "tests/support/TestAuthority.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <fstream>
#include <stdexcept>

namespace mirvak::test {

namespace {

void runOpenssl(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = "openssl";
    options.arguments = arguments;
    options.standardOutput = ChildProcess::Stream::null;
    options.standardError = ChildProcess::Stream::null;
    ChildProcess openssl(options);
    if (!openssl.wait().succeeded()) {
        throw std::runtime_error("openssl " + arguments.front() + " failed");
    }
}

} // namespace

std::vector<std::string> TestAuthority::hostNames() {
    return {"updates.example.org", "mirror.example.org", "accounts.google.com", "oauth2.googleapis.com",
            "www.googleapis.com"};
}

const TestAuthority& TestAuthority::shared() {
    static const TemporaryFolder folder;
    static const TestAuthority made = [] {
        const std::filesystem::path dir = folder.path();
        TestAuthority result;
        result.authority = dir / "ca.pem";
        result.certificate = dir / "server.pem";
        result.key = dir / "server.key";
        std::string names;
        for (const std::string& host : hostNames()) {
            names += (names.empty() ? "DNS:" : ",DNS:") + host;
        }
        std::ofstream(dir / "names.ext") << "subjectAltName=" << names << "\n";
        runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (dir / "ca.key").string(), "-out",
                    result.authority.string(), "-days", "2", "-subj", "/CN=Mirvak Test Authority"});
        runOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", result.key.string(), "-out",
                    (dir / "server.csr").string(), "-subj", "/CN=" + hostNames().front()});
        runOpenssl({"x509", "-req", "-in", (dir / "server.csr").string(), "-CA", result.authority.string(), "-CAkey",
                    (dir / "ca.key").string(), "-CAcreateserial", "-out", result.certificate.string(), "-days", "2",
                    "-extfile", (dir / "names.ext").string()});
        return result;
    }();
    return made;
}

} // namespace mirvak::test
