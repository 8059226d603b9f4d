/*
 * Builds the panel's table of sizes and hours and keeps the drive's free space current while the
 * panel is shown. New inputs and new measurements both end in redraw(), which works out the
 * figures again from the fields. Showing the panel starts a chain: query() measures, its answer is
 * stored and drawn on the GUI thread, and a timer then starts the next query. Each chain carries
 * the value of refreshID_ it began with; hiding or refreshing raises that number, and the older
 * chain ends at its next check.
 */
#include "Mirvak/recording/RecordingStorageOutlook.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/recorder/BootClockTimer.h"
#include "Mirvak/recording/MeasurementText.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/archive/library/capture/RecordingStorageEstimate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <unicode/numberformatter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace mirvak {

namespace {

std::string oneFractionDigit(double value) {
    static thread_local const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
            .precision(icu::number::Precision::fixedFraction(1));
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    std::string result;
    if (U_FAILURE(status)) {
        return std::to_string(value);
    }
    text.toUTF8String(result);
    return result;
}

QFont captionFont(const QWidget* widget) {
    QFont font = textFont(widget->font(), TextStyle::caption);
    return font;
}

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont(parent));
    // A palette role rather than a fixed colour, so the label follows a change between light and
    // dark.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// A mode cell: its name, and a check when new recordings use that mode.
QLabel* modeCell(const QString& name, QWidget* parent, QGridLayout* grid, int row) {
    auto* cell = new QWidget(parent);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    line->addWidget(new QLabel(name, cell));
    auto* check = new QLabel(cell);
    if (!SymbolIcon::showTinted(check, "checkmark.circle.fill", 14, ColorRole::accent)) {
        // No icon theme: a drawn check in the accent colour.
        check->setText(QString::fromUtf8("\u2714"));
        setTextColor(check, ColorRole::accent);
    }
    check->setAccessibleName("Selected for new recordings");
    line->addWidget(check);
    line->addStretch();
    grid->addWidget(cell, row, 0);
    // Only the check is handed back: redraw() shows or hides it, while the mode's name stays in
    // its grid cell.
    return check;
}

} // namespace

// Builds the widgets only. The first measurement waits for showEvent(), and until its answer the
// panel reads "Checking space…".
RecordingStorageOutlook::RecordingStorageOutlook(RecordingQuality quality, bool includesMicrophone,
                                                 std::filesystem::path archiveRoot, QWidget* parent)
    : QWidget(parent), quality_(std::move(quality)), includesMicrophone_(includesMicrophone),
      archiveRoot_(std::move(archiveRoot)) {
    setObjectName("recordingStorageOutlook");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* drive = new QLabel(this);
    SymbolIcon::show(drive, SymbolIcon::icon("internaldrive"), 16);
    header->addWidget(drive);
    header->addWidget(new QLabel("Recording drive", this));
    header->addStretch();
    space_ = new QLabel(this);
    space_->setObjectName("freeSpace");
    header->addWidget(space_);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName("refreshFreeSpace");
    refresh->setIcon(SymbolIcon::icon("arrow.clockwise"));
    // Without a themed icon the button would be blank, so it gets a word instead.
    if (refresh->icon().isNull()) {
        refresh->setText("Refresh");
    }
    refresh->setAccessibleName("Refresh");
    refresh->setToolTip("Refresh available space on the recording drive");
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, &RecordingStorageOutlook::refreshFreeSpace);
    header->addWidget(refresh);
    column->addLayout(header);

    path_ = secondary(QString(), this);
    path_->setObjectName("libraryPath");
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(path_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    grid->addWidget(secondary("Recording mode", this), 0, 0);
    grid->addWidget(secondary("Estimated size", this), 0, 1);
    grid->addWidget(secondary("Hours remaining", this), 0, 2);
    audioOnlyMode_ = modeCell("Audio only", this, grid, 1);
    audioVideoMode_ = modeCell("Audio + video", this, grid, 2);
    // The interface font's digits are of one width, so the figures line up.
    for (QLabel** cell : {&audioOnlySize_, &audioOnlyHours_, &audioVideoSize_, &audioVideoHours_}) {
        *cell = new QLabel(this);
    }
    audioOnlySize_->setObjectName("audioOnlySize");
    audioOnlyHours_->setObjectName("audioOnlyHours");
    audioVideoSize_->setObjectName("audioVideoSize");
    audioVideoHours_->setObjectName("audioVideoHours");
    grid->addWidget(audioOnlySize_, 1, 1);
    grid->addWidget(audioOnlyHours_, 1, 2);
    grid->addWidget(audioVideoSize_, 2, 1);
    grid->addWidget(audioVideoHours_, 2, 2);
    // The empty fourth column takes the spare width and keeps the three real ones together at the
    // left.
    grid->setColumnStretch(3, 1);
    column->addLayout(grid);

    microphoneNote_ = secondary(QString(), this);
    column->addWidget(microphoneNote_);
    column->addWidget(secondary("Planning estimates include 5% file overhead and leave 1 GiB free. Automatic audio "
                                "assumes 128 kbps per track. Actual sizes vary with content and encoder adaptation; "
                                "processing files, exports, and other apps need additional space.",
                                this));
    lowSpace_ = new ProblemLabel("Free up space before starting another recording.", "exclamationmark.triangle.fill",
                                 this);
    lowSpace_->setObjectName("lowSpace");
    lowSpace_->setTextFont(captionFont(this));
    column->addWidget(lowSpace_);
    // Has to come last, since it writes to labels created all through the constructor, lowSpace_
    // included.
    redraw();
}

