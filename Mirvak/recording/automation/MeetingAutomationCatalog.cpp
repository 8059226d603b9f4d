#include "Mirvak/recording/automation/MeetingAutomationCatalog.h"

#include "MirvakCore/archive/library/store/Archive.h"

namespace mirvak {

CatalogService& meetingAutomationCatalog() {
    // Deliberately leaked: intents may still wait on it while the process
    // ends, and its worker must not be joined from a static destructor.
    static CatalogService* const service = new CatalogService(Archive(Archive::defaultRoot()));
    return *service;
}

} // namespace mirvak
