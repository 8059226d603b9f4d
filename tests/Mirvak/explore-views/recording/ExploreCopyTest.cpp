// Copying an image with its text onto the test X server's clipboard, read
// back by xclip as any other program would: exactly the image (as PNG) and
// the text, whatever the clipboard held before.

#include "Mirvak/explore-views/ExploreCopy.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace mirvak::test {
namespace {

// What xclip reads of the clipboard as `type` (TARGETS lists the types);
// it runs while the event loop serves the clipboard's owner, this process.
std::string readClipboard(const std::string& type) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", QString::fromStdString(type)});
    EXPECT_TRUE(xclip.waitForStarted());
    EXPECT_TRUE(processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
    const QByteArray output = xclip.readAllStandardOutput();
    return output.toStdString();
}

TEST(ExploreCopyTest, LeavesExactlyTheImageAndTheText) {
    QMimeData* before = new QMimeData;
    before->setHtml("<b>before</b>");
    before->setData("application/x-before", "old");
    QApplication::clipboard()->setMimeData(before);

    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(200, 60, 30));
    exploreCopy(image, "\u201CWe ship on Friday.\u201D \u2014 Ana");
    QApplication::processEvents();

    const std::string targets = readClipboard("TARGETS");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_NE(targets.find("text/plain"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("text/html"), std::string::npos) << "nothing of before: " << targets;
    EXPECT_EQ(targets.find("application/x-before"), std::string::npos) << targets;

    EXPECT_EQ(readClipboard("text/plain"), "\u201CWe ship on Friday.\u201D \u2014 Ana");
    const std::string png = readClipboard("image/png");
    QImage read;
    ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(read.size(), QSize(40, 20));
    EXPECT_EQ(read.pixelColor(10, 10).rgb(), QColor(200, 60, 30).rgb());
}

} // namespace
} // namespace mirvak::test