RecordingStorageOutlook::~RecordingStorageOutlook() = default;

double RecordingStorageOutlook::audioOnlyBytesPerHour(const RecordingQuality& quality, bool includesMicrophone) {
    return RecordingStorageEstimate(quality, includesMicrophone).audioBytesPerHour;
}

double RecordingStorageOutlook::audioVideoBytesPerHour(const RecordingQuality& quality, bool includesMicrophone) {
    return RecordingStorageEstimate(quality, includesMicrophone).videoBytesPerHour;
}

std::string RecordingStorageOutlook::hoursRemainingText(double bytesPerHour,
                                                        const std::optional<std::int64_t>& freeBytes) {
    if (!freeBytes) {
        return "Unavailable";
    }
    constexpr std::int64_t reserve = RecordingStorageEstimate::reserveBytes;
    // Raising the figure to the reserve before subtracting keeps the result from going below zero.
    // With a reserve of 1 GiB and 2,000,000,000 bytes per hour, 5 GiB free leaves 4 GiB, or
    // 4,294,967,296 bytes, which gives "~2.1 h"; half a GiB free gives "~0.0 h".
    const std::int64_t usable = std::max(*freeBytes, reserve) - reserve;
    return "~" + oneFractionDigit(static_cast<double>(usable) / bytesPerHour) + " h";
}

std::string RecordingStorageOutlook::estimateText(double bytesPerHour) {
    // The fraction of a byte is dropped, not rounded, before the count is formatted.
    return "~" + MeasurementText::byteCount(static_cast<std::int64_t>(std::trunc(bytesPerHour))) + "/hour";
}

// Compares the two paths as text, without resolving links or "..". With home "/home/al/", the root
// "/home/al/Rec" becomes "~/Rec" and the home folder itself becomes "~".
std::string RecordingStorageOutlook::libraryPathText(const std::filesystem::path& root,
                                                     const std::filesystem::path& home) {
    const std::string path = root.string();
    std::string prefix = home.string();
    // A trailing slash would spoil the test of the character after the prefix. The last character
    // is kept, so "/" stays "/" and is turned down below; otherwise it would count as the start of
    // every absolute path.
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    if (prefix.empty() || prefix == "/" || !path.starts_with(prefix)) {
        return path;
    }
    if (path.size() == prefix.size() || path[prefix.size()] == '/') {
        return "~" + path.substr(prefix.size());
    }
    return path;
}

// Leaves freeBytes_ and the query chain alone: the hours are worked out at once from the last
// figure, and the next query reads the new root.
void RecordingStorageOutlook::setInputs(RecordingQuality quality, bool includesMicrophone,
                                        std::filesystem::path archiveRoot) {
    quality_ = std::move(quality);
    includesMicrophone_ = includesMicrophone;
    archiveRoot_ = std::move(archiveRoot);
    redraw();
}

