/*
 * Builds a key that does not depend on the order of the ids: {b, a} and {a, b} both give "a,b".
 */
#include "MirvakCore/search/SemanticMeetingIndex.h"

#include <algorithm>

namespace mirvak {

std::string SemanticMeetingIndex::revisionKey(std::vector<std::string> transcriptIDs) {
    std::sort(transcriptIDs.begin(), transcriptIDs.end());
    std::string key;
    for (std::size_t i = 0; i < transcriptIDs.size(); ++i) {
        if (i > 0) {
            key += ',';
        }
        key += transcriptIDs[i];
    }
    return key;
}

} // namespace mirvak
