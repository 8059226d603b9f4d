// Settings → Recording over a real recorder: the stored quality, the
// storage outlook's arithmetic and texts, and the pane's controls.
#include "Mirvak/recorder/RecordingQualityPersistence.h"
#include "Mirvak/recording/RecordingQualitySettingsView.h"
#include "Mirvak/recording/RecordingStorageOutlook.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace mirvak {
namespace {

TEST(RecordingQualityPersistenceTest, LoadingNeverFailsAndSavingWritesTheNormalizedCopy) {
    test::TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    EXPECT_EQ(RecordingQualityPersistence::load(defaults), RecordingQuality::standard());

    const std::pair<const char*, const char*> unreadable[] = {
        {"text", R"("{{{")"},
        {"another shape", R"(["p1080",15])"},
        {"a wrong type", R"({"recordsVideo":"yes","resolution":"p1080","frameRate":15,"videoBitrate":3000000})"},
    };
    for (const auto& [name, bytes] : unreadable) {
        SCOPED_TRACE(name);
        defaults.setData(RecordingQualityPersistence::key, bytes);
        const auto stored = defaults.data(RecordingQualityPersistence::key);
        EXPECT_EQ(RecordingQualityPersistence::load(defaults), RecordingQuality::standard());
        // The bad value stays until the next save.
        EXPECT_EQ(defaults.data(RecordingQualityPersistence::key), stored);
    }

    defaults.setData(RecordingQualityPersistence::key,
                     R"({"recordsVideo":false,"resolution":"p720","frameRate":7,"videoBitrate":90000000,)"
                     R"("audioBitrate":100000})");
    const RecordingQuality repaired = RecordingQualityPersistence::load(defaults);
    EXPECT_FALSE(repaired.recordsVideo);
    EXPECT_EQ(repaired.frameRate, RecordingQuality::defaultFrameRate);
    EXPECT_EQ(repaired.videoBitrate, RecordingQuality::defaultVideoBitrate);
    EXPECT_EQ(repaired.audioBitrate, std::nullopt);

    RecordingQuality automatic = RecordingQuality::compact();
    automatic.audioBitrate.reset();
    RecordingQualityPersistence::save(automatic, defaults);
    EXPECT_EQ(defaults.data(RecordingQualityPersistence::key)->find("audioBitrate"), std::string::npos);
    EXPECT_EQ(RecordingQualityPersistence::load(defaults), automatic);
}

class RecordingQualitySettingsTest : public test::RecordingStoreFixture {};

TEST_F(RecordingQualitySettingsTest, TheRecorderKeepsWhatWasWrittenAndSavesItNormalized) {
    RecordingQuality odd = store().recordingQuality();
    odd.frameRate = 7;
    store().setRecordingQuality(odd);
    EXPECT_EQ(store().recordingQuality().frameRate, 7);
    EXPECT_EQ(RecordingQualityPersistence::load(*defaults).frameRate, RecordingQuality::defaultFrameRate);
}

TEST(RecordingStorageOutlookTest, EstimatesFollowThePlanningRules) {
    const RecordingQuality standard = RecordingQuality::standard();
    EXPECT_DOUBLE_EQ(RecordingStorageOutlook::audioOnlyBytesPerHour(standard, false), 60'480'000);
    EXPECT_DOUBLE_EQ(RecordingStorageOutlook::audioVideoBytesPerHour(standard, false), 1'477'980'000);
    EXPECT_DOUBLE_EQ(RecordingStorageOutlook::audioOnlyBytesPerHour(standard, true), 120'960'000);
    EXPECT_DOUBLE_EQ(RecordingStorageOutlook::audioVideoBytesPerHour(standard, true), 1'538'460'000);

    // Values outside the allowed sets are estimated as their normalized
    // selves; recording audio only changes nothing.
    RecordingQuality odd = standard;
    odd.audioBitrate = 160'000;
    odd.videoBitrate = 400'000;
    odd.recordsVideo = false;
    EXPECT_DOUBLE_EQ(RecordingStorageOutlook::audioVideoBytesPerHour(odd, false), 1'477'980'000);
    odd.videoBitrate = 25'000'000;
    EXPECT_DOUBLE_EQ(RecordingStorageOutlook::audioVideoBytesPerHour(odd, false), 1'477'980'000);
}

TEST(RecordingStorageOutlookTest, HoursSizesAndThePathAsShown) {
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const double audioOnly = RecordingStorageOutlook::audioOnlyBytesPerHour(RecordingQuality::standard(), true);
    const double audioVideo = RecordingStorageOutlook::audioVideoBytesPerHour(RecordingQuality::standard(), true);
    EXPECT_EQ(RecordingStorageOutlook::hoursRemainingText(audioOnly, 11'073'741'824), "~82.7 h");
    EXPECT_EQ(RecordingStorageOutlook::hoursRemainingText(audioVideo, 11'073'741'824), "~6.5 h");
    EXPECT_EQ(RecordingStorageOutlook::hoursRemainingText(audioVideo, 1'073'741'824), "~0.0 h");
    EXPECT_EQ(RecordingStorageOutlook::hoursRemainingText(audioVideo, 0), "~0.0 h");
    EXPECT_EQ(RecordingStorageOutlook::hoursRemainingText(audioVideo, std::nullopt), "Unavailable");
    EXPECT_EQ(RecordingStorageOutlook::estimateText(audioVideo), "~1.54 GB/hour");
    EXPECT_EQ(RecordingStorageOutlook::estimateText(RecordingStorageOutlook::audioOnlyBytesPerHour(
                  RecordingQuality::standard(), false)),
              "~60.5 MB/hour");

    const std::tuple<const char*, const char*, const char*> paths[] = {
        {"/home/al", "/home/al", "~"},
        {"/home/al/Videos/Mirvak", "/home/al", "~/Videos/Mirvak"},
        {"/home/al/Videos/Mirvak", "/home/al/", "~/Videos/Mirvak"},
        {"/home/alice/Videos/Mirvak", "/home/al", "/home/alice/Videos/Mirvak"},
        {"/srv/media/Mirvak", "/home/al", "/srv/media/Mirvak"},
        {"/home/al/Mirvak", "", "/home/al/Mirvak"},
    };
    for (const auto& [root, home, shown] : paths) {
        SCOPED_TRACE(root);
        EXPECT_EQ(RecordingStorageOutlook::libraryPathText(root, home), shown);
    }
    icu::Locale::setDefault(previous, status);
}

TEST_F(RecordingQualitySettingsTest, PresetsModeAndControlsWriteTheRecordersQuality) {
    RecordingQualitySettingsView view(store());
    view.resize(620, 900);
    view.show();
    const auto preset = [&] { return view.presetPicker()->currentData().toString().toStdString(); };
    const auto choose = [](QComboBox* box, const QVariant& value) {
        box->setCurrentIndex(box->findData(value));
        emit box->activated(box->currentIndex());
    };
    EXPECT_EQ(preset(), "standard");

    // Audio only: the preset stays, the Video section is disabled and keeps
    // its values.
    choose(view.recordPicker(), false);
    EXPECT_FALSE(store().recordingQuality().recordsVideo);
    EXPECT_EQ(preset(), "standard");
    EXPECT_FALSE(view.videoSection()->isEnabled());
    EXPECT_EQ(view.resolutionPicker()->currentText(), "1080p");
    EXPECT_EQ(view.frameRatePicker()->currentText(), "15 fps");
    EXPECT_EQ(view.videoBitrateText()->text(), "3.0 Mbps");

    // A preset keeps the mode.
    choose(view.presetPicker(), "detailed");
    RecordingQuality detailed = RecordingQuality::detailed();
    detailed.recordsVideo = false;
    EXPECT_EQ(store().recordingQuality(), detailed);
    choose(view.presetPicker(), "custom");
    EXPECT_EQ(store().recordingQuality(), detailed);
    EXPECT_EQ(preset(), "detailed");

    choose(view.recordPicker(), true);
    EXPECT_TRUE(view.videoSection()->isEnabled());
    choose(view.presetPicker(), "compact");
    choose(view.frameRatePicker(), qlonglong(15));
    EXPECT_EQ(preset(), "custom");
    choose(view.frameRatePicker(), qlonglong(10));
    EXPECT_EQ(preset(), "compact");
    choose(view.audioBitratePicker(), qlonglong(0));
    EXPECT_EQ(store().recordingQuality().audioBitrate, std::nullopt);
    EXPECT_EQ(preset(), "custom");

    view.videoBitrateSlider()->setValue(view.videoBitrateSlider()->minimum());
    EXPECT_EQ(store().recordingQuality().videoBitrate, 500'000);
    EXPECT_EQ(view.videoBitrateText()->text(), "0.5 Mbps");
    view.videoBitrateSlider()->setValue(view.videoBitrateSlider()->maximum());
    EXPECT_EQ(store().recordingQuality().videoBitrate, 20'000'000);
    EXPECT_EQ(view.videoBitrateText()->text(), "20.0 Mbps");

    QStringList audio;
    for (int i = 0; i < view.audioBitratePicker()->count(); ++i) {
        audio << view.audioBitratePicker()->itemText(i);
    }
    EXPECT_EQ(audio, QStringList({"Automatic (default)", "64 kbps", "96 kbps", "128 kbps", "192 kbps", "256 kbps"}));

    // The outlook follows the microphones chosen elsewhere, and measures
    // the library's drive off the GUI thread.
    store().setSelectedMics({});
    const auto mentions = [&](const char* text) {
        for (const QLabel* label : view.outlook()->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(mentions("Includes application audio. No microphone is currently selected."));
    store().setSelectedMics({"mic-a"});
    EXPECT_TRUE(mentions("Includes application audio and one microphone track."));
    ASSERT_TRUE(serveUntil([&] { return !view.outlook()->isLoading(); }));
    EXPECT_TRUE(view.outlook()->freeBytes().has_value());
    EXPECT_NE(view.outlook()->findChild<QLabel*>("freeSpace")->text().toStdString().find(" available"),
              std::string::npos);
    ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact("recording-quality-settings.png").string())));
}

} // namespace
} // namespace mirvak
