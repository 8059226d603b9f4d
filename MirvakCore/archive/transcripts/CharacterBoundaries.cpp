/*
 * Runs ICU's character break iterator directly over the UTF-8 bytes and collects each position it
 * stops at.
 */
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"

#include "MirvakCore/platform/Error.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace mirvak {

std::vector<std::size_t> characterBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries;
    if (text.empty()) {
        boundaries.push_back(0);
        return boundaries;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the result independent of the user's language settings.
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        throw Error(std::string("Unicode character rules are unavailable: ") + u_errorName(status));
    }
    // A UText over UTF-8 counts in bytes, so the iterator's offsets need no conversion from UTF-16
    // units.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw Error(std::string("Unicode text could not be read: ") + u_errorName(status));
    }
    iterator->setText(utext, status);
    // A failure skips the loop but does not throw yet, so that the UText is closed first.
    if (U_SUCCESS(status)) {
        for (int32_t offset = iterator->first(); offset != icu::BreakIterator::DONE; offset = iterator->next()) {
            boundaries.push_back(static_cast<std::size_t>(offset));
        }
    }
    // The iterator holds a shallow clone; the text itself stays ours.
    utext_close(utext);
    if (U_FAILURE(status)) {
        throw Error(std::string("Unicode text could not be read: ") + u_errorName(status));
    }
    return boundaries;
}

} // namespace mirvak
