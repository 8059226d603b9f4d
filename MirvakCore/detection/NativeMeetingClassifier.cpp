#include "MirvakCore/detection/NativeMeetingClassifier.h"

#include "MirvakCore/archive/library/manifest/MeetingLink.h"
#include "MirvakCore/detection/DetectionText.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Url.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

namespace mirvak {

namespace {

// Word lists, searched anywhere with case-insensitive matching; the anchors
// make most of them whole-label matches. The leave pattern admits a
// parenthesised shortcut hint after the label; the media, reconnecting and
// ended patterns match prefixes ("Mute audio", "Participants (4)").
constexpr std::string_view leavePattern =
    "^(leave( (the )?(meeting|call))?|hang up|end call|sair( da (reunião|chamada))?|desligar|abandonar( la "
    "(reunión|llamada))?|salir( de la (llamada|reunión))?|quitter( la réunion| l'appel)?|anruf "
    "beenden|besprechung verlassen)(\\s*\\([^)]*\\))?$";
constexpr std::string_view mediaPattern =
    "^(mute|unmute|microphone|start video|stop video|turn (on|off) (camera|microphone)|participants|people|"
    "ativar|desativar|silenciar|reativar|microfone|participantes|pessoas|iniciar vídeo|parar "
    "vídeo|câmera|câmara|kamera|mikrofon|couper le micro|activer le micro)\\b";
constexpr std::string_view joinPattern =
    "^(join( now| meeting| call)?|ask to join|request to join|entrar( agora| na reunião)?|pedir para "
    "participar|participar( agora)?|solicitar participação|unirse( ahora)?|solicitar unirse|rejoindre( "
    "maintenant)?|teilnehmen|jetzt teilnehmen)$";
constexpr std::string_view reconnectingPattern =
    "^(reconnecting|trying to reconnect|connection lost|reconectando|tentando reconectar|conexão "
    "perdida|connexion perdue|verbindung wird wiederhergestellt)";
constexpr std::string_view endedPattern =
    "^(you('ve| have)? (left|ended)|you have been removed|meeting ended|the meeting (has )?ended|call "
    "ended|você (saiu|encerrou) (d|)a (reunião|chamada)|a (reunião|chamada) (foi encerrada|terminou)|has "
    "salido de la reunión|vous avez quitté la réunion)";

constexpr std::array<std::string_view, 2> leaveIdentifiers{"call-hangup", "hangup-button"};
constexpr std::array<std::string_view, 3> mediaIdentifiers{"microphone-button", "call-microphone", "call-video"};

constexpr std::string_view meetCodePattern = "^/[a-z]{3}-[a-z]{4}-[a-z]{3}(?=/|$)";
constexpr std::string_view meetLookupPattern = "^/lookup/[a-z\\d_-]+";
constexpr std::string_view zoomNumberPattern = "\\d{8,15}";
// Thread ids are case-sensitive.
constexpr std::string_view teamsThreadPattern = "(?-i)(?:19:meeting_)[^/]+";
constexpr std::string_view zoomTitlePattern = "(?i)(?:meeting id|id da reunião):\\s*([\\d ]{9,18})";

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool anyControl(const std::vector<const NativeControl*>& controls, std::string_view pattern,
                const std::array<std::string_view, 3>* identifiers3,
                const std::array<std::string_view, 2>* identifiers2) {
    for (const NativeControl* control : controls) {
        if (detectionText::finds(pattern, control->label)) {
            return true;
        }
        const std::string identifier = detectionText::lowercased(control->identifier);
        if ((identifiers3 != nullptr && listed(*identifiers3, identifier)) ||
            (identifiers2 != nullptr && listed(*identifiers2, identifier))) {
            return true;
        }
    }
    return false;
}

bool anyText(const std::vector<std::string>& texts, std::string_view pattern) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return detectionText::finds(pattern, text); });
}

std::optional<std::string> withoutPrefix(const std::optional<std::vector<std::optional<std::string>>>& match,
                                         std::size_t prefix) {
    if (!match || !(*match)[0]) {
        return std::nullopt;
    }
    return (*match)[0]->substr(prefix);
}

bool isZoomHost(const std::string& host) {
    return MeetingLink::providerOfHost(host) == MeetingProvider::zoom;
}

