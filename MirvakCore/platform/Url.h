#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// A web address, parsed with libcurl's URL parser. The text is kept as the
// caller wrote it, so that a stored address reads back byte for byte; the
// parts are what the parser found in it.
class Url {
public:
    // The address of an absolute URL ("scheme://..."), or nothing when the
    // parser refuses the text. Any scheme is accepted here; callers check
    // the scheme they need.
    static std::optional<Url> parse(std::string_view text);

    // The text as given.
    const std::string& absoluteString() const noexcept { return text_; }
    // Lower-cased by the parser.
    const std::string& scheme() const noexcept { return scheme_; }
    // Absent when the address names no host (a file address); an IPv6
    // address keeps its brackets.
    const std::optional<std::string>& host() const noexcept { return host_; }
    const std::optional<std::string>& port() const noexcept { return port_; }
    const std::string& path() const noexcept { return path_; }
    // The path with its percent-encoding removed; absent when it does not
    // decode (an escape of a NUL byte, for one).
    const std::optional<std::string>& decodedPath() const noexcept { return decodedPath_; }
    const std::optional<std::string>& query() const noexcept { return query_; }
    const std::optional<std::string>& fragment() const noexcept { return fragment_; }
    // True when the address carries a user name or a password.
    bool hasUserInfo() const noexcept { return hasUserInfo_; }

    // The address with one more path component: "/v1" + "chat/completions"
    // gives "/v1/chat/completions", and a path that already ends in "/" gets
    // no second one.
    Url appendingPathComponent(std::string_view component) const;

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
    std::optional<std::string> port_;
    std::string path_;
    std::optional<std::string> decodedPath_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
    bool hasUserInfo_ = false;
};

// `text` with every byte outside the RFC 3986 unreserved set ("A"-"Z",
// "a"-"z", "0"-"9", "-", ".", "_", "~") written as "%XX" (upper-case hex),
// so a space is always "%20" and "/" is "%2F": safe as one path segment, a
// query key or value, or a form field. Queries and form bodies use this
// one encoding.
std::string percentEncoded(std::string_view text);

} // namespace mirvak
