// Stays alive, whatever its arguments, until its standard input closes.
// Tests start it under another program's name (through a symbolic link) so
// that the process list shows a command line of their choosing.
#include <unistd.h>

int main() {
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
