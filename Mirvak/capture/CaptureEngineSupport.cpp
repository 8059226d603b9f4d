#include "Mirvak/capture/CaptureEngineSupport.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SystemLog.h"

#include <fmt/format.h>

#include <cmath>

namespace mirvak {

std::string describe(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->description();
    }
    return error.what();
}

std::string shortestDecimal(double value) {
    std::string text = fmt::format("{}", value);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

SystemLog& captureLog() {
    static SystemLog log("Capture");
    return log;
}

} // namespace mirvak
