#pragma once

#include <filesystem>
#include <optional>

class QWidget;

namespace mirvak {

// The save panel of the detection diagnostics export: Qt's own file
// dialog titled "Export detection diagnostics", proposing
// "Mirvak-diagnostics.json" and saying what the report leaves out. Runs
// modally; the chosen file, or nothing when cancelled.
struct DiagnosticsExportPanel {
    static std::optional<std::filesystem::path> choose(QWidget* parent);
};

} // namespace mirvak
