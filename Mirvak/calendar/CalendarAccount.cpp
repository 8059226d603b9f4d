#include "Mirvak/calendar/CalendarAccount.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <nlohmann/json.hpp>

namespace mirvak {

CalendarAccount CalendarAccount::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CalendarAccount account;
    account.id = json::required<std::string>(json, "id");
    const std::optional<Uuid> uuid = Uuid::parse(account.id);
    if (!uuid || uuid->text() != account.id) {
        throw json::DecodingError("calendar account id is not a canonical UUID");
    }
    account.provider = json::required<CalendarProvider>(json, "provider");
    account.label = json::required<std::string>(json, "label");
    for (const std::string& calendarID : json::required<std::vector<std::string>>(json, "calendarIDs")) {
        account.calendarIDs.insert(calendarID);
    }
    return account;
}

std::optional<std::vector<CalendarAccount>> CalendarAccount::decodeList(std::string_view text) {
    try {
        const nlohmann::json list = json::parse(text);
        if (!list.is_array()) {
            return std::nullopt;
        }
        std::vector<CalendarAccount> accounts;
        for (const nlohmann::json& element : list) {
            accounts.push_back(fromJSON(element));
        }
        return accounts;
    } catch (const std::exception&) {
        return std::nullopt; // unreadable settings count as none
    }
}

std::string CalendarAccount::encodeList(const std::vector<CalendarAccount>& accounts) {
    nlohmann::json list = nlohmann::json::array();
    for (const CalendarAccount& account : accounts) {
        list.push_back(account);
    }
    return json::compact(list);
}

void to_json(nlohmann::json& json, const CalendarAccount& account) {
    json = nlohmann::json::object();
    json["id"] = account.id;
    json["provider"] = account.provider;
    json["label"] = account.label;
    json["calendarIDs"] = std::vector<std::string>(account.calendarIDs.begin(), account.calendarIDs.end());
}

} // namespace mirvak
