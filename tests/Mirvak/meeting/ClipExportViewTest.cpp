// The "Export clip" sheet: "Use Current Time", the format caption, a
// user's way through it with Qt's own save dialog and a real render, Cancel
// Export while the dialog is open, and pictures of its states, light and
// dark.
#include "Mirvak/meeting/ClipExportView.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "tests/Mirvak/meeting/ClipExportFixture.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"
#include "tests/support/MediaProbe.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The helpers are static, so this runs without a model, a sheet or the fixture. For 12.7 the start
// rounds down to 12 and the end up to 13, so the range still covers the player's position. At
// exactly 60 both give "1:00". A missing, negative or infinite time gives no text at all.
TEST(ClipExportViewRulesTest, UseCurrentTimeTakesTheWholeSecondBelowForTheStartAndAboveForTheEnd) {
    // Columns: the player's time, the start text, the end text.
    const struct {
        std::optional<double> time;
        std::optional<std::string> start;
        std::optional<std::string> end;
    } cases[] = {
        {12.7, "0:12", "0:13"},
        {3725.2, "1:02:05", "1:02:06"},
        {60, "1:00", "1:00"},
        {std::nullopt, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        // The trace needs a plain number, so a row without a time is reported as -99, which no
        // other row uses.
        SCOPED_TRACE(row.time.value_or(-99));
        EXPECT_EQ(ClipExportView::startTextAt(row.time), row.start);
        EXPECT_EQ(ClipExportView::endTextAt(row.time), row.end);
    }
    // The captions come back as C strings, so their characters are compared here and not their
    // addresses.
    EXPECT_STREQ(ClipExportView::formatCaption(false, ClipFormat::audio),
                 "This meeting has no recorded video, so clips are audio only.");
    EXPECT_STREQ(ClipExportView::formatCaption(true, ClipFormat::video), "MP4 video (H.264) with mixed audio");
    EXPECT_STREQ(ClipExportView::formatCaption(true, ClipFormat::audio), "M4A audio (AAC)");
}

// Holds what the sheet reads from and reports to during a test: the player's time goes in through
// a callback, and revealed files come out in a list.
class ClipExportViewTest : public ClipExportFixture {
protected:
    ClipExportView::Options options() {
        ClipExportView::Options options;
        options.makePanel = [this](QWidget* parent) {
            auto* dialog = new QFileDialog(parent);
            // The tests type into the dialog's "fileNameEdit" child. Qt's own widget dialog has
            // that child, while a native platform dialog would offer no such widget to find.
            dialog->setOption(QFileDialog::DontUseNativeDialog, true);
            // Starting in this folder lets a test type a bare name and then look for the result
            // under outside().
            dialog->setDirectory(QString::fromStdString(outside("").string()));
            return dialog;
        };
        // Recording the path lets a test compare it without a file manager being opened.
        options.reveal = [this](const fs::path& file) { revealed.push_back(file); };
        return options;
    }
    // Each call replaces the sheet held by the fixture. The new one is built first and the earlier
    // one is then destroyed, so references to the earlier sheet must not be used after a second
    // call.
    ClipExportView* sheet(ClipExportModel* model) {
        view = std::make_unique<ClipExportView>(model, options());
        view->show();
        // Delivers the pending show and layout events, so that sizes and visibility can be checked
        // straight away.
        QApplication::processEvents();
        return view.get();
    }

    std::vector<fs::path> revealed;
    // Read through a lambda each time the time is wanted, so a test can move the player after the
    // model exists. Empty means there is no time to take.
    std::optional<double> playhead;
    // Declared last and so destroyed first, while the list its reveal callback writes to still
    // exists.
    std::unique_ptr<ClipExportView> view;
};

TEST_F(ClipExportViewTest, UseCurrentTimeFollowsThePlayer) {
    auto* model = new ClipExportModel(recorded(), service, ClipExportRequest::aroundPlayhead(12, 30), "mic-1",
                                      [this] { return playhead; });
    ClipExportView& clip = *sheet(model);
    // No time has been set yet, so neither button has anything to take.
    EXPECT_FALSE(clip.startNowButton()->isEnabled());
    EXPECT_FALSE(clip.endNowButton()->isEnabled());
    playhead = 12.7;
    // The playhead is a plain variable and announces nothing when it changes. This edit of the
    // model comes after it, and the buttons are expected to be enabled by the time it returns.
    model->setEndText("0:29");
    EXPECT_TRUE(clip.startNowButton()->isEnabled());
    clip.startNowButton()->click();
    clip.endNowButton()->click();
    EXPECT_EQ(clip.startField()->text(), "0:12");
    EXPECT_EQ(clip.endField()->text(), "0:13");
    EXPECT_EQ(clip.lengthLabel()->text(), "0:01");
    EXPECT_EQ(clip.startField()->accessibleName(), "Clip start time");
    EXPECT_EQ(clip.endField()->accessibleName(), "Clip end time");

    // Typing follows into the model; the length and the button follow it.
    clip.startField()->setText("1:60");
    // QLineEdit sends textEdited for a user's typing but not for setText(), so the test sends it
    // by hand. "1:60" is refused because the seconds go beyond 59.
    emit clip.startField()->textEdited("1:60");
    EXPECT_EQ(model->startText(), "1:60");
    // With no valid start there is no length to show, so a dash takes the place of the earlier
    // "0:01".
    EXPECT_EQ(clip.lengthLabel()->text(), "—");
    EXPECT_TRUE(clip.validationLabel()->isVisible());
    EXPECT_EQ(clip.validationLabel()->text(), "Enter the start as minutes:seconds, for example 12:34.");
    EXPECT_FALSE(clip.exportButton()->isEnabled());
}

TEST_F(ClipExportViewTest, ExportsThroughTheSaveDialogAndShowsTheFile) {
    auto* model = new ClipExportModel(recorded(), service, ClipExportRequest::aroundPlayhead(12, 30), "mic-1", {});
    ClipExportView& clip = *sheet(model);
    EXPECT_EQ(clip.width(), 460);
    EXPECT_GE(clip.height(), 380);
    EXPECT_EQ(clip.microphonePicker()->currentText(), "Built-in microphone");
    EXPECT_EQ(clip.microphonePicker()->itemText(0), "Remote audio only");
    EXPECT_TRUE(clip.videoButton()->isEnabled());
    clip.videoButton()->click();
    EXPECT_EQ(model->format(), ClipFormat::video);
    EXPECT_EQ(clip.formatCaptionLabel()->text(), "MP4 video (H.264) with mixed audio");

    // Export…, then Cancel Export while the dialog is open.
    clip.exportButton()->click();
    // The QPointer turns null when the dialog is destroyed, which is what the wait after Cancel
    // Export looks for.
    QPointer<QFileDialog> dialog = clip.savePanel().panel();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export clip");
    EXPECT_EQ(dialog->nameFilters(), QStringList{"MPEG-4 video (*.mp4)"});
    EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "Weekly sync – 0m00s.mp4");
    EXPECT_TRUE(clip.isBusy());
    EXPECT_EQ(clip.firstButton()->text(), "Cancel Export");
    EXPECT_FALSE(clip.startField()->isEnabled());
    EXPECT_FALSE(clip.exportButton()->isEnabled());
    // While the sheet is busy, a plain reject() leaves it open. The first button, now "Cancel
    // Export", ends the export instead.
    clip.reject();
    EXPECT_TRUE(clip.isVisible());
    clip.firstButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return dialog.isNull(); }));
    EXPECT_FALSE(clip.isBusy());
    EXPECT_EQ(clip.firstButton()->text(), "Cancel");
    // Cancelling is the user's choice, so the sheet returns to its idle state without reporting a
    // problem.
    EXPECT_FALSE(clip.problemLabel()->isVisible());

    // Export… for real.
    clip.exportButton()->click();
    ASSERT_NE(clip.savePanel().panel(), nullptr);
    // The name is typed without an extension, yet the file is expected as "Budget clip.mp4", so
    // the extension has to be added on the way.
    clip.savePanel().panel()->findChild<QLineEdit*>("fileNameEdit")->setText("Budget clip");
    // QFileDialog makes accept() protected while QDialog has it public, hence the cast. The call
    // is virtual and still runs the file dialog's own version.
    static_cast<QDialog*>(clip.savePanel().panel())->accept();
    // Both conditions matter: the checks below need the file's location as well as a sheet that
    // has left its busy state. The long limit leaves room for a real render.
    ASSERT_TRUE(processEventsUntil([&] { return model->savedURL().has_value() && !clip.isBusy(); },
                                   std::chrono::seconds(120)));
    const fs::path file = outside("Budget clip.mp4");
    // Two streams: the picture and the single mixed audio track.
    EXPECT_EQ(MediaProbe::of(file).streams.size(), 2u);
    EXPECT_TRUE(clip.savedRow()->isVisible());
    EXPECT_EQ(clip.savedLabel()->text(), "Saved Budget clip.mp4");
    EXPECT_EQ(clip.firstButton()->text(), "Done");
    EXPECT_EQ(clip.exportButton()->text(), "Export another…");
    clip.showFileButton()->click();
    EXPECT_EQ(revealed, std::vector<fs::path>{file});
    clip.firstButton()->click();
    EXPECT_FALSE(clip.isVisible());
}

