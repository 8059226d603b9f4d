// The tests' fake Google Drive as a program of its own, for trying the
// Drive uploads by hand or from another process:
//   fake-drive
// prints its port and the file of the authority that signed its
// certificate, one per line, then writes each request it receives on
// standard error (method, target and Content-Range; never a header that
// carries a token) until its standard input ends. Point a client at it with
// the authority as trusted and "<host>:443:127.0.0.1:<port>" entries for
// www.googleapis.com and oauth2.googleapis.com.
#include "tests/support/FakeDrive.h"
#include "tests/support/TestAuthority.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

int main() {
    try {
        mirvak::test::FakeDrive drive;
        drive.setLog([](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        });
        std::printf("%d\n%s\n", drive.port(), mirvak::test::TestAuthority::shared().certificate().c_str());
        std::fflush(stdout);
        char buffer[256];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
