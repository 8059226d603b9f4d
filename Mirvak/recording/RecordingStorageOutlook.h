#pragma once

#include "Mirvak/recording/RecordingDiskCapacity.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class QGridLayout;
class QLabel;
class QToolButton;

namespace mirvak {

class ProblemLabel;

// How much one hour of recording takes in each mode at a quality, how
// much space the recording drive has, and how many hours of each mode
// still fit. The free space is measured on the panel's own executor while
// it is shown: at once, then every 30 s, and again on Refresh.
class RecordingStorageOutlook : public QWidget {
    Q_OBJECT

public:
    static constexpr int freeSpacePollSeconds = 30;

    RecordingStorageOutlook(RecordingQuality quality, bool includesMicrophone, std::filesystem::path archiveRoot,
                            QWidget* parent = nullptr);
    ~RecordingStorageOutlook() override;

    // New inputs redraw the estimates; the free-space monitor goes on.
    void setInputs(RecordingQuality quality, bool includesMicrophone, std::filesystem::path archiveRoot);
    // Restarts the free-space monitor with a query at once.
    void refreshFreeSpace();

    const std::optional<std::int64_t>& freeBytes() const { return freeBytes_; }
    bool isLoading() const { return loading_; }

    // The recording's own estimate of each mode (RecordingStorageEstimate).
    static double audioOnlyBytesPerHour(const RecordingQuality& quality, bool includesMicrophone);
    static double audioVideoBytesPerHour(const RecordingQuality& quality, bool includesMicrophone);
    // "~82.7 h" (one fraction digit, the user's locale), or "Unavailable"
    // without a free-space figure.
    static std::string hoursRemainingText(double bytesPerHour, const std::optional<std::int64_t>& freeBytes);
    // "~1.54 GB/hour".
    static std::string estimateText(double bytesPerHour);
    // The library's path with a leading home folder written "~" (only a
    // whole leading component: "/home/al" does not shorten
    // "/home/alice/…").
    static std::string libraryPathText(const std::filesystem::path& root, const std::filesystem::path& home);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();
    void query(std::uint64_t generation);

    RecordingQuality quality_;
    bool includesMicrophone_ = false;
    std::filesystem::path archiveRoot_;
    std::optional<std::int64_t> freeBytes_;
    bool loading_ = true;
    // The monitor's generation; a result or wake-up of another is ignored.
    std::uint64_t refreshID_ = 0;
    bool monitoring_ = false;
    RecordingDiskCapacity capacity_;

    QLabel* space_ = nullptr;
    QLabel* path_ = nullptr;
    QLabel* audioOnlyMode_ = nullptr;
    QLabel* audioVideoMode_ = nullptr;
    QLabel* audioOnlySize_ = nullptr;
    QLabel* audioVideoSize_ = nullptr;
    QLabel* audioOnlyHours_ = nullptr;
    QLabel* audioVideoHours_ = nullptr;
    QLabel* microphoneNote_ = nullptr;
    ProblemLabel* lowSpace_ = nullptr;
};

} // namespace mirvak