// With one possible format there is nothing to choose, so both format buttons are disabled and
// audio stays checked. The empty microphone ID ends up as "Remote audio only" in the picker.
TEST_F(ClipExportViewTest, AMeetingWithoutVideoOffersAudioOnly) {
    auto* model = new ClipExportModel(recorded(false), service, ClipExportRequest::aroundPlayhead(12, 30), "", {});
    ClipExportView& clip = *sheet(model);
    EXPECT_FALSE(clip.videoButton()->isEnabled());
    EXPECT_FALSE(clip.audioButton()->isEnabled());
    EXPECT_TRUE(clip.audioButton()->isChecked());
    EXPECT_EQ(clip.formatCaptionLabel()->text(), "This meeting has no recorded video, so clips are audio only.");
    EXPECT_EQ(clip.microphonePicker()->currentText(), "Remote audio only");
}

const char* schemeName(Theme::Scheme scheme) {
    return scheme == Theme::Scheme::light ? "light" : "dark";
}

class ClipExportPicturesTest : public ClipExportViewTest, public testing::WithParamInterface<Theme::Scheme> {
protected:
    void SetUp() override { useScheme(GetParam()); }
    // The scheme outlives a single test, so it is put back to light for whatever runs next.
    void TearDown() override { useScheme(Theme::Scheme::light); }
    void picture(QWidget& widget, const std::string& what) {
        // The scheme is part of the name, for example "clip-export-idle-dark.png", so the two runs
        // do not overwrite each other's pictures.
        saveArtifact(widget, std::string("clip-export-") + what + "-" + schemeName(GetParam()) + ".png");
    }
};

