#pragma once

namespace mirvak {

// Where requests for post-recording processing are stored. The catalog
// service serves when no other object is supplied; the members come with
// post-recording processing.
class PostRecordingRequestPersisting {
public:
    virtual ~PostRecordingRequestPersisting() = default;
};

} // namespace mirvak
