#pragma once

#include "Mirvak/catalog/MeetingEntity.h"

#include <nlohmann/json.hpp>

#include <string>

namespace mirvak {

// How a meeting entity shows to its callers: the type's name, the title
// unchanged, and the start in the locale's medium date style with its
// short time style.
struct MeetingEntityDisplay {
    static constexpr const char* typeName = "Meeting";
    static constexpr const char* image = "video";

    // `locale` empty: the user's (ICU's default, from the environment).
    static std::string subtitle(const MeetingEntity& entity, const std::string& locale = {});
    // "id⇥title⇥subtitle", tabs and line breaks inside the title shown as
    // spaces so that each entity stays one line of three fields.
    static std::string line(const MeetingEntity& entity, const std::string& locale = {});
    // Every property, with the display texts beside them.
    static nlohmann::json json(const MeetingEntity& entity, const std::string& locale = {});
};

} // namespace mirvak
