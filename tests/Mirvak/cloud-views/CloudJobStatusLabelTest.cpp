// One upload job's status line: its symbol, colour, text, percentage and
// tooltip, the painted form against the widget, and pictures of them.
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvak {
namespace {

CloudUploadJob jobOf(CloudStorageDestination destination, CloudUploadPhase phase) {
    CloudUploadJob job;
    job.id = "J-1";
    job.meetingID = "M-1";
    job.meetingTitle = "Budget review";
    job.source = "/library/meeting";
    job.destination = destination;
    job.phase = phase;
    return job;
}

// An upload in progress. With nullopt the job has no package at all, which is a different case
// from a package of 0 bytes; the sent bytes are set either way.
CloudUploadJob uploading(std::optional<std::int64_t> packageBytes, std::int64_t uploaded) {
    CloudUploadJob job = jobOf(CloudStorageDestination::googleDrive, CloudUploadPhase::uploading);
    if (packageBytes) {
        CloudPreparedPackage package;
        package.bytes = *packageBytes;
        job.package = package;
    }
    job.checkpoint.uploadedBytes = uploaded;
    return job;
}

TEST(CloudJobStatusLabelTest, EachPhaseHasItsSymbolColourAndLine) {
    // The expected colours are looked up in this same palette by role, so the table needs only a
    // flag for the concern colour and no colour values.
    const QPalette palette = Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}.windowPalette();
    using P = CloudUploadPhase;
    // Columns: the phase, the destination, the symbol, whether it is the
    // concern colour, the line.
    struct Row {
        P phase;
        CloudStorageDestination destination;
        const char* symbol;
        bool concern;
        const char* line;
    };
    const Row rows[] = {
        {P::pending, CloudStorageDestination::iCloudDrive, "icloud.and.arrow.up", false, "Synced Folder: Queued"},
        {P::preparing, CloudStorageDestination::googleDrive, "icloud.and.arrow.up", false,
         "Google Drive: Preparing copy"},
        {P::uploading, CloudStorageDestination::googleDrive, "icloud.and.arrow.up", false,
         "Google Drive: Uploading 0%"},
        {P::uploaded, CloudStorageDestination::iCloudDrive, "checkmark.icloud", false,
         "Synced Folder: Copied to synced folder"},
        {P::uploaded, CloudStorageDestination::googleDrive, "checkmark.icloud", false, "Google Drive: Uploaded"},
        {P::failed, CloudStorageDestination::googleDrive, "exclamationmark.icloud", true,
         "Google Drive: Upload needs attention"},
        {P::cancelled, CloudStorageDestination::iCloudDrive, "icloud.and.arrow.up", false, "Synced Folder: Cancelled"},
    };
    // The row's line doubles as the trace text, so a failure inside the loop names its row. The
    // uploading row has no package, hence its 0%.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const CloudUploadJob job = jobOf(row.destination, row.phase);
        EXPECT_STREQ(CloudJobStatusLabel::symbol(row.phase), row.symbol);
        EXPECT_EQ(CloudJobStatusLabel::symbolColor(row.phase, palette),
                  roleColor(palette, row.concern ? ColorRole::concern : ColorRole::secondaryText));
        EXPECT_EQ(CloudJobStatusLabel::lineText(job, "en_US"), row.line);
        // Without a problem the tooltip is the status text.
        EXPECT_EQ(CloudJobStatusLabel::toolTipText(job), job.statusText());
    }
    // A retry time turns the line of a pending job from "Queued" into "Waiting to retry"; the
    // phase itself stays the same.
    CloudUploadJob waiting = jobOf(CloudStorageDestination::iCloudDrive, P::pending);
    waiting.retryAt = Date{1709633707};
    EXPECT_EQ(CloudJobStatusLabel::lineText(waiting), "Synced Folder: Waiting to retry");
}

