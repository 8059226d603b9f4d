/*
 * Derives a request's identity from its meeting and destination alone.
 */
#include "Mirvak/cloud/CloudUploadRequest.h"

namespace mirvak {

std::string CloudUploadRequest::id() const { return entry.meeting.id() + toString(destination); }

} // namespace mirvak
