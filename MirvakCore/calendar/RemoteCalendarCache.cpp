/*
 * Turns the cache into its JSON text and back. Encoding walks the calendars and streams into one
 * document, while decoding checks each level before it reads the members below. The first missing
 * or mistyped value ends decoding with a DecodingError, so a caller gets a whole cache or none.
 * Both directions must use the same date form, or the stored times would shift on the next load.
 */
#include "MirvakCore/calendar/RemoteCalendarCache.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

using Json = nlohmann::json;
constexpr auto cacheDates = CalendarEvent::DateForm::referenceDate;

// Runs `read` and puts `component` in front of the coding path of its
// failure.
template <class Read>
auto within(const std::string& component, Read read) {
    try {
        return read();
    } catch (const json::DecodingError& error) {
        // Nested calls build the path from the inside out: a bad third event of calendar "a" gains
        // "[2]", then "events", then "a", then "streams" in front, so the message leads to the
        // exact value.
        throw error.prefixed(component);
    }
}

// Returns a reference into `object`, which must outlive it. A null value counts as present here;
// only an absent key throws.
const Json& member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw json::DecodingError("missing key", {key});
    }
    return *found;
}

const Json& array(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_array()) {
        throw json::DecodingError("expected an array", {key});
    }
    return value;
}

RemoteCalendarCache::Stream decodedStream(const Json& value) {
    json::expectObject(value);
    RemoteCalendarCache::Stream stream;
    const Json& events = array(value, "events");
    stream.events.reserve(events.size());
    for (std::size_t index = 0; index < events.size(); ++index) {
        stream.events.push_back(within("events", [&] {
            return within("[" + std::to_string(index) + "]",
                          [&] { return CalendarEvent::fromJSON(events[index], cacheDates); });
        }));
    }
    stream.cursor = json::optional<std::string>(value, "cursor");
    // Unlike the cursor, the interval is required: without it a reader could not tell which window
    // the events cover.
    const Json& interval = member(value, "interval");
    stream.interval = within("interval", [&] {
        json::expectObject(interval);
        return RemoteCalendarCache::Interval{json::requiredReferenceDate(interval, "start"),
                                             json::required<double>(interval, "duration")};
    });
    return stream;
}

} // namespace

std::string RemoteCalendarCache::encoded() const {
    Json document = Json::object();
    Json& list = document["calendars"] = Json::array();
    for (const CalendarSelection& calendar : calendars) {
        list.push_back(calendar);
    }
    Json& streamObjects = document["streams"] = Json::object();
    for (const auto& [id, stream] : streams) {
        Json events = Json::array();
        for (const CalendarEvent& event : stream.events) {
            Json encoded;
            // Called by name because the implicit conversion used for the calendars above has no
            // way to pass the date form.
            to_json(encoded, event, cacheDates);
            events.push_back(std::move(encoded));
        }
        Json value = {{"events", std::move(events)},
                      {"interval",
                       {{"start", json::referenceDate(stream.interval.start)}, {"duration", stream.interval.duration}}}};
        json::setOptional(value, "cursor", stream.cursor);
        streamObjects[id] = std::move(value);
    }
    return json::compact(document);
}

RemoteCalendarCache RemoteCalendarCache::decoded(std::string_view bytes) {
    const Json document = json::parse(bytes);
    json::expectObject(document);
    RemoteCalendarCache cache;
    cache.calendars = json::required<std::vector<CalendarSelection>>(document, "calendars");
    const Json& streams = member(document, "streams");
    if (!streams.is_object()) {
        throw json::DecodingError("expected an object", {"streams"});
    }
    for (const auto& [id, value] : streams.items()) {
        cache.streams[id] = within("streams", [&] { return within(id, [&] { return decodedStream(value); }); });
    }
    return cache;
}

} // namespace mirvak
