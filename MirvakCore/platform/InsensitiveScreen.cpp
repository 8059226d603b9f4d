#include "MirvakCore/platform/InsensitiveScreen.h"

#include <unicode/coleitr.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>
#include <unicode/utf8.h>

#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace mirvak::text {

// What the screen needs of a locale's collation, made once per thread.
struct InsensitiveScreen::Collation {
    // Made as the insensitive comparisons make theirs; only its collation
    // elements and settings are read here.
    std::unique_ptr<icu::RuleBasedCollator> collator;
    std::unique_ptr<icu::CollationElementIterator> elements;
    // Every code point that continues a contraction or a prefix mapping:
    // a text holding one may have weights that are not its characters'.
    icu::UnicodeSet contextual;
    bool usable = false;
};

namespace {

using LocaleCollation = InsensitiveScreen::Collation;

std::unique_ptr<LocaleCollation> madeCollation(const std::string& locale) {
    auto made = std::make_unique<LocaleCollation>();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icuLocale, status));
    auto* ruleBased = dynamic_cast<icu::RuleBasedCollator*>(created.get());
    if (U_FAILURE(status) || !ruleBased) {
        return made;
    }
    created.release();
    made->collator.reset(ruleBased);
    made->collator->setStrength(icu::Collator::PRIMARY);
    made->collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    // Numeric collation weighs a run of digits as one number, and shifted
    // variable characters are ignored by the search although they have
    // primary weights: neither fits weights taken one character at a time.
    const bool numeric = made->collator->getAttribute(UCOL_NUMERIC_COLLATION, status) == UCOL_ON;
    const bool shifted = made->collator->getAttribute(UCOL_ALTERNATE_HANDLING, status) == UCOL_SHIFTED;
    icu::UnicodeSet contractions;
    ucol_getContractionsAndExpansions(made->collator->toUCollator(), contractions.toUSet(), nullptr, true, &status);
    made->elements.reset(made->collator->createCollationElementIterator(icu::UnicodeString()));
    if (U_FAILURE(status) || numeric || shifted || !made->elements) {
        return made;
    }
    // A contraction or prefix mapping applies only where all of its
    // characters stand together, so only the characters after its first
    // (for a prefix mapping, the one whose weight depends on the prefix)
    // mark a text as depending on neighbours: without any of them, the
    // first character of "l·" weighs as "l" does.
    for (icu::UnicodeSetIterator item(contractions); item.next();) {
        if (item.isString()) {
            const icu::UnicodeString& string = item.getString();
            for (int32_t index = string.moveIndex32(0, 1); index < string.length();
                 index = string.moveIndex32(index, 1)) {
                made->contextual.add(string.char32At(index));
            }
        }
    }
    made->contextual.freeze();
    made->usable = true;
    return made;
}

LocaleCollation& localeCollation(const std::string& locale) {
    thread_local std::map<std::string, std::unique_ptr<LocaleCollation>> made;
    auto found = made.find(locale);
    if (found == made.end()) {
        found = made.emplace(locale, madeCollation(locale)).first;
    }
    return *found->second;
}

// The nonzero primary weights of a code point's collation elements on
// their own, in order; a 32-bit primary shows as its two halves.
// None when ICU fails to tell.
std::optional<std::vector<std::uint32_t>> primaryWeights(LocaleCollation& collation, char32_t c) {
    std::vector<std::uint32_t> weights;
    UErrorCode status = U_ZERO_ERROR;
    collation.elements->setText(icu::UnicodeString(static_cast<UChar32>(c)), status);
    for (int32_t element = collation.elements->next(status);
         U_SUCCESS(status) && element != icu::CollationElementIterator::NULLORDER;
         element = collation.elements->next(status)) {
        if (const std::uint32_t primary = icu::CollationElementIterator::primaryOrder(element); primary != 0) {
            weights.push_back(primary);
        }
    }
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return weights;
}

// Whether `c` leaves the text's weights those of its characters in
// order: neither it nor any character of its decomposition continues a
// contraction or prefix mapping, and no character of its decomposition
// with a primary weight is one that normalisation may move past its
// neighbours.
bool standsAlone(LocaleCollation& collation, char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd) {
        return false;
    }
    icu::UnicodeString parts;
    if (!nfd->getDecomposition(static_cast<UChar32>(c), parts)) {
        parts = icu::UnicodeString(static_cast<UChar32>(c));
    }
    if (collation.contextual.contains(static_cast<UChar32>(c))) {
        return false;
    }
    for (int32_t index = 0; index < parts.length(); index = parts.moveIndex32(index, 1)) {
        const UChar32 part = parts.char32At(index);
        if (collation.contextual.contains(part)) {
            return false;
        }
        if (u_getCombiningClass(part) != 0) {
            const auto weights = primaryWeights(collation, static_cast<char32_t>(part));
            if (!weights || !weights->empty()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

InsensitiveScreen::InsensitiveScreen(std::string_view needle, const std::string& locale)
    : collation_(&localeCollation(locale)) {
    Collation& collation = *collation_;
    if (!collation.usable || needle.empty() ||
        needle.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(needle.data());
    const auto length = static_cast<int32_t>(needle.size());
    std::vector<std::uint32_t> weights;
    for (int32_t index = 0; index < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c < 0 || !standsAlone(collation, static_cast<char32_t>(c))) {
            return;
        }
        const auto own = primaryWeights(collation, static_cast<char32_t>(c));
        if (!own) {
            return;
        }
        weights.insert(weights.end(), own->begin(), own->end());
    }
    for (const std::uint32_t weight : weights) {
        if (!weightBytes_.contains(weight)) {
            if (weightBytes_.size() == 255) {
                return; // more weights than bytes to write them as
            }
            weightBytes_.emplace(weight, static_cast<char>(weightBytes_.size() + 1));
        }
        needleBytes_ += weightBytes_.at(weight);
    }
    if (needleBytes_.empty()) {
        return; // a needle of ignorable characters; the search matches nothing
    }
    for (char32_t c = 0; c < 128; ++c) {
        ascii_[c] = computed(c);
    }
    active_ = true;
}

InsensitiveScreen::~InsensitiveScreen() = default;

InsensitiveScreen::Mapping InsensitiveScreen::computed(char32_t c) {
    Mapping result;
    if (!standsAlone(*collation_, c)) {
        return result;
    }
    const auto weights = primaryWeights(*collation_, c);
    if (!weights) {
        return result;
    }
    for (const std::uint32_t weight : *weights) {
        const auto byte = weightBytes_.find(weight);
        result.weights += byte == weightBytes_.end() ? '\0' : byte->second;
    }
    result.known = true;
    return result;
}

const InsensitiveScreen::Mapping& InsensitiveScreen::mapping(char32_t c) {
    if (c < 128) {
        return ascii_[c];
    }
    auto found = others_.find(c);
    if (found == others_.end()) {
        found = others_.emplace(c, computed(c)).first;
    }
    return found->second;
}

bool InsensitiveScreen::mayMatch(std::string_view text) {
    if (!active_ || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return true;
    }
    screened_.clear();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t index = 0; index < length;) {
        const Mapping* found = nullptr;
        if (bytes[index] < 0x80) {
            found = &ascii_[bytes[index]];
            ++index;
        } else {
            UChar32 c = 0;
            U8_NEXT(bytes, index, length, c);
            if (c < 0) {
                return true; // ICU reads it as U+FFFD; not worth a special case
            }
            found = &mapping(static_cast<char32_t>(c));
        }
        if (!found->known) {
            return true;
        }
        screened_ += found->weights;
    }
    return screened_.find(needleBytes_) != std::string::npos;
}

} // namespace mirvak::text
