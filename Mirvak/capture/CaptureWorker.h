#pragma once

#include "MirvakCore/archive/library/capture/WorkerMessage.h"

#include <filesystem>
#include <memory>
#include <string>

namespace mirvak {

class CaptureEngine;

// The executable run as `Mirvak --capture-worker <request file>`: records
// one stretch of one meeting with one capture engine.
//
// Standard input carries commands, one a line: "pause", "stop" or a JSON
// microphone command {"kind": "microphone", "deviceID": ...}; the end of
// input stops the recording as incomplete. A line longer than 64 KiB is
// skipped whole. Standard output carries one
// compact JSON worker message a line ("started", "health", "error",
// "liveStatus", "liveTranscript", "stopped" last). Standard error is the
// worker's log. The process ends with status 0 once the engine has
// finalised the manifest, whatever its final state, and with status 1 when
// the request cannot be read or the engine cannot be created.
//
// Lifecycle records (producer "worker-runtime") go to the meeting folder's
// `worker-runtime-events.jsonl`: worker_runtime_started,
// capture_start_completed, worker_start_failed, worker_command_received,
// worker_command_too_long, parent_input_pipe_closed,
// parent_output_pipe_failed, worker_finished.

// The run mode's entry; never returns.
[[noreturn]] void runCaptureWorker(const std::string& requestPath);
// The same with segments of another length than the product's 30 seconds.
[[noreturn]] void runCaptureWorker(const std::string& requestPath, double segmentSeconds);

// Queues one message for standard output; returns at once, any thread.
// Messages are written whole, one line each, in call order.
void sendWorkerMessage(const WorkerMessage& message);

} // namespace mirvak