std::optional<std::string> zoomNumberFromTitle(std::string_view title) {
    const auto match = detectionText::firstMatch(zoomTitlePattern, title);
    if (!match || !(*match)[0]) {
        return std::nullopt;
    }
    std::string digits;
    for (char32_t c : text::codePoints(*(*match)[0])) {
        if (u_isdigit(static_cast<UChar32>(c))) {
            digits += text::utf8(std::u32string(1, c));
        }
    }
    const std::int64_t count = text::characterCount(digits);
    if (count < 8 || count > 15) {
        return std::nullopt;
    }
    return digits;
}

} // namespace

const std::map<std::string, MeetingProvider, std::less<>>& NativeMeetingClassifier::providers() {
    static const std::map<std::string, MeetingProvider, std::less<>> table{
        {"us.zoom.xos", MeetingProvider::zoom},
        {"com.microsoft.teams2", MeetingProvider::teams},
        {"com.microsoft.teams", MeetingProvider::teams},
    };
    return table;
}

bool NativeMeetingClassifier::isBrowser(std::string_view bundleID) {
    return std::find(meetingBrowserBundleIDs.begin(), meetingBrowserBundleIDs.end(), bundleID) !=
           meetingBrowserBundleIDs.end();
}

std::optional<MeetingProvider> NativeMeetingClassifier::provider(const NativeMeetingSnapshot& snapshot) {
    const auto& table = providers();
    if (const auto found = table.find(snapshot.bundleID); found != table.end()) {
        return found->second;
    }
    if (!isBrowser(snapshot.bundleID)) {
        return std::nullopt;
    }
    if (const auto meeting = browserMeeting(snapshot.documentURL)) {
        return meeting->first;
    }
    return std::nullopt;
}

std::optional<MeetingEvidence> NativeMeetingClassifier::classify(const NativeMeetingSnapshot& snapshot,
                                                                 std::optional<bool> inputActive,
                                                                 std::optional<bool> outputActive, Date observedAt) {
    const std::optional<MeetingProvider> found = provider(snapshot);
    if (!found) {
        return std::nullopt;
    }
    const bool browser = isBrowser(snapshot.bundleID);
    const std::string kind = browser ? "Browser" : "Native";

    std::vector<const NativeControl*> enabled;
    for (const NativeControl& control : snapshot.controls) {
        if (control.enabled) {
            enabled.push_back(&control);
        }
    }
    const bool leave = anyControl(enabled, leavePattern, nullptr, &leaveIdentifiers);
    const bool media = anyControl(enabled, mediaPattern, &mediaIdentifiers, nullptr);
    const bool lobby = anyControl(enabled, joinPattern, nullptr, nullptr);
    const bool reconnecting = anyText(snapshot.statusTexts, reconnectingPattern);
    const bool ended = anyText(snapshot.statusTexts, endedPattern);
    const bool scanComplete = snapshot.complete && snapshot.axErrorCodes.empty();

    MeetingSignal signal = MeetingSignal::candidate;
    std::string reason;
    if (reconnecting) {
        signal = MeetingSignal::reconnecting;
        reason = kind + " call UI reports reconnecting";
    } else if (leave && media) {
        signal = MeetingSignal::joined;
        reason = kind + " in-call leave and media/participant controls";
    } else if (ended) {
        signal = MeetingSignal::left;
        reason = kind + " meeting UI confirms leave or end";
    } else if (!scanComplete) {
        signal = MeetingSignal::unavailable;
        reason = "Accessibility scan incomplete; joined state is unknown";
    } else if (lobby) {
        reason = kind + " pre-join lobby; attendance is not confirmed";
    } else {
        reason = browser ? "Meeting page found; no confirmed in-call controls"
                         : "Meeting application window; no confirmed in-call controls";
    }

    const std::string local = "local-" + std::to_string(snapshot.processID) + "-" + snapshot.windowToken;
    std::optional<std::string> meetingID;
    if (browser) {
        if (const auto meeting = browserMeeting(snapshot.documentURL)) {
            meetingID = meeting->second;
        }
    } else {
        meetingID = canonicalID(*found, snapshot.documentURL, snapshot.title);
    }

    DetectionTarget target;
    target.bundleID = snapshot.bundleID;
    target.processID = snapshot.processID;
    target.windowID = snapshot.windowID;
    target.title = snapshot.title;
    target.bounds = snapshot.bounds;
    target.tabActive = true;

    MeetingEvidence evidence("native:" + std::to_string(snapshot.processID) + ":" + snapshot.windowToken, *found,
                             meetingID.value_or(local), signal,
                             snapshot.title.empty() ? std::string(name(*found)) + " meeting" : snapshot.title,
                             std::string(toString(*found)) + "-ax/" + std::string(version), reason, target,
                             observedAt, inputActive, outputActive);

    NativeDetectionDiagnostics diagnostics;
    diagnostics.windowStatus = NativeWindowStatus::observed;
    diagnostics.matchingWindowCount = snapshot.matchingWindowCount;
    diagnostics.scanComplete = scanComplete;
    diagnostics.visitedNodes = snapshot.visitedNodes;
    diagnostics.controlCount = static_cast<std::int64_t>(snapshot.controls.size());
    diagnostics.leaveControl = leave;
    diagnostics.mediaControl = media;
    diagnostics.lobbyControl = lobby;
    diagnostics.reconnecting = reconnecting;
    diagnostics.ended = ended;
    diagnostics.axErrorCodes = snapshot.axErrorCodes;
    std::sort(diagnostics.axErrorCodes.begin(), diagnostics.axErrorCodes.end());
    diagnostics.scanDurationMilliseconds = snapshot.scanDurationMilliseconds;
    evidence.nativeDiagnostics = diagnostics;
    return evidence;
}

