#pragma once

#include "Mirvak/assistant/LiveInsightsPresentation.h"

#include <functional>
#include <string>

namespace mirvak {

// What the live insights panel reads and calls: the live insights session
// of the recorder, seen through the panel's needs. GUI thread only; every
// call returns at once (refreshes and saves run elsewhere).
class LiveInsightsSource {
public:
    virtual ~LiveInsightsSource() = default;

    // The session's and the recorder's observed state, read afresh.
    virtual LiveInsightsPanelState panelState() const = 0;
    // Follows the recorder's recording in progress.
    virtual void sync() = 0;
    // The Refresh button: a forced refresh by the user.
    virtual void refresh(bool flush, bool manual) = 0;
    virtual void setStatus(LiveInsight::Status status, const LiveInsight& insight) = 0;
    // Told whenever the state changes; one observer, replaced by the next.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace mirvak
