#include "Mirvak/archive/ArchivePreviewLoader.h"

#include "Mirvak/archive/ArchivePosterFrame.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace mirvak {

namespace {

// Whether a summary made of the whole meeting still matches the transcript
// revisions it was made from.
bool validates(const SummaryDocument& summary, const ArchiveEntry& entry) {
    const ProcessingRequest request(ProcessingKind::summary, summary.meetingID, entry.directory.string(),
                                    std::string(SummaryPlanner::allTranscriptsSourceID), summary.inputFingerprint,
                                    summary.model, summary.modelFingerprint, "auto", summary.promptVersion);
    try {
        summary.validate(SummaryPlanner::loadInput(request));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The meeting's video segments, earliest first (equal starts by id).
std::vector<Segment> videoSegments(const Meeting& meeting) {
    std::set<std::string> videoSources;
    for (const Source& source : meeting.sources) {
        if (source.kind == "video") {
            videoSources.insert(source.id);
        }
    }
    std::vector<Segment> segments;
    for (const Segment& segment : meeting.segments) {
        if (videoSources.contains(segment.sourceID)) {
            segments.push_back(segment);
        }
    }
    std::stable_sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    return segments;
}

// The segment's file opened for reading, or none when its name is unsafe,
// it is missing or unreadable, or it is not a regular file (a FIFO named
// like a segment is refused by the open itself and never waited on).
std::optional<FileDescriptor> openSegment(const Segment& segment, const std::filesystem::path& folder) {
    const std::optional<std::filesystem::path> file = Archive::safeMediaURL(segment.file, folder);
    if (!file || ::access(file->c_str(), R_OK) != 0) {
        return std::nullopt;
    }
    try {
        return openRegularFile(AT_FDCWD, *file, O_RDONLY | O_CLOEXEC, file->string(), "Read the recording");
    } catch (const PosixError&) {
        return std::nullopt;
    }
}

} // namespace

ArchivePreviewLoader::ArchivePreviewLoader(std::function<void()> beforeEachRequest,
                                           std::function<void(const std::stop_token&)> beforeDecoding)
    : beforeEachRequest_(std::move(beforeEachRequest)), beforeDecoding_(std::move(beforeDecoding)),
      decoders_(decodingThreads) {}

ArchivePreviewLoader::~ArchivePreviewLoader() {
    closing_.request_stop();
    // Decoding ends first, answering its callers with no frame; then every
    // request still queued on the executor runs (quickly, as closing) and
    // answers, so that no caller is left with a broken promise.
    decoders_.shutDown();
    executor_.submit([] {}).wait();
}

template <class Value>
const Value* ArchivePreviewLoader::Cache<Value>::find(const Key& key) const {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

template <class Value>
void ArchivePreviewLoader::Cache<Value>::insert(const Key& key, Value value, std::size_t capacity) {
    if (values.insert_or_assign(key, std::move(value)).second) {
        order.push_back(key);
    }
    while (order.size() > capacity) {
        values.erase(order.front());
        order.pop_front();
    }
}

template <class Value>
std::vector<std::string> ArchivePreviewLoader::Cache<Value>::keys() const {
    std::vector<std::string> shown;
    for (const Key& key : order) {
        shown.push_back(std::get<1>(key) + "@" + std::to_string(std::get<2>(key)));
    }
    return shown;
}

std::future<std::string> ArchivePreviewLoader::description(const ArchiveEntry& entry, std::int64_t revision,
                                                           std::stop_token cancel) {
    return executor_.submit([this, entry, revision, cancel] {
        if (beforeEachRequest_) {
            beforeEachRequest_();
        }
        return loadDescription(entry, revision, cancel);
    });
}

std::future<std::optional<QImage>> ArchivePreviewLoader::thumbnail(const ArchiveEntry& entry, std::int64_t revision,
                                                                   std::stop_token cancel) {
    auto promise = std::make_shared<std::promise<std::optional<QImage>>>();
    std::future<std::optional<QImage>> answer = promise->get_future();
    executor_.submit([this, entry, revision, cancel, promise] {
        if (beforeEachRequest_) {
            beforeEachRequest_();
        }
        startThumbnail(entry, revision, cancel, promise);
    });
    return answer;
}

std::vector<std::string> ArchivePreviewLoader::cachedDescriptionKeys() {
    return executor_.submit([this] { return descriptions_.keys(); }).get();
}

std::vector<std::string> ArchivePreviewLoader::cachedThumbnailKeys() {
    return executor_.submit([this] { return thumbnails_.keys(); }).get();
}

std::string ArchivePreviewLoader::loadDescription(const ArchiveEntry& entry, std::int64_t revision,
                                                  const std::stop_token& cancel) {
    const Key key{entry.directory, entry.id(), revision};
    if (const std::string* cached = descriptions_.find(key)) {
        return *cached;
    }
    const auto cancelled = [&] { return cancel.stop_requested() || closing_.stop_requested(); };
    if (cancelled()) {
        return noSummary;
    }
    std::vector<SummaryDocument> summaries;
    try {
        summaries = SummaryArtifacts::loadAll(entry.directory);
    } catch (const std::exception&) {
        summaries.clear(); // an unreadable listing reads as no summary
    }
    std::string description = noSummary;
    for (auto summary = summaries.rbegin(); summary != summaries.rend(); ++summary) {
        // A copied folder's summary of another meeting, and one speaker's
        // summary, never describe this meeting.
        if (summary->meetingID != entry.id() || summary->speakerProfileID) {
            continue;
        }
        if (cancelled()) {
            return noSummary;
        }
        if (validates(*summary, entry)) {
            description = summary->overview.text;
            break;
        }
    }
    descriptions_.insert(key, description, descriptionCapacity);
    return description;
}

void ArchivePreviewLoader::startThumbnail(const ArchiveEntry& entry, std::int64_t revision, std::stop_token cancel,
                                          FramePromise promise) {
    const Key key{entry.directory, entry.id(), revision};
    if (const QImage* cached = thumbnails_.find(key)) {
        promise->set_value(*cached);
        return;
    }
    if (cancel.stop_requested()) {
        promise->set_value(std::nullopt);
        return;
    }
    decoders_.submit([this, entry, key, cancel, promise](std::stop_token closing) {
        decodeThumbnail(entry, key, cancel, closing, promise);
    });
}

void ArchivePreviewLoader::decodeThumbnail(const ArchiveEntry& entry, const Key& key, std::stop_token cancel,
                                           std::stop_token closing, FramePromise promise) {
    // One token for FFmpeg: the caller's cancel or the loader closing.
    std::stop_source stop;
    const std::stop_callback byCaller(cancel, [&stop] { stop.request_stop(); });
    const std::stop_callback byClosing(closing, [&stop] { stop.request_stop(); });
    std::optional<QImage> frame;
    // Three files that will not decode are enough to give up on a meeting;
    // missing, unsafe or unreadable names do not count.
    int failures = 0;
    for (const Segment& segment : videoSegments(entry.meeting)) {
        if (stop.stop_requested()) {
            break;
        }
        const std::optional<FileDescriptor> file = openSegment(segment, entry.directory);
        if (!file) {
            continue;
        }
        if (beforeDecoding_) {
            beforeDecoding_(stop.get_token());
        }
        frame = ArchivePosterFrame::make(file->get(), segment.file, std::min(segment.duration / 2, 1.0),
                                         QSize(maximumWidth, maximumHeight), stop.get_token());
        if (frame || stop.stop_requested() || ++failures == 3) {
            break;
        }
    }
    if (stop.stop_requested()) {
        frame.reset();
    }
    if (closing.stop_requested()) {
        promise->set_value(std::nullopt); // the executor may be gone
        return;
    }
    executor_.submit([this, key, frame = std::move(frame), cancel, promise]() mutable {
        finishThumbnail(key, std::move(frame), cancel, promise);
    });
}

void ArchivePreviewLoader::finishThumbnail(const Key& key, std::optional<QImage> frame, const std::stop_token& cancel,
                                           const FramePromise& promise) {
    if (!frame || cancel.stop_requested()) {
        promise->set_value(std::nullopt);
        return;
    }
    // Another request for the same key may have cached its frame while
    // this one decoded: answer with the new frame, cache the key once.
    if (!thumbnails_.find(key)) {
        thumbnails_.insert(key, *frame, thumbnailCapacity);
    }
    promise->set_value(std::move(frame));
}

} // namespace mirvak
