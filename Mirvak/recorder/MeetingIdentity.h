#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/Date.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Whether an archive row still denotes the meeting a caller holds. Rows are
// re-read from disk at every reload, so a view may hold a row whose meeting
// has since been re-created at another place or time under the same id.

// A start time as the identity test compares it: ISO 8601 in UTC to the
// whole second with a "Z"; none for a date that is not finite (or that the
// format cannot write).
std::optional<std::string> iso8601UTCText(Date date);

// Both folders standardized ("." and ".." resolved by text) are equal.
bool sameStandardizedFolder(const std::filesystem::path& a, const std::filesystem::path& b);

// Both dates are finite and fall in the same whole second in UTC.
bool sameStartSecond(Date a, Date b);

// The first row of `entries` with the meeting id, or none.
const ArchiveEntry* firstRow(const std::vector<ArchiveEntry>& entries, const std::string& meetingID);

// `entry` and `listed` (the first row with its id) are the same meeting:
// same id, same standardized folder, the entry's start finite and both
// starts in the same whole second in UTC.
bool sameMeetingIdentity(const ArchiveEntry& entry, const ArchiveEntry& listed);

// The recording of the row has finished (finalized or incomplete).
bool isFinishedRecording(const ArchiveEntry& entry);

} // namespace mirvak
