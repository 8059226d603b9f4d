/*
 * Splits an address into parts through a libcurl URL handle that lives only for one call, and
 * copies each part into the Url, so that nothing in it points back into libcurl. Extending a path
 * goes through libcurl's own text and then through parse again, so the parts and the text of the
 * result agree.
 */
#include "MirvakCore/platform/Url.h"

#include <memory>
#include <stdexcept>

#include <curl/curl.h>

namespace mirvak {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// Copies the part out and frees libcurl's string. A part the address lacks and one that cannot be
// decoded both come back as nothing.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text) {
    UrlHandle handle(curl_url());
    if (!handle) {
        throw std::bad_alloc();
    }
    const std::string owned(text);
    // Without this flag libcurl refuses schemes it has no protocol support for.
    if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    Url url;
    url.text_ = owned;
    url.scheme_ = part(handle.get(), CURLUPART_SCHEME).value_or("");
    url.host_ = part(handle.get(), CURLUPART_HOST);
    if (url.host_ && url.host_->empty()) {
        url.host_.reset();
    }
    url.port_ = part(handle.get(), CURLUPART_PORT);
    url.path_ = part(handle.get(), CURLUPART_PATH).value_or("");
    // "/a%2Fb" decodes to "/a/b": the escaped slash can no longer be told from a separator, which
    // path_ still shows.
    url.decodedPath_ = part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
    url.query_ = part(handle.get(), CURLUPART_QUERY);
    url.fragment_ = part(handle.get(), CURLUPART_FRAGMENT);
    url.hasUserInfo_ =
        part(handle.get(), CURLUPART_USER).has_value() || part(handle.get(), CURLUPART_PASSWORD).has_value();
    return url;
}

Url Url::appendingPathComponent(std::string_view component) const {
    UrlHandle handle(curl_url());
    if (!handle) {
        throw std::bad_alloc();
    }
    if (curl_url_set(handle.get(), CURLUPART_URL, text_.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        throw std::logic_error("a parsed address no longer parses");
    }
    std::string path = path_;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    // The component is added as given, its slashes acting as separators; text that must stay one
    // segment goes through percentEncoded first.
    path += component;
    if (curl_url_set(handle.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) {
        throw std::logic_error("cannot set the path of an address");
    }
    const auto text = part(handle.get(), CURLUPART_URL);
    if (!text) {
        throw std::logic_error("cannot write an address");
    }
    auto result = parse(*text);
    if (!result) {
        throw std::logic_error("an extended address does not parse");
    }
    return *result;
}

std::string percentEncoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // A plain char can be negative, which would make the shift below a negative index. "é" is
        // the bytes C3 A9 and becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 15];
        }
    }
    return encoded;
}

} // namespace mirvak
