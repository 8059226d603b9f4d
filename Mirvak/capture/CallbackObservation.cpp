#include "Mirvak/capture/CallbackObservation.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace mirvak {

nlohmann::json CallbackObservation::diagnosticsFields(double now) const {
    nlohmann::json fields = nlohmann::json::object();
    fields["count"] = count;
    fields["handoffAccepted"] = handoffAccepted;
    fields["handoffDropped"] = handoffDropped;
    if (lastUptime) {
        fields["lastCallbackUptime"] = *lastUptime;
        fields["lastCallbackAge"] = std::max(0.0, now - *lastUptime);
    }
    if (lastPTS) {
        fields["lastPTS"] = *lastPTS;
    }
    return fields;
}

} // namespace mirvak
