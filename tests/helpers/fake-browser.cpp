// Stands in for the user's web browser during a sign-in: the desktop opens
// it with Google's authorization address, it plays the user who approves
// and sends the loopback redirect with a code, as the browser would after
// the consent page, and appends the page it was answered with to a log.
//   fake-browser --log <file> [--decline] <authorization address>
// The log gets one line per address opened: the answer's status line, a
// tab and its body, or "refused <reason>" when the address is none a
// sign-in would open. The state, the challenge and the code are never
// written anywhere.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Decodes one name or value, never a whole query: "a%26b" becomes "a&b", which would be split
// wrongly if decoding came first.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Both digits must be present: in "%41" the test is 0 + 2 < 3 and gives "A", while a "%"
        // with fewer than two characters after it is kept as it stands.
        if (text[at] == '%' && at + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else if (text[at] == '+') {
            decoded += ' ';
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

std::string percentEncoded(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters for bytes above 127: a negative value would be invalid for isalnum
    // and would index before the start of the digits. "/" is 0x2F, so it picks digits 2 and 15 and
    // gives "%2F"; a space gives "%20", not "+".
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

// The query of `address` after `prefix`, each name with its values.
std::optional<std::map<std::string, std::vector<std::string>>> queryOf(const std::string& address,
                                                                       const std::string& prefix) {
    // Matches only at position 0 and with the "?" directly after the prefix, so a longer path or
    // another host in front yields nothing.
    if (address.rfind(prefix + "?", 0) != 0) {
        return std::nullopt;
    }
    std::map<std::string, std::vector<std::string>> items;
    std::string rest = address.substr(prefix.size() + 1);
    std::size_t start = 0;
    // For "a=1&b=2", of length 7, the items end at 3 and 7, and the next start, 8, ends the loop.
    // A start equal to the length is still valid for substr and yields an empty item, which is
    // skipped, as are those from "&&".
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('&', start), rest.size());
        const std::string item = rest.substr(start, end - start);
        const std::size_t equals = item.find('=');
        if (!item.empty()) {
            // Without "=" the position is npos, so the whole item becomes the name and its value
            // is empty. Repeated names collect their values in order, which lets the caller notice
            // duplicates.
            items[percentDecoded(item.substr(0, equals))].push_back(
                equals == std::string::npos ? "" : percentDecoded(item.substr(equals + 1)));
        }
        start = end + 1;
    }
    return items;
}

// One HTTP/1.1 GET to 127.0.0.1:`port`, read until the server closes.
std::optional<std::string> get(int port, const std::string& target) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return std::nullopt;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return std::nullopt;
    }
    const std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nUser-Agent: fake-browser\r\nAccept: text/html\r\n\r\n";
    std::size_t sent = 0;
    while (sent < head.size()) {
        // A send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the other side into an error result instead of a SIGPIPE that would
        // end the process.
        const ssize_t wrote = ::send(socket, head.data() + sent, head.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            ::close(socket);
            return std::nullopt;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        // A receive error ends the answer just as a normal close does, so what arrived before it
        // is still returned, possibly an empty string. Only failures before this point give
        // nullopt.
        if (got <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return answer;
}

// Checks the authorization request, then calls the loopback redirect and returns the text for the
// log. Reasons for a refusal are fixed phrases, so no value from the address ends up in them.
std::string visit(const std::string& address, bool decline) {
    const auto query = queryOf(address, "https://accounts.google.com/o/oauth2/v2/auth");
    if (!query) {
        return "refused not Google's authorization page";
    }
    auto one = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = query->find(name);
        // A parameter counts only if it occurs exactly once; a repeated one is treated like a
        // missing one.
        return found == query->end() || found->second.size() != 1 ? std::nullopt
                                                                  : std::optional<std::string>(found->second[0]);
    };
    const auto redirect = one("redirect_uri");
    const auto state = one("state");
    // Comparing an empty optional with a string counts as unequal, so a missing method or response
    // type is refused along with a wrong one.
    if (!redirect || !state || !one("client_id") || one("code_challenge_method") != "S256" ||
        !one("code_challenge") || one("response_type") != "code") {
        return "refused an incomplete authorization request";
    }
    const std::string loopback = "http://127.0.0.1:";
    const std::string path = "/oauth/callback";
    // The strict length comparison requires at least one character between the prefix and the
    // path, so the port text cut out below is never empty.
    if (redirect->rfind(loopback, 0) != 0 || redirect->size() <= loopback.size() + path.size() ||
        redirect->compare(redirect->size() - path.size(), path.size(), path) != 0) {
        return "refused a redirect that is no loopback callback";
    }
    const std::string portText = redirect->substr(loopback.size(), redirect->size() - loopback.size() - path.size());
    const int port = std::stoi(portText);
    // The state was decoded when the query was split, so it is encoded again to reach the callback
    // unchanged. The code is written already encoded and arrives as "4/0-fake-code"; encoding it
    // once more would turn "%2F" into "%252F". A declined sign-in carries the state and an error
    // but no code.
    const std::string target = path + "?state=" + percentEncoded(*state) +
                               (decline ? "&error=access_denied" : "&code=4%2F0-fake-code&scope=" + percentEncoded(one("scope").value_or("")));
    const auto answer = get(port, target);
    if (!answer) {
        return "refused the callback could not be reached";
    }
    const std::size_t lineEnd = answer->find("\r\n");
    const std::size_t bodyStart = answer->find("\r\n\r\n");
    // An answer without a line break is logged whole as the status line, and one without the blank
    // line after its headers gets an empty body.
    return answer->substr(0, lineEnd) + "\t" + (bodyStart == std::string::npos ? "" : answer->substr(bodyStart + 4));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string log;
    bool decline = false;
    std::vector<std::string> addresses;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        // A "--log" in last place has no value and is taken as an address; if no log was named
        // before, the check below then ends with the usage message.
        if (arguments[at] == "--log" && at + 1 < arguments.size()) {
            log = arguments[++at];
        } else if (arguments[at] == "--decline") {
            decline = true;
        } else {
            addresses.push_back(arguments[at]);
        }
    }
    if (log.empty() || addresses.empty()) {
        std::fprintf(stderr, "usage: fake-browser --log <file> [--decline] <address>…\n");
        return 2;
    }
    for (const std::string& address : addresses) {
        // The stream lives for this one statement, so each entry is flushed and closed before the
        // next address is opened. Refusals go to the log too and leave the exit status at 0.
        std::ofstream(log, std::ios::app) << visit(address, decline) << "\n";
    }
    return 0;
}
