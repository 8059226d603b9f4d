#pragma once

#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/explore/ExploreTrackerAlert.h"

#include <set>
#include <string>
#include <vector>

namespace mirvak {

namespace TrackerAlerts {

// The alerts not yet delivered: for each notifying tracker (in the given
// order) and each meeting (in the given order) that starts at or after the
// tracker's notifySince and whose key is not in `alreadyNotified`, one
// alert when some utterance names one of the tracker's terms as a whole
// word. Pure: it records nothing.
std::vector<ExploreTrackerAlert> pending(const std::vector<ExploreTracker>& trackers,
                                         const std::vector<ExploreMeeting>& meetings,
                                         const std::set<std::string>& alreadyNotified);

} // namespace TrackerAlerts

} // namespace mirvak
