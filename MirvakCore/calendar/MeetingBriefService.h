#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// Builds the brief of one calendar event from the archive's earlier
// meetings. Its one piece of state is the Explore corpus cache, so that a
// brief built again after the archive changed re-reads only the meetings
// whose files changed; the cache lives as long as the service, in memory
// only, and the loader alone decides what it keeps.
//
// Threading: calls may come from any thread; each runs on the service's own
// serial executor, one at a time, in the order made, and the cache is
// touched only there. The result arrives through the returned future.
class MeetingBriefService {
public:
    using Sessions = std::vector<ExploreCorpusLoader::Session>;

    // The brief of `event` over `sessions` (one per archive entry, in the
    // archive's order):
    // 1. keeps the sessions whose meeting started strictly before the
    //    event's start and, with `excluding`, whose id differs from it;
    // 2. loads their corpus through the cache, language analysis off (only
    //    finished meetings are read); a loader failure is the result;
    // 3. fails with CancellationError when `stop` was requested by now,
    //    without building anything;
    // 4. builds the brief from the corpus's meetings and problems with
    //    `selfNames`, `excluding` and `now` as given.
    // A stop requested while the corpus loads reaches the loader too.
    std::future<MeetingBrief> brief(CalendarEvent event, Sessions sessions, MeetingBriefBuilder::Keys selfNames,
                                    std::optional<std::string> excluding, Date now, std::stop_token stop = {});

    // Step 1 alone: the sessions a brief of `event` reads, in their order.
    static Sessions earlierSessions(const CalendarEvent& event, const Sessions& sessions,
                                    const std::optional<std::string>& excluding);

private:
    MeetingBrief build(const CalendarEvent& event, const Sessions& sessions, const MeetingBriefBuilder::Keys& selfNames,
                       const std::optional<std::string>& excluding, Date now, std::stop_token stop);

    ExploreCorpusLoader::Cache cache_; // executor only
    SerialExecutor executor_;          // last: joined before the cache goes
};

} // namespace mirvak
