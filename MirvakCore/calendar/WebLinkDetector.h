#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Finds web links in free text (an event's notes or location). A link
// starts at "http://" or "https://", the scheme in any case, and runs over
// the longest stretch of URL characters (RFC 3986's unreserved, reserved
// and "%"; no white space, no other character). Trailing sentence marks
// (".,;:!?'") are dropped, and so is a closing bracket without its opening
// partner inside the link, so "(see https://x.test/a)." gives
// "https://x.test/a" while "https://x.test/a_(b)" stays whole. Only text
// that the URL parser accepts counts. Links without a scheme are not
// looked for. Pure.
struct WebLinkDetector {
    // The links in text order, each as it stands in the text.
    static std::vector<std::string> links(std::string_view text);
};

} // namespace mirvak
