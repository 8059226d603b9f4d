#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include "MirvakCore/archive/CatalogError.h"

#include <fstream>
#include <iterator>

namespace mirvak::test {

namespace fs = std::filesystem;

fs::path LibraryFixture::addMeeting(const std::string& title, SessionState state) const {
    Meeting meeting(title, 100.0,
                    {Source{"meeting_view", "Meeting window", "video"},
                     Source{"application_audio", "Application audio", "audio"},
                     Source{"mic/main", "Built-in microphone", "microphone"}},
                    std::string("mic/main"));
    meeting.state = state;
    return archive().create(meeting);
}

std::string LibraryFixture::readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void LibraryFixture::writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << bytes;
}

std::string LibraryFixture::catalogMessage(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.description();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace mirvak::test
