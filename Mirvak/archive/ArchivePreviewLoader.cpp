#include "Mirvak/archive/ArchivePreviewLoader.h"

#include "Mirvak/archive/ArchivePosterFrame.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/llm/SummaryPlanner.h"

#include <unistd.h>

#include <algorithm>
#include <set>

namespace mirvak {

namespace {

// A summary of the whole meeting that still matches the transcript
// revisions it was made from.
bool isValidMeetingSummary(const SummaryDocument& summary, const ArchiveEntry& entry) {
    if (summary.meetingID != entry.id() || summary.speakerProfileID) {
        return false;
    }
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

} // namespace

ArchivePreviewLoader& ArchivePreviewLoader::shared() {
    static ArchivePreviewLoader* loader = new ArchivePreviewLoader(); // lives as long as the process
    return *loader;
}

ArchivePreviewLoader::ArchivePreviewLoader(std::function<void()> beforeEachRequest)
    : beforeEachRequest_(std::move(beforeEachRequest)) {}

template <class Value>
void ArchivePreviewLoader::Cache<Value>::insert(const Key& key, Value value, std::size_t capacity) {
    values.insert_or_assign(key, std::move(value));
    order.push_back(key);
    while (order.size() > capacity) {
        values.erase(order.front());
        order.pop_front();
    }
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
    return executor_.submit([this, entry, revision, cancel] {
        if (beforeEachRequest_) {
            beforeEachRequest_();
        }
        return loadThumbnail(entry, revision, cancel);
    });
}

std::string ArchivePreviewLoader::loadDescription(const ArchiveEntry& entry, std::int64_t revision,
                                                  const std::stop_token& cancel) {
    const Key key{entry.directory, entry.id(), revision};
    if (const auto cached = descriptions_.values.find(key); cached != descriptions_.values.end()) {
        return cached->second;
    }
    if (cancel.stop_requested()) {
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
        if (cancel.stop_requested()) {
            return noSummary;
        }
        if (isValidMeetingSummary(*summary, entry)) {
            description = summary->overview.text;
            break;
        }
    }
    descriptions_.insert(key, description, descriptionCapacity);
    return description;
}

std::optional<QImage> ArchivePreviewLoader::loadThumbnail(const ArchiveEntry& entry, std::int64_t revision,
                                                          const std::stop_token& cancel) {
    const Key key{entry.directory, entry.id(), revision};
    if (const auto cached = thumbnails_.values.find(key); cached != thumbnails_.values.end()) {
        return cached->second;
    }
    if (cancel.stop_requested()) {
        return std::nullopt;
    }
    std::set<std::string> videoSources;
    for (const Source& source : entry.meeting.sources) {
        if (source.kind == "video") {
            videoSources.insert(source.id);
        }
    }
    std::vector<Segment> segments;
    for (const Segment& segment : entry.meeting.segments) {
        if (videoSources.contains(segment.sourceID)) {
            segments.push_back(segment);
        }
    }
    std::stable_sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    // Three files that will not decode are enough to give up on a meeting;
    // missing or unsafe names do not count.
    int failures = 0;
    for (const Segment& segment : segments) {
        if (cancel.stop_requested()) {
            return std::nullopt;
        }
        const std::optional<std::filesystem::path> file = Archive::safeMediaURL(segment.file, entry.directory);
        if (!file || ::access(file->c_str(), R_OK) != 0) {
            continue;
        }
        std::optional<QImage> frame = ArchivePosterFrame::make(*file, std::min(segment.duration / 2, 1.0),
                                                               QSize(maximumWidth, maximumHeight), cancel);
        if (cancel.stop_requested()) {
            return std::nullopt;
        }
        if (!frame) {
            if (failures == 2) {
                return std::nullopt;
            }
            ++failures;
            continue;
        }
        thumbnails_.insert(key, *frame, thumbnailCapacity);
        return frame;
    }
    return std::nullopt;
}

} // namespace mirvak
