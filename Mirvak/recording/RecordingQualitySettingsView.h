#pragma once

#include "MirvakCore/archive/library/manifest/RecordingQuality.h"

#include <QWidget>

#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;

namespace mirvak {

class RecorderStore;
class RecordingStorageOutlook;

// Settings → Recording: what new recordings save and how they are
// encoded, and the storage outlook for the settings on screen. Every
// control writes the recorder's quality (or the video flag of its
// recording options) at once; the recorder saves it. Recordings already
// running keep theirs.
class RecordingQualitySettingsView : public QWidget {
    Q_OBJECT

public:
    explicit RecordingQualitySettingsView(RecorderStore& store, QWidget* parent = nullptr);

    // "compact", "standard", "detailed", or "custom" when the quality
    // (taken as recording video) equals none of them.
    static std::string presetSelection(const RecordingQuality& quality);
    // The quality after choosing a preset: its four values, the video flag
    // kept. "custom" (or anything else) changes nothing.
    static RecordingQuality choosingPreset(const RecordingQuality& quality, const std::string& preset);

    QComboBox* recordPicker() const { return record_; }
    QComboBox* presetPicker() const { return preset_; }
    QComboBox* resolutionPicker() const { return resolution_; }
    QComboBox* frameRatePicker() const { return frameRate_; }
    QSlider* videoBitrateSlider() const { return videoBitrate_; }
    QLabel* videoBitrateText() const { return videoBitrateText_; }
    QComboBox* audioBitratePicker() const { return audioBitrate_; }
    QGroupBox* videoSection() const { return video_; }
    RecordingStorageOutlook* outlook() const { return outlook_; }

private:
    void refresh();
    void writeQuality(const RecordingQuality& quality);

    RecorderStore& store_;
    QComboBox* record_ = nullptr;
    QComboBox* preset_ = nullptr;
    QGroupBox* video_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QComboBox* frameRate_ = nullptr;
    QSlider* videoBitrate_ = nullptr;
    QLabel* videoBitrateText_ = nullptr;
    QComboBox* audioBitrate_ = nullptr;
    RecordingStorageOutlook* outlook_ = nullptr;
};

} // namespace mirvak
