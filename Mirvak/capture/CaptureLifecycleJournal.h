#pragma once

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Who writes a capture lifecycle record. The text form names both the
// record's producer and its file in the meeting folder
// ("<producer>-events.jsonl"), so the recorder and the capture worker never
// append to the same file.
enum class CaptureLifecycleProducer { recorder, workerRuntime };

std::string_view toString(CaptureLifecycleProducer producer);

// Appends one record of what the capture machinery did to the producer's
// journal in `directory` and writes it to the system log (category
// "CaptureLifecycle"), also when no folder is known yet. One line of
// compact JSON with sorted keys per record:
//
//   {"fields":{...},"kind":"...","processIdentifier":N,"producer":"...",
//    "schemaVersion":1,"uptime":S,"utc":"YYYY-MM-DDTHH:MM:SSZ"}
//
// The file is created with mode 0600 and only ever appended to; each record
// is flushed to storage before the call returns. Never fails towards the
// caller: a record that cannot be written is reported in the system log and
// lost from the file. Records of one process are written one at a time, in
// call order. Callable from any thread.
void recordCaptureLifecycle(std::string_view kind, CaptureLifecycleProducer producer,
                            const std::map<std::string, std::string>& fields,
                            const std::optional<std::filesystem::path>& directory);

// The fields `errorDomain` and `errorCode` describing an error: the domain
// when it is one of the platform services' domains the journal tells apart
// (POSIX errors are "NSPOSIXErrorDomain"), "other" for everything else, and
// the error's code in decimal (0 for errors without one).
std::map<std::string, std::string> lifecycleErrorFields(const std::exception& error);

// The stable cause journalled for a stop reason given by the recorder or
// the meeting detector; "other" for any reason not known exactly.
std::string lifecycleStopCause(std::string_view reason);

// Bytes as text, each invalid UTF-8 sequence replaced by U+FFFD; for logging
// file contents.
std::string utf8Text(std::string_view bytes);

} // namespace mirvak
