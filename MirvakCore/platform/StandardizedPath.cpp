/*
 * Turns "a/./b/../c/" into "a/c" by lexical normalization and trimming.
 */
#include "MirvakCore/platform/StandardizedPath.h"

#include <string>

namespace mirvak {

std::filesystem::path standardizedPath(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    // The size check keeps the root "/" whole.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return std::filesystem::path(text);
}

} // namespace mirvak