std::optional<MeetingEvidence> NativeMeetingClassifier::backgroundBrowserTab(const MeetingEvidence& evidence,
                                                                             std::optional<bool> inputActive,
                                                                             Date observedAt) {
    if (!isBrowser(evidence.target.bundleID) || evidence.adapter.find("-ax/") == std::string::npos ||
        evidence.signal != MeetingSignal::joined || inputActive != true) {
        return std::nullopt;
    }
    MeetingEvidence background = evidence;
    background.observedAt = observedAt;
    background.target.tabActive = false;
    background.reason = "Meeting tab is in the background; the browser microphone remains active";
    background.microphoneActive = true;
    if (background.nativeDiagnostics) {
        // No scan stands behind this evidence.
        NativeDetectionDiagnostics kept;
        kept.windowStatus = background.nativeDiagnostics->windowStatus;
        kept.matchingWindowCount = background.nativeDiagnostics->matchingWindowCount;
        kept.captureMappingChanged = background.nativeDiagnostics->captureMappingChanged;
        background.nativeDiagnostics = kept;
    }
    return background;
}

std::optional<std::pair<MeetingProvider, std::string>>
NativeMeetingClassifier::browserMeeting(const std::optional<std::string>& documentURL) {
    if (!documentURL) {
        return std::nullopt;
    }
    const std::optional<Url> url = Url::parse(*documentURL);
    if (!url || detectionText::lowercased(url->scheme()) != "https" || !url->host() ||
        detectionText::lowercased(*url->host()) != MeetingLink::meetHost || !url->decodedPath()) {
        return std::nullopt;
    }
    const std::string& path = *url->decodedPath();
    std::optional<std::string> key = withoutPrefix(detectionText::firstMatch(meetCodePattern, path), 1);
    if (!key) {
        key = withoutPrefix(detectionText::firstMatch(meetLookupPattern, path), 8);
    }
    if (!key) {
        return std::nullopt;
    }
    return std::make_pair(MeetingProvider::meet, detectionText::lowercased(*key));
}

std::optional<std::string> NativeMeetingClassifier::canonicalID(MeetingProvider provider,
                                                                const std::optional<std::string>& documentURL,
                                                                std::string_view title) {
    const std::optional<Url> url = documentURL ? Url::parse(*documentURL) : std::nullopt;
    if (url && url->host()) {
        const std::string host = detectionText::lowercased(*url->host());
        switch (provider) {
        case MeetingProvider::zoom:
            if (isZoomHost(host)) {
                const auto number =
                    detectionText::firstMatch(zoomNumberPattern, url->decodedPath().value_or(url->path()));
                if (number && (*number)[0]) {
                    return (*number)[0];
                }
            }
            break;
        case MeetingProvider::teams: {
            if (MeetingLink::providerOfHost(host) != MeetingProvider::teams || !url->decodedPath()) {
                return std::nullopt;
            }
            const auto thread = detectionText::firstMatch(teamsThreadPattern, *url->decodedPath());
            return thread ? (*thread)[0] : std::nullopt;
        }
        case MeetingProvider::meet:
            return std::nullopt;
        }
    }
    if (provider != MeetingProvider::zoom) {
        return std::nullopt;
    }
    return zoomNumberFromTitle(title);
}

} // namespace mirvak
