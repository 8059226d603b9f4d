/*
 * Gives a quote its id and its pasteable citation, and turns origins into text and back. The
 * origin's text is written out in both directions and also ends the id, so the two functions must
 * be changed together, and a changed spelling alters existing ids.
 */
#include "MirvakCore/explore/ExploreQuote.h"

namespace mirvak {

std::string_view toString(ExploreQuote::Origin origin) {
    switch (origin) {
    case ExploreQuote::Origin::moment:
        return "moment";
    case ExploreQuote::Origin::transcript:
        return "transcript";
    }
    return "transcript";
}

std::optional<ExploreQuote::Origin> parseExploreQuoteOrigin(std::string_view raw) {
    if (raw == "moment") {
        return ExploreQuote::Origin::moment;
    }
    if (raw == "transcript") {
        return ExploreQuote::Origin::transcript;
    }
    return std::nullopt;
}

std::string ExploreQuote::id() const {
    return moment.id() + std::string(toString(origin));
}

std::string ExploreQuote::citation() const {
    // The escapes are the UTF-8 bytes of the curly quotes; the ones below are the em dash.
    std::string result = "\xE2\x80\x9C" + moment.text + "\xE2\x80\x9D";
    if (moment.speaker) {
        result += " \xE2\x80\x94 " + *moment.speaker + ",";
    } else {
        result += " \xE2\x80\x94";
    }
    result += " " + moment.meetingTitle + " (" + moment.timestamp() + ")";
    return result;
}

} // namespace mirvak
