/*
 * Builds the redacted activity report by copying chosen fields of each event into a new object, so
 * whatever is not named here stays out. The newest events are walked in order, and one map shared
 * by the whole walk replaces occurrence ids with small numbers. Free texts are either mapped to a
 * fixed code, kept for listed kinds or dropped.
 */
#include "MirvakCore/detection/DetectionDiagnosticExport.h"

#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

constexpr int reportSchemaVersion = 2;

// Stop reasons and the codes the report gives them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> stopCauses{{
    {"Meeting signals lost after grace interval", "signals_lost_after_grace"},
    {"Explicit leave", "explicit_leave"},
    {"Stopped by user; this occurrence is suppressed", "user_stop"},
    {"New meeting in the same window or tab", "meeting_replaced"},
}};

// Kinds whose details are technical texts without meeting facts.
constexpr std::array<std::string_view, 9> kindsKeepingDetail{
    "startup",           "shutdown",           "configuration", "health",       "audio_scan",
    "native_scan",       "evidence_rejected",  "recording_decision", "possible_call"};

std::optional<std::string_view> stopCause(const DetectionEvent& event) {
    if (event.kind != "stopping") {
        return std::nullopt;
    }
    // The match is exact, so a reason whose wording changes elsewhere without a change to the
    // table gets no `stopCause` in the report.
    for (const auto& [text, code] : stopCauses) {
        if (event.detail == text) {
            return code;
        }
    }
    return std::nullopt;
}

// Works as an allow list: a kind added later loses its detail until it is listed.
bool keepsDetail(const std::string& kind) {
    return std::find(kindsKeepingDetail.begin(), kindsKeepingDetail.end(), kind) != kindsKeepingDetail.end();
}

nlohmann::json item(const DetectionEvent& event, std::map<std::string, int>& recordings) {
    nlohmann::json result = nlohmann::json::object();
    result["utc"] = json::iso8601(event.utc);
    result["uptime"] = event.uptime;
    if (event.occurrenceID) {
        const auto [entry, added] =
            recordings.try_emplace(*event.occurrenceID, static_cast<int>(recordings.size()) + 1);
        result["recording"] = entry->second;
    }
    result["kind"] = event.kind;
    if (const auto cause = stopCause(event)) {
        result["stopCause"] = std::string(*cause);
    }
    if (keepsDetail(event.kind)) {
        result["detail"] = event.detail;
    }
    if (event.evidence) {
        result["provider"] = event.evidence->provider;
        result["signal"] = event.evidence->signal;
        json::setOptional(result, "microphoneActive", event.evidence->microphoneActive);
        json::setOptional(result, "outputActive", event.evidence->outputActive);
        json::setOptional(result, "nativeDiagnostics", event.evidence->nativeDiagnostics);
    }
    // The context is copied whole, so a field added to it also reaches the report.
    json::setOptional(result, "context", event.context);
    return result;
}

} // namespace

std::string DetectionDiagnosticExport::encode(const std::vector<DetectionEvent>& events) {
    return encode(events, Date::now());
}

std::string DetectionDiagnosticExport::encode(const std::vector<DetectionEvent>& events, Date generatedAt) {
    // With 620 events the walk starts at index 120; with fewer than 500 it starts at 0, and the
    // test keeps the unsigned subtraction from wrapping.
    const std::size_t first = events.size() >= eventLimit ? events.size() - eventLimit : 0;
    // Fresh for each report, so numbers start at 1 and cannot be compared between two reports.
    std::map<std::string, int> recordings;
    nlohmann::json items = nlohmann::json::array();
    for (std::size_t index = first; index < events.size(); ++index) {
        items.push_back(item(events[index], recordings));
    }
    nlohmann::json report = nlohmann::json::object();
    report["schemaVersion"] = reportSchemaVersion;
    report["generatedAt"] = json::iso8601(generatedAt);
    report["redacted"] = true;
    report["events"] = std::move(items);
    return json::pretty(report);
}

} // namespace mirvak
