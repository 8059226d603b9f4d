#include "Mirvak/recording/RecordingQualitySettingsView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/settings/SettingsPaneStyle.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingStorageOutlook.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = textFont(label->font(), TextStyle::caption);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

void selectData(QComboBox* box, const QVariant& value) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findData(value));
}

bool includesMicrophone(const RecorderStore& store) { return !store.selectedMics().empty(); }

} // namespace

std::string RecordingQualitySettingsView::presetSelection(const RecordingQuality& quality) {
    RecordingQuality compared = quality;
    compared.recordsVideo = true;
    if (compared == RecordingQuality::compact()) {
        return "compact";
    }
    if (compared == RecordingQuality::standard()) {
        return "standard";
    }
    if (compared == RecordingQuality::detailed()) {
        return "detailed";
    }
    return "custom";
}

RecordingQuality RecordingQualitySettingsView::choosingPreset(const RecordingQuality& quality,
                                                              const std::string& preset) {
    RecordingQuality chosen;
    if (preset == "compact") {
        chosen = RecordingQuality::compact();
    } else if (preset == "standard") {
        chosen = RecordingQuality::standard();
    } else if (preset == "detailed") {
        chosen = RecordingQuality::detailed();
    } else {
        return quality;
    }
    chosen.recordsVideo = quality.recordsVideo;
    return chosen;
}

