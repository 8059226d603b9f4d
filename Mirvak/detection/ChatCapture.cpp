#include "Mirvak/detection/ChatCapture.h"

namespace mirvak {

std::future<void> ChatCapture::bind(const std::filesystem::path&, const Uuid&, const std::optional<MeetingEvidence>&,
                                    std::uint32_t) {
    std::promise<void> done;
    done.set_value();
    return done.get_future();
}

std::future<void> ChatCapture::stop(std::function<void()> completion) {
    if (completion) {
        completion();
    }
    std::promise<void> done;
    done.set_value();
    return done.get_future();
}

void ChatCapture::setReport(Report) {}

} // namespace mirvak
