#pragma once

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/ExportedDocument.h"
#include "Mirvak/catalog/MeetingAutomationExportFormat.h"
#include "Mirvak/catalog/MeetingEntity.h"
#include "MirvakCore/platform/Date.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// The meeting intents that read the library: each runs in the caller's
// process over the shared meeting catalog (`meetingAutomationCatalog()`),
// changes nothing and throws the catalog service's errors unchanged
// (CatalogError's description is the sentence to show). The catalog
// constructor argument exists for tests; the argument-free form is the
// one every caller uses.
//
// Threading: any thread; each call waits on the catalog service.
class MeetingLookupIntent {
public:
    MeetingLookupIntent();
    explicit MeetingLookupIntent(CatalogService& catalog) : catalog_(catalog) {}

protected:
    CatalogService& catalog_;
};

// "Find Meetings": finished meetings by text and inclusive start bounds,
// newest first; an empty result is no error.
class FindMeetingsIntent : public MeetingLookupIntent {
public:
    using MeetingLookupIntent::MeetingLookupIntent;
    static constexpr const char* title = "Find Meetings";

    std::optional<std::string> text;
    std::optional<Date> from;
    std::optional<Date> through;

    std::vector<MeetingEntity> perform(std::stop_token stop = {}) const;
};

// "Get Latest Meeting": the most recently started finished meeting.
class GetLatestMeetingIntent : public MeetingLookupIntent {
public:
    using MeetingLookupIntent::MeetingLookupIntent;
    static constexpr const char* title = "Get Latest Meeting";
    static constexpr const char* noMeetingsMessage = "There are no finished meetings in the archive.";

    MeetingEntity perform(std::stop_token stop = {}) const;
};

// "Get Transcript": the utterance texts of every transcript, one per line,
// transcripts apart by an empty line. Only the meeting's id is used, looked
// up again now.
class GetTranscriptIntent : public MeetingLookupIntent {
public:
    using MeetingLookupIntent::MeetingLookupIntent;
    static constexpr const char* title = "Get Transcript";

    std::string meetingID;

    std::string perform(std::stop_token stop = {}) const;
};

// "Get Summary": the saved summary as Markdown.
class GetSummaryIntent : public MeetingLookupIntent {
public:
    using MeetingLookupIntent::MeetingLookupIntent;
    static constexpr const char* title = "Get Summary";

    std::string meetingID;

    std::string perform(std::stop_token stop = {}) const;
};

// "Export Meeting": the notes file (every section the meeting has) or the
// WebVTT file of its one transcript, as bytes and the name to give them.
// Nothing is written to disk here; where the file goes is the caller's.
class ExportMeetingIntent : public MeetingLookupIntent {
public:
    using MeetingLookupIntent::MeetingLookupIntent;
    static constexpr const char* title = "Export Meeting";

    std::string meetingID;
    MeetingAutomationExportFormat format = MeetingAutomationExportFormat::notes;

    ExportedDocument perform(std::stop_token stop = {}) const;
};

} // namespace mirvak