TEST(CloudJobStatusLabelTest, ThePercentageStaysWithinNoughtAndAHundred) {
    // Columns: name, the package's size (none: no package yet), the bytes
    // sent, the fraction, the line in en_US.
    struct Row {
        const char* name;
        std::optional<std::int64_t> bytes;
        std::int64_t uploaded;
        double fraction;
        const char* line;
    };
    // The fraction is sent bytes over size, held between 0 and 1: 400 of 1000 gives 0.4, 2500 of
    // 1000 would be 2.5 and becomes 1, and -5 becomes 0. A missing, zero or negative size gives 0,
    // so nothing is divided by it. Rounding happens only in the text: 0.996 stays the fraction
    // while the line reads 100%.
    const Row rows[] = {
        {"no package yet", std::nullopt, 500, 0, "Google Drive: Uploading 0%"},
        {"an empty package", 0, 500, 0, "Google Drive: Uploading 0%"},
        {"a negative size", -10, 5, 0, "Google Drive: Uploading 0%"},
        {"two fifths", 1000, 400, 0.4, "Google Drive: Uploading 40%"},
        {"rounded to whole numbers", 1000, 996, 0.996, "Google Drive: Uploading 100%"},
        {"more than the size", 1000, 2500, 1, "Google Drive: Uploading 100%"},
        {"negative progress", 1000, -5, 0, "Google Drive: Uploading 0%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CloudUploadJob job = uploading(row.bytes, row.uploaded);
        EXPECT_DOUBLE_EQ(CloudJobStatusLabel::uploadFraction(job), row.fraction);
        EXPECT_EQ(CloudJobStatusLabel::lineText(job, "en_US"), row.line);
    }
    // The locale's own percent format: German puts a (no-break) space
    // before the sign.
    EXPECT_EQ(CloudJobStatusLabel::percentText(0.4, "de_DE"), "40\u00A0%");
    EXPECT_EQ(CloudJobStatusLabel::lineText(uploading(1000, 400), "de_DE"), "Google Drive: Uploading 40\u00A0%");
    // Only an upload shows a percentage.
    CloudUploadJob prepared = uploading(1000, 400);
    // The package and the 400 sent bytes stay in the job, so the phase alone must decide that no
    // percentage appears.
    prepared.phase = CloudUploadPhase::preparing;
    EXPECT_EQ(CloudJobStatusLabel::lineText(prepared, "en_US"), "Google Drive: Preparing copy");
}

TEST(CloudJobStatusLabelTest, AProblemIsTheTooltipAndTheWidgetReadsAsThePaintedForm) {
    CloudUploadJob failed = jobOf(CloudStorageDestination::googleDrive, CloudUploadPhase::failed);
    failed.problem = "Google Drive refused the upload. Your local recording is unchanged.";
    EXPECT_EQ(CloudJobStatusLabel::toolTipText(failed), *failed.problem);

    CloudJobStatusLabel label(failed);
    EXPECT_EQ(label.toolTip().toStdString(), *failed.problem);
    EXPECT_EQ(label.text().toStdString(), "Google Drive: Upload needs attention");
    // The spoken name joins the line and the problem with ". ", since a tooltip alone might not be
    // read out. Without a problem it is just the line, as checked below.
    EXPECT_EQ(label.accessibleName().toStdString(),
              "Google Drive: Upload needs attention. Google Drive refused the upload. Your local recording is "
              "unchanged.");
    // The same widget gets a new job, so text, tooltip and accessible name must all lose what the
    // failed job left in them.
    label.setJob(uploading(1000, 400));
    EXPECT_EQ(label.text().toStdString(), CloudJobStatusLabel::lineText(uploading(1000, 400)));
    EXPECT_EQ(label.toolTip().toStdString(), "Uploading");
    EXPECT_EQ(label.accessibleName(), label.text());
    EXPECT_EQ(label.sizeHint().height(), CloudJobStatusLabel::lineHeight(label.font()));

    // The widget and a painted host draw the same pixels for the same job.
    label.resize(320, CloudJobStatusLabel::lineHeight(label.font()));
    // Both images use one pixel format, because QImage's comparison treats images of different
    // formats as unequal.
    const QImage widget = label.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The buffer is sized in device pixels: a label 320 wide at a ratio of 2 needs 640. Setting
    // the ratio on the image before painting lets the painter work in the label's logical
    // coordinates.
    QImage painted(label.size() * label.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(label.devicePixelRatioF());
    // A new QImage has undefined contents, and the grabbed widget includes its window background,
    // so the same colour has to be laid down first.
    painted.fill(label.palette().color(QPalette::Window));
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&painted);
        CloudJobStatusLabel::paint(painter, label.rect(), label.job(), label.palette(), label.font(),
                                   label.devicePixelRatioF());
    }
    EXPECT_EQ(widget, painted);
}

TEST(CloudJobStatusLabelTest, PicturesOfEveryPhase) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // The palette is set before the host and its labels are built, so they start out in the
        // scheme being pictured.
        QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
        QWidget host;
        host.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&host);
        CloudUploadJob waiting = jobOf(CloudStorageDestination::iCloudDrive, CloudUploadPhase::pending);
        waiting.retryAt = Date{1709633707};
        CloudUploadJob failed = jobOf(CloudStorageDestination::googleDrive, CloudUploadPhase::failed);
        failed.problem = "Google Drive refused the upload.";
        for (const CloudUploadJob& job :
             {jobOf(CloudStorageDestination::iCloudDrive, CloudUploadPhase::pending), waiting,
              jobOf(CloudStorageDestination::googleDrive, CloudUploadPhase::preparing), uploading(1000, 400),
              jobOf(CloudStorageDestination::iCloudDrive, CloudUploadPhase::uploaded),
              jobOf(CloudStorageDestination::googleDrive, CloudUploadPhase::uploaded), failed,
              jobOf(CloudStorageDestination::iCloudDrive, CloudUploadPhase::cancelled)}) {
            // The host is the parent and deletes the labels when it goes out of scope at the end
            // of each pass.
            column->addWidget(new CloudJobStatusLabel(job, &host));
        }
        host.show();
        // Pending events are handled first so that the layout has placed the labels when the
        // picture is taken.
        QApplication::processEvents();
        const std::string name =
            std::string("cloud-job-labels-") + (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
        // The scheme is part of the file name, so the dark picture does not overwrite the light
        // one.
        ASSERT_TRUE(host.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }
}

} // namespace
} // namespace mirvak
