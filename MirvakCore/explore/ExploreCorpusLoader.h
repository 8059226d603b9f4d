#pragma once

#include "MirvakCore/explore/ExploreMeeting.h"

#include <filesystem>
#include <vector>

namespace mirvak {

class Meeting;
struct TranscriptDocument;

// Reads meeting folders into Explore's values. This is the single-meeting
// part the tracker notifier needs; the corpus build adds to it.
namespace ExploreCorpusLoader {

inline constexpr const char* yourName = "You";
inline constexpr const char* othersName = "Others";

// The meeting of `directory`, read from its transcripts (and the manifest's
// linked event for the title). Never fails: a transcript folder that
// cannot be read becomes a problem text and the meeting has no utterances.
// `analyzesLanguage` is accepted for the corpus build; nothing here
// analyses language yet.
ExploreMeeting load(const Meeting& meeting, const std::filesystem::path& directory, bool analyzesLanguage);

// The utterances of the meeting's tracks, in track order: the user's own
// microphone (the primary one when it has a transcript, else the first
// microphone that has one) as "You", then every other non-video source
// with a transcript, in manifest order, under the transcript's speaker
// name or "Others". Only each source's newest revision of this meeting
// counts; empty texts and utterances without a finite start are left out.
std::vector<ExploreUtterance> utterances(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts);

} // namespace ExploreCorpusLoader

} // namespace mirvak
