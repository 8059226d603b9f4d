#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include <chrono>

class QTimer;

namespace mirvak {

class RecorderStore;
class UserDefaults;

// The two stored settings every review screen shares, and the toolbar's
// transcript toggle with them: whether the transcript pane is shown
// ("review.showsTranscript", default true) and how wide it is
// ("review.transcriptWidth", points, default 380; the layout clamps it).
// One object per recorder holds them, so that a change made anywhere is
// seen everywhere at once (`changed`).
//
// A divider drag changes the width many times a second: the value changes
// at once in memory, and the file is written at most every 250 ms during
// the drag and once more at its end, since each write replaces the whole
// defaults file under a lock.
//
// Threading: GUI thread only.
class ReviewSettings : public QObject {
    Q_OBJECT

public:
    static constexpr const char* showsTranscriptKey = "review.showsTranscript";
    static constexpr const char* transcriptWidthKey = "review.transcriptWidth";
    static constexpr std::chrono::milliseconds dragWriteInterval{250};

    ReviewSettings(UserDefaults& defaults, QObject* parent = nullptr);
    ~ReviewSettings() override;

    // The settings of the recorder's defaults, made on first use and kept
    // as long as the recorder.
    static ReviewSettings& of(RecorderStore& store);

    bool showsTranscript() const { return showsTranscript_; }
    void setShowsTranscript(bool shows);
    // The stored width as it is, not clamped.
    double transcriptWidth() const { return transcriptWidth_; }
    // A width during a drag: in memory at once, in the file within 250 ms.
    void dragTranscriptWidth(double width);
    // The drag ended: writes a width still pending.
    void endTranscriptDrag();
    // Writes the width now (a change outside a drag).
    void setTranscriptWidth(double width);

    // How many times the width reached the file (tests).
    int widthWrites() const { return widthWrites_; }

signals:
    void changed();

private:
    void writeWidth();

    UserDefaults& defaults_;
    bool showsTranscript_ = true;
    double transcriptWidth_ = 380;
    bool widthPending_ = false;
    QTimer* writeTimer_ = nullptr;
    int widthWrites_ = 0;
};

} // namespace mirvak
