// The user's names and avatars for the speakers of one meeting. They live
// beside the transcripts, never in them, so a correction or a new
// transcription keeps them; the read-modify-write of the file runs inside
// one request, so two saves of this process never interleave.

#include "Mirvak/catalog/ArtifactItems.h"
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/processing/SpeakerReview.h"

#include <algorithm>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* speakerProfilesFileName = "speaker-profiles.json";
constexpr std::size_t profileKeyLength = 64;

bool isProfileKey(const std::string& key) {
    return key.size() == profileKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// The stored choices, or none when the file does not exist. The file must
// be a regular file: a link could make the save write outside the meeting.
std::map<std::string, SpeakerProfileAppearance> readSpeakerProfiles(const fs::path& file) {
    if (!requireArtifactItem(file, ArtifactItemKind::regularFile, true)) {
        return {};
    }
    const nlohmann::json document = Archive::decodeJson(file);
    json::expectObject(document);
    std::map<std::string, SpeakerProfileAppearance> profiles;
    for (const auto& [key, value] : document.items()) {
        if (!isProfileKey(key)) {
            throw CatalogError::invalid("Invalid meeting speaker profile.");
        }
        SpeakerProfileAppearance appearance = SpeakerProfileAppearance::fromJSON(value);
        appearance.validate();
        profiles.emplace(key, std::move(appearance));
    }
    return profiles;
}

} // namespace

std::future<fs::path> CatalogService::speakerProfilesURL(ArchiveEntry entry) {
    return perform({}, [this, entry = std::move(entry)](const Cancellation&) { return speakerProfilesURLNow(entry); });
}

std::future<std::map<std::string, SpeakerProfileAppearance>> CatalogService::speakerProfiles(ArchiveEntry entry) {
    return perform({}, [this, entry = std::move(entry)](const Cancellation&) { return speakerProfilesNow(entry); });
}

std::future<void> CatalogService::saveSpeakerProfile(SpeakerProfileAppearance appearance, std::string speakerKey,
                                                     ArchiveEntry entry, std::stop_token stop) {
    return perform(std::move(stop), [this, appearance = std::move(appearance), speakerKey = std::move(speakerKey),
                                     entry = std::move(entry)](const Cancellation& cancellation) {
        saveSpeakerProfileNow(appearance, speakerKey, entry, cancellation);
    });
}

fs::path CatalogService::speakerProfilesURLNow(const ArchiveEntry& entry) const {
    // A link on the way could lead into the Trash or out of the library,
    // and the save would then write there.
    if (!isLiveMeetingFolder(entry.directory)) {
        throw CatalogError::invalid("Choose a meeting in the live archive.");
    }
    if (Archive::read(entry.directory).id() != entry.meeting.id()) {
        throw CatalogError::invalid("Choose a meeting in the live archive.");
    }
    return entry.directory / speakerProfilesFileName;
}

std::map<std::string, SpeakerProfileAppearance> CatalogService::speakerProfilesNow(const ArchiveEntry& entry) const {
    return readSpeakerProfiles(speakerProfilesURLNow(entry));
}

void CatalogService::saveSpeakerProfileNow(const SpeakerProfileAppearance& appearance, const std::string& speakerKey,
                                           const ArchiveEntry& entry, const Cancellation& cancellation) const {
    cancellation.check();
    appearance.validate();
    // The location first: the transcripts of a meeting that left the live
    // archive say nothing about whether it may be changed.
    const fs::path file = speakerProfilesURLNow(entry);

    const std::vector<MeetingSpeakerProfile> profiles =
        SpeakerReview::profiles(TranscriptArtifacts::loadAll(entry.directory));
    const bool attributed = std::any_of(profiles.begin(), profiles.end(), [&](const MeetingSpeakerProfile& profile) {
        return profile.id == speakerKey && profile.isIndividual;
    });
    if (!attributed) {
        throw CatalogError::invalid("This speaker is no longer attributed in the current transcript.");
    }

    // A damaged file is refused, never replaced by a partial map.
    std::map<std::string, SpeakerProfileAppearance> stored = readSpeakerProfiles(file);
    stored[speakerKey] = appearance;
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : stored) {
        document[key] = value;
    }
    Archive::encodeJson(document, file);
}

} // namespace mirvak
