/*
 * Gets the current user's GECOS text from the password database and cuts it into folded names; the
 * cutting takes any GECOS text, so it also works without an account lookup.
 */
#include "MirvakCore/explore/LocalUserNames.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace mirvak {

std::set<std::string> localUserNamesOf(std::string_view gecos) {
    const std::string_view realName = gecos.substr(0, gecos.find(','));
    const std::string name = text::trimmed(KeywordTrackers::fold(realName));
    if (name.empty()) {
        return {};
    }
    const std::size_t begin = name.find_first_not_of(' ');
    const std::size_t end = name.find(' ', begin);
    // With a single word both entries are equal, so the set holds one name.
    return {name, name.substr(begin, end == std::string::npos ? std::string::npos : end - begin)};
}

std::set<std::string> localUserNames() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr || found->pw_gecos == nullptr) {
        return {};
    }
    // `pw_gecos` points into `buffer`, so the names are built before it goes away.
    return localUserNamesOf(found->pw_gecos);
}

} // namespace mirvak
