#include "Mirvak/shell/Entry.h"

#include <cstdio>

namespace mirvak {

int Entry::run(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    return run(arguments);
}

int Entry::run(const std::vector<std::string>& arguments) {
    (void)arguments;
    std::fprintf(stderr, "Mirvak: the interactive application is not available yet.\n");
    return 64;
}

} // namespace mirvak
