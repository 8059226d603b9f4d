#pragma once

#include <string>
#include <vector>

namespace mirvak {

// The executable's entry point: picks the run mode from the command line
// and environment and hands over to it.
class Entry {
public:
    static int run(int argc, char** argv);
    static int run(const std::vector<std::string>& arguments);
};

} // namespace mirvak
