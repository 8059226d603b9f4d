#pragma once

#include "Mirvak/catalog/service/CatalogService.h"

namespace mirvak {

// The catalog service every meeting intent and the meeting query read the
// library through: one per process, over the default library folder (the
// one the application opens too) and its catalog file, made on the first
// call and never released. It is a second service beside the recorder
// store's; both open the same catalog file, which is safe across threads
// and processes (write-ahead log and busy timeout).
//
// Threading: any thread; concurrent first calls make one service.
CatalogService& meetingAutomationCatalog();

} // namespace mirvak