RecordingQualitySettingsView::RecordingQualitySettingsView(RecorderStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("recordingQualitySettings");
    QVBoxLayout* column = settings_style::scrollingColumn(this);
    QWidget* content = column->parentWidget();
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(18);

    // Recording quality.
    auto* qualityBox = new QGroupBox("Recording quality", content);
    auto* qualityForm = new QFormLayout(qualityBox);
    record_ = new QComboBox(qualityBox);
    record_->setObjectName("recordMode");
    record_->addItem("Audio + video", true);
    record_->addItem("Audio only", false);
    record_->setToolTip("Audio only saves application audio and your selected microphone without saving window "
                        "video. Window selection and Screen & System Audio Recording permission are still "
                        "required.");
    connect(record_, &QComboBox::activated, this, [this] {
        RecordingOptions options = store_.recordingOptions();
        options.video = record_->currentData().toBool();
        store_.setRecordingOptions(options);
    });
    qualityForm->addRow("Record", record_);
    preset_ = new QComboBox(qualityBox);
    preset_->setObjectName("qualityPreset");
    preset_->addItem("Compact", "compact");
    preset_->addItem("Balanced (default)", "standard");
    preset_->addItem("Detailed", "detailed");
    preset_->addItem("Custom", "custom");
    preset_->setToolTip("Presets adjust resolution, frame rate, and bitrate together. Change individual controls "
                        "below to create a custom configuration.");
    connect(preset_, &QComboBox::activated, this, [this] {
        writeQuality(choosingPreset(store_.recordingQuality(), preset_->currentData().toString().toStdString()));
        // "Custom" writes nothing: show the preset the quality still is.
        refresh();
    });
    qualityForm->addRow("Quality preset", preset_);
    qualityForm->addRow(caption("Changes apply to new recordings. Active and paused recordings keep their original "
                                "settings.",
                                qualityBox));
    column->addWidget(qualityBox);

    // Video.
    video_ = new QGroupBox("Video", content);
    video_->setObjectName("videoSection");
    auto* videoForm = new QFormLayout(video_);
    resolution_ = new QComboBox(video_);
    resolution_->setObjectName("maximumResolution");
    for (const auto resolution : RecordingQuality::allResolutions) {
        resolution_->addItem(QString::fromStdString(label(resolution)), static_cast<int>(resolution));
    }
    resolution_->setToolTip("Maximum video dimensions, fitted within a 16:9 box while preserving the window\u2019s "
                            "shape. Smaller windows are never enlarged. Higher resolution can make text clearer but "
                            "needs more bitrate.");
    connect(resolution_, &QComboBox::activated, this, [this] {
        RecordingQuality quality = store_.recordingQuality();
        quality.resolution = static_cast<RecordingQuality::Resolution>(resolution_->currentData().toInt());
        writeQuality(quality);
    });
    videoForm->addRow("Maximum resolution", resolution_);
    frameRate_ = new QComboBox(video_);
    frameRate_->setObjectName("frameRate");
    for (const std::int64_t rate : RecordingQuality::frameRates) {
        frameRate_->addItem(QString("%1 fps").arg(rate), static_cast<qlonglong>(rate));
    }
    frameRate_->setToolTip("Frames per second. Lower values suit mostly static slides; higher values make motion "
                           "smoother and increase encoder work. Actual frame delivery depends on window activity.");
    connect(frameRate_, &QComboBox::activated, this, [this] {
        RecordingQuality quality = store_.recordingQuality();
        quality.frameRate = frameRate_->currentData().toLongLong();
        writeQuality(quality);
    });
    videoForm->addRow("Frame rate", frameRate_);
    auto* bitrateRow = new QWidget(video_);
    bitrateRow->setToolTip("Target average megabits per second for H.264 video. Higher values preserve more detail "
                           "and use more disk space. At the same bitrate, increasing resolution or frame rate divides "
                           "those bits across more pixels or frames.");
    auto* bitrateLine = new QHBoxLayout(bitrateRow);
    bitrateLine->setContentsMargins(0, 0, 0, 0);
    videoBitrate_ = new QSlider(Qt::Horizontal, bitrateRow);
    videoBitrate_->setObjectName("videoBitrate");
    // Steps of 0.5 Mbps from 0.5 to 20.
    videoBitrate_->setRange(1, 40);
    videoBitrate_->setMaximumWidth(230);
    videoBitrate_->setAccessibleName("Video bitrate in megabits per second");
    connect(videoBitrate_, &QSlider::valueChanged, this, [this](int step) {
        RecordingQuality quality = store_.recordingQuality();
        quality.videoBitrate = static_cast<std::int64_t>(std::round(step * 0.5 * 1'000'000));
        if (quality.videoBitrate != store_.recordingQuality().videoBitrate) {
            writeQuality(quality);
        }
    });
    bitrateLine->addWidget(videoBitrate_);
    videoBitrateText_ = new QLabel(bitrateRow);
    videoBitrateText_->setObjectName("videoBitrateText");
    videoBitrateText_->setFixedWidth(85);
    videoBitrateText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bitrateLine->addWidget(videoBitrateText_);
    bitrateLine->addStretch();
    videoForm->addRow("Video bitrate", bitrateRow);
    column->addWidget(video_);

    // Audio.
    auto* audio = new QGroupBox("Audio", content);
    auto* audioForm = new QFormLayout(audio);
    audioBitrate_ = new QComboBox(audio);
    audioBitrate_->setObjectName("audioBitrate");
    audioBitrate_->addItem("Automatic (default)", qlonglong(0)); // 0: automatic
    for (const std::int64_t rate : RecordingQuality::audioBitrates) {
        audioBitrate_->addItem(QString("%1 kbps").arg(rate / 1000), static_cast<qlonglong>(rate));
    }
    audioBitrate_->setToolTip("Kilobits per second for each AAC track, not per channel. Application audio and the "
                              "selected microphone are separate tracks. Unsupported rates adapt to the encoder; "
                              "low-rate Bluetooth microphones always use automatic encoding.");
    connect(audioBitrate_, &QComboBox::activated, this, [this] {
        RecordingQuality quality = store_.recordingQuality();
        const qlonglong rate = audioBitrate_->currentData().toLongLong();
        quality.audioBitrate = rate > 0 ? std::optional<std::int64_t>(rate) : std::nullopt;
        writeQuality(quality);
    });
    audioForm->addRow("Bitrate per track", audioBitrate_);
    audioForm->addRow(caption("Automatic adapts to the source. Custom rates use the nearest supported rate; low-rate "
                              "Bluetooth microphones remain automatic.",
                              audio));
    column->addWidget(audio);

    // Storage outlook.
    auto* storage = new QGroupBox("Storage outlook", content);
    auto* storageColumn = new QVBoxLayout(storage);
    outlook_ = new RecordingStorageOutlook(store_.recordingQuality(), includesMicrophone(store_),
                                           store_.archive().root(), storage);
    storageColumn->addWidget(outlook_);
    column->addWidget(storage);
    column->addStretch();

    connect(&store_, &RecorderStore::changed, this, &RecordingQualitySettingsView::refresh);
    refresh();
}

void RecordingQualitySettingsView::writeQuality(const RecordingQuality& quality) {
    if (!(quality == store_.recordingQuality())) {
        store_.setRecordingQuality(quality);
    }
}

void RecordingQualitySettingsView::refresh() {
    const RecordingQuality& quality = store_.recordingQuality();
    selectData(record_, store_.recordingOptions().video);
    selectData(preset_, QString::fromStdString(presetSelection(quality)));
    selectData(resolution_, static_cast<int>(quality.resolution));
    selectData(frameRate_, static_cast<qlonglong>(quality.frameRate));
    {
        const QSignalBlocker quiet(videoBitrate_);
        videoBitrate_->setValue(static_cast<int>(std::lround(static_cast<double>(quality.videoBitrate) / 500'000)));
    }
    videoBitrateText_->setText(QString::asprintf("%.1f Mbps", static_cast<double>(quality.videoBitrate) / 1'000'000));
    selectData(audioBitrate_, static_cast<qlonglong>(quality.audioBitrate.value_or(0)));
    video_->setEnabled(quality.recordsVideo);
    outlook_->setInputs(quality, includesMicrophone(store_), store_.archive().root());
}

} // namespace mirvak
