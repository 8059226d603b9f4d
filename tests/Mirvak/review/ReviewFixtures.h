/*
 * Builds the sample data for tests of the review window and turns widgets into pictures. The
 * entries and transcripts are plain values made in memory, which a test can change before use. A
 * colour scheme applies to the whole application, so it stays in force for later widgets until
 * another one is set.
 */
#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak::test {

// A meeting of `seconds` in `segmentCount` segments of the window's video,
// its sound and one microphone, finished at 09:05 UTC on 4 March 2025.
inline ArchiveEntry reviewEntry(const std::string& title, double seconds = 3725.9, int segmentCount = 3,
                                bool video = true, SessionState state = SessionState::finalized) {
    std::vector<Source> sources;
    if (video) {
        sources.push_back({"window-video", "Window", "video"});
    }
    sources.push_back({"app-audio", "Meeting audio", "applicationAudio"});
    sources.push_back({"mic-1", "Built-in Microphone", "microphone"});
    Meeting meeting(title, 0, sources, std::string("mic-1"));
    meeting.startedAt = Date{1741079107};
    meeting.state = state;
    // Segments have equal length and follow each other without gaps: 3725.9 s in three parts
    // starts at 0, about 1241.97 and about 2483.93. A count of 0 adds none and divides by nothing.
    for (int i = 0; i < segmentCount; ++i) {
        Segment segment;
        segment.id = "segment-" + std::to_string(i);
        segment.sourceID = "app-audio";
        segment.file = "segment-" + std::to_string(i) + ".mov";
        segment.start = seconds * i / segmentCount;
        segment.duration = seconds / segmentCount;
        meeting.segments.push_back(segment);
    }
    return ArchiveEntry("/tmp/review-fixture/" + meeting.id(), meeting);
}

inline TranscriptDocument transcript(const std::string& id, const std::string& sourceID) {
    TranscriptDocument document;
    document.id = id;
    document.sourceID = sourceID;
    return document;
}

inline void useScheme(Theme::Scheme scheme) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
}

inline void saveArtifact(QWidget& widget, const std::string& name) {
    // Lets pending layout and paint work run before the widget is grabbed.
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    // A fatal check leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(testArtifact(name).string()), "PNG"));
}

} // namespace mirvak::test
