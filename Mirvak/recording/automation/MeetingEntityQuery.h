#pragma once

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/MeetingEntity.h"

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// How the meeting intents turn identifiers and search text into meetings.
// Every call reads the library again through the catalog service (finished
// meetings only, newest first, equal starts by id); nothing is cached, and
// any failure of the service is passed on unchanged, with no partial list.
//
// Threading: any thread; it waits on the catalog service's own worker.
class MeetingEntityQuery {
public:
    static constexpr std::size_t suggestionLimit = 20;

    // Over `meetingAutomationCatalog()`.
    MeetingEntityQuery();
    explicit MeetingEntityQuery(CatalogService& catalog) : catalog_(catalog) {}

    // One entity per identifier that names a finished meeting, in the order
    // given; an identifier given twice is answered twice, an unknown one
    // adds nothing.
    std::vector<MeetingEntity> entitiesFor(const std::vector<std::string>& identifiers, std::stop_token stop = {}) const;
    // The 20 most recently started finished meetings.
    std::vector<MeetingEntity> suggestedEntities(std::stop_token stop = {}) const;
    // Every finished meeting whose title holds `text` or whose transcript
    // has a full-text hit for it; a blank text matches all.
    std::vector<MeetingEntity> entitiesMatching(const std::string& matching, std::stop_token stop = {}) const;

    CatalogService& catalog() const { return catalog_; }

private:
    CatalogService& catalog_;
};

} // namespace mirvak