TEST_P(ClipExportPicturesTest, States) {
    playhead = 100.2;
    // The plan and the render wait here until the test completes them, which keeps each state
    // still while its picture is taken.
    HeldOperations held;
    const ArchiveEntry entry = recorded();
    auto* model = new ClipExportModel(entry, held.operations(), ClipExportRequest::aroundPlayhead(12, 30), "mic-1",
                                      [this] { return playhead; });
    ClipExportView& clip = *sheet(model);
    picture(clip, "idle");

    model->setEndText("0:04");
    // The start, 0:09, now lies after the end, 0:04. Moving it back to 0:02 below makes the range
    // valid again, which the export needs.
    model->setStartText("0:09");
    picture(clip, "invalid-range");
    model->setStartText("0:02");

    clip.exportButton()->click();
    clip.savePanel().panel()->findChild<QLineEdit*>("fileNameEdit")->setText("Budget clip");
    static_cast<QDialog*>(clip.savePanel().panel())->accept();
    ASSERT_TRUE(processEventsUntil([&] { return held.plans.size() == 1; }));
    held.plans[0]->set_value(ClipPlan{});
    ASSERT_TRUE(processEventsUntil([&] { return held.renders.size() == 1; }));
    held.renders[0]->progress(0.42);
    // The reported progress reaches the model through the event loop, so the picture has to wait
    // for it. Comparing with 0.4 avoids an exact match on 0.42.
    ASSERT_TRUE(processEventsUntil([&] { return model->progress() > 0.4; }));
    picture(clip, "exporting");
    held.renders[0]->done.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return model->savedURL().has_value() && !clip.isBusy(); }));
    picture(clip, "saved");

    auto* audioOnly =
        new ClipExportModel(recorded(false), service, ClipExportRequest::markedMoment({"m", 20, "", ""}, 30), "", {});
    // This replaces the first sheet, so neither it nor its model is touched from here on.
    ClipExportView& other = *sheet(audioOnly);
    picture(other, "audio-only");
}

INSTANTIATE_TEST_SUITE_P(Schemes, ClipExportPicturesTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, which "light" and "dark" satisfy.
                             return std::string(schemeName(info.param));
                         });

} // namespace
} // namespace mirvak::test
