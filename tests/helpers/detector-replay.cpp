// Test helper: replays a script of operations on one meeting detector and
// prints what each call produced.
//
//   detector-replay [--diagnostics <report file>] <script>
//
// The script holds one JSON object per line (empty lines are skipped), each
// with "op" and, except for "init", "now" (host uptime seconds):
//   {"op":"init","preferences":{…}}          must come first
//   {"op":"configure","preferences":{…}}
//   {"op":"observe","age":0,"evidence":{…}}  evidence as stored in manifests
//   {"op":"tick"}
//   {"op":"setRecordingAllowed","allowed":true}
//   {"op":"setManualCaptureBusy","busy":true}
//   {"op":"captureStarted|capturePaused|captureStopped","id":"active"}
//   {"op":"captureFailed","id":"active","detail":"…"}
//   {"op":"captureHealth","id":"active","problem":"…"}   problem optional
//   {"op":"retry|userStopped|userPaused|userResumed"}
//   {"op":"allowMeeting","key":"meet:…"}
// In capture reports the id "active" stands for the current occurrence's.
//
// For each line one compact JSON line goes to standard output:
// {"actions":[…],"events":[…],"op":"…"}, the events as the journal stores
// them and the actions as {"kind":…} with their payload. With
// --diagnostics the redacted report of all events is written to the file
// at the end. Exit status 64 for a usage error, 65 for a script line that
// cannot be read (its line number and the reason on standard error).
#include "MirvakCore/detection/DetectionDiagnosticExport.h"
#include "MirvakCore/detection/MeetingDetector.h"
#include "MirvakCore/platform/Json.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

nlohmann::json actionJSON(const DetectionAction& action) {
    struct Encode {
        nlohmann::json operator()(const DetectionAction::Start& a) const {
            return {{"kind", "start"}, {"occurrence", a.occurrence}};
        }
        nlohmann::json operator()(const DetectionAction::Stop& a) const {
            return {{"kind", "stop"}, {"occurrenceID", a.occurrenceID}, {"reason", a.reason}};
        }
        nlohmann::json operator()(const DetectionAction::Pause& a) const {
            return {{"kind", "pause"}, {"occurrenceID", a.occurrenceID}, {"pause", a.pause}};
        }
        nlohmann::json operator()(const DetectionAction::Resume& a) const {
            return {{"kind", "resume"}, {"occurrence", a.occurrence}};
        }
        nlohmann::json operator()(const DetectionAction::ReleaseToManual& a) const {
            return {{"kind", "releaseToManual"}, {"occurrenceID", a.occurrenceID}};
        }
    };
    return std::visit(Encode{}, action.value);
}

std::string reportedID(const MeetingDetector& detector, const nlohmann::json& line) {
    const auto id = json::required<std::string>(line, "id");
    if (id == "active") {
        return detector.active() ? detector.active()->id : std::string();
    }
    return id;
}

void run(MeetingDetector& detector, const nlohmann::json& line, const std::string& op) {
    const double now = json::required<double>(line, "now");
    if (op == "configure") {
        detector.configure(json::required<DetectionPreferences>(line, "preferences"), now);
    } else if (op == "observe") {
        detector.observe(json::required<MeetingEvidence>(line, "evidence"), now, json::required<double>(line, "age"));
    } else if (op == "tick") {
        detector.tick(now);
    } else if (op == "setRecordingAllowed") {
        detector.setRecordingAllowed(json::required<bool>(line, "allowed"), now);
    } else if (op == "setManualCaptureBusy") {
        detector.setManualCaptureBusy(json::required<bool>(line, "busy"), now);
    } else if (op == "captureStarted") {
        detector.captureStarted(reportedID(detector, line), now);
    } else if (op == "capturePaused") {
        detector.capturePaused(reportedID(detector, line), now);
    } else if (op == "captureStopped") {
        detector.captureStopped(reportedID(detector, line), now);
    } else if (op == "captureFailed") {
        detector.captureFailed(reportedID(detector, line), json::required<std::string>(line, "detail"), now);
    } else if (op == "captureHealth") {
        detector.captureHealth(reportedID(detector, line), json::optional<std::string>(line, "problem"), now);
    } else if (op == "retry") {
        detector.retry(now);
    } else if (op == "allowMeeting") {
        detector.allowMeeting(json::required<std::string>(line, "key"), now);
    } else if (op == "userStopped") {
        detector.userStopped(now);
    } else if (op == "userPaused") {
        detector.userPaused(now);
    } else if (op == "userResumed") {
        detector.userResumed(now);
    } else {
        throw json::DecodingError("Unknown operation \"" + op + "\".", {"op"});
    }
}

int replay(const std::string& scriptPath, const std::optional<std::string>& diagnosticsPath) {
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << "detector-replay: cannot open " << scriptPath << "\n";
        return 66;
    }
    std::optional<MeetingDetector> detector;
    std::vector<DetectionEvent> journal;
    std::string text;
    int number = 0;
    while (std::getline(script, text)) {
        ++number;
        if (text.empty()) {
            continue;
        }
        try {
            const nlohmann::json line = json::parse(text);
            json::expectObject(line);
            const auto op = json::required<std::string>(line, "op");
            if (op == "init") {
                if (detector) {
                    throw json::DecodingError("A second \"init\".", {"op"});
                }
                detector.emplace(json::required<DetectionPreferences>(line, "preferences"));
            } else {
                if (!detector) {
                    throw json::DecodingError("The script must start with \"init\".", {"op"});
                }
                run(*detector, line, op);
            }
            nlohmann::json output = nlohmann::json::object();
            output["op"] = op;
            output["events"] = nlohmann::json::array();
            output["actions"] = nlohmann::json::array();
            if (detector) {
                for (auto& event : detector->takeEvents()) {
                    output["events"].push_back(event);
                    journal.push_back(std::move(event));
                }
                for (const auto& action : detector->takeActions()) {
                    output["actions"].push_back(actionJSON(action));
                }
            }
            std::cout << json::compact(output) << "\n";
        } catch (const std::exception& error) {
            std::cerr << "detector-replay: line " << number << ": " << error.what() << "\n";
            return 65;
        }
    }
    if (diagnosticsPath) {
        std::ofstream report(*diagnosticsPath, std::ios::binary | std::ios::trunc);
        report << DetectionDiagnosticExport::encode(journal);
        if (!report.flush()) {
            std::cerr << "detector-replay: cannot write " << *diagnosticsPath << "\n";
            return 73;
        }
    }
    return 0;
}

} // namespace
} // namespace mirvak

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::optional<std::string> diagnostics;
    if (arguments.size() == 3 && arguments[0] == "--diagnostics") {
        diagnostics = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() != 1) {
        std::cerr << "usage: detector-replay [--diagnostics <report file>] <script>\n";
        return 64;
    }
    return mirvak::replay(arguments[0], diagnostics);
}