void RecordingStorageOutlook::redraw() {
    if (freeBytes_) {
        space_->setText(QString::fromStdString(MeasurementText::byteCount(*freeBytes_) + " available"));
        space_->setForegroundRole(QPalette::WindowText);
    } else {
        // loading_ turns false with the first accepted answer and is not set again, so a later
        // answer without a figure reads as unavailable, not as still checking.
        space_->setText(loading_ ? "Checking space\u2026" : "Space unavailable");
        space_->setForegroundRole(QPalette::PlaceholderText);
    }
    // getenv returns null when HOME is not set, and a path must not be built from null. An empty
    // home leaves the library's path in full.
    const char* home = std::getenv("HOME");
    path_->setText(QString::fromStdString(libraryPathText(archiveRoot_, home ? home : "")));
    const double audioOnly = audioOnlyBytesPerHour(quality_, includesMicrophone_);
    const double audioVideo = audioVideoBytesPerHour(quality_, includesMicrophone_);
    audioOnlySize_->setText(QString::fromStdString(estimateText(audioOnly)));
    audioVideoSize_->setText(QString::fromStdString(estimateText(audioVideo)));
    audioOnlyHours_->setText(QString::fromStdString(hoursRemainingText(audioOnly, freeBytes_)));
    audioVideoHours_->setText(QString::fromStdString(hoursRemainingText(audioVideo, freeBytes_)));
    audioOnlyMode_->setVisible(!quality_.recordsVideo);
    audioVideoMode_->setVisible(quality_.recordsVideo);
    microphoneNote_->setText(includesMicrophone_ ? "Includes application audio and one microphone track."
                                                 : "Includes application audio. No microphone is currently selected.");
    // The warning includes the exact reserve, where the hours are already zero. An unknown figure
    // shows no warning.
    lowSpace_->setVisible(freeBytes_ && *freeBytes_ <= RecordingStorageEstimate::reserveBytes);
}

void RecordingStorageOutlook::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second show event without a hide in between must not restart the measurement.
    if (!monitoring_) {
        monitoring_ = true;
        query(++refreshID_);
    }
}

void RecordingStorageOutlook::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    monitoring_ = false;
    // Clearing the flag is not enough: if the panel is shown again before an old answer or timer
    // arrives, monitoring_ is true once more, and only the number tells the old chain from the
    // new.
    ++refreshID_;
}

// Does nothing while hidden, as showing the panel measures anyway. The raised number retires the
// pending timer, so repeated clicks leave one chain running, not one for each click.
void RecordingStorageOutlook::refreshFreeSpace() {
    if (monitoring_) {
        query(++refreshID_);
    }
}

// One link of the chain. If Refresh raises the number from 3 to 4 while query 3 is under way, the
// answer to 3 returns early, without storing its figure or starting a timer. The next wait begins
// only after an answer, so the queries of one chain do not overlap.
void RecordingStorageOutlook::query(std::uint64_t generation) {
    QPointer<RecordingStorageOutlook> self(this);
    continueOnGuiThread(this, capacity_.freeBytes(archiveRoot_),
                        [self, generation](std::future<std::optional<std::int64_t>> answer) {
                            // self is tested first because the other two conditions read through
                            // it.
                            if (!self || self->refreshID_ != generation || !self->monitoring_) {
                                return;
                            }
                            self->freeBytes_ = answer.get();
                            self->loading_ = false;
                            self->redraw();
                            try {
                                BootClockTimer::start(std::chrono::seconds(freeSpacePollSeconds), self, [self, generation] {
                                    // Checked again, since the panel may have been hidden,
                                    // refreshed or destroyed during the wait. The same generation
                                    // is passed on, which keeps the chain alive.
                                    if (self && self->refreshID_ == generation && self->monitoring_) {
                                        self->query(generation);
                                    }
                                });
                            } catch (const std::exception&) {
                                // No timer: Refresh still measures again.
                            }
                        });
}

} // namespace mirvak
