#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QDialog>

#include "Mirvak/meeting/ClipExportModel.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"

#include <filesystem>
#include <functional>
#include <stop_token>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace mirvak {

class ProblemLabel;

// The "Export clip" sheet of one clip request: where the request came from,
// start and end as clock texts (typed, or taken from the playhead), the
// length, audio or video, the microphone track, the model's messages and
// progress, and after a success the saved file with "Show in File Manager".
//
// Export… starts one request: the save dialog (title "Export clip"), then
// the model's export. The sheet is busy for the whole request; meanwhile
// its inputs are disabled, "Cancel Export" replaces Cancel (also for
// Escape) and cancels the request, closing an open dialog, and the sheet
// refuses to close. Closing the sheet cancels a request too.
//
// Window-modal, 460 wide and at least 380 high, opened with `open()`.
//
// Threading: GUI thread only.
class ClipExportView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;
    static constexpr int minimumHeight = 380;
    static constexpr const char* saveMessage =
        "Choose where to save the clip. Mirvak’s archive is not a valid destination.";

    struct Options {
        // The save dialog; Qt's file dialog when empty.
        MeetingExportSavePanel::MakePanel makePanel;
        // Shows the saved file selected in the file manager; the desktop's
        // file manager over D-Bus when empty.
        std::function<void(const std::filesystem::path&)> reveal;
    };

    // Takes `model` as its child.
    explicit ClipExportView(ClipExportModel* model, Options options = {}, QWidget* parent = nullptr);
    ~ClipExportView() override;

    ClipExportModel& model() const { return *model_; }
    MeetingExportSavePanel& savePanel() const { return *savePanel_; }
    bool isBusy() const { return busy_; }

    // Export… (or Export another…) and Cancel Export.
    void requestExport();
    void cancelExport();

    // "Use Current Time" texts: the whole second at or below (start) and at
    // or above (end) the time; none for a time that is not finite or is
    // negative.
    static std::optional<std::string> startTextAt(std::optional<double> time);
    static std::optional<std::string> endTextAt(std::optional<double> time);
    // The format row's caption.
    static const char* formatCaption(bool hasVideo, ClipFormat format);

    // Pieces, for tests and the real-window checks.
    QLineEdit* startField() const { return start_; }
    QLineEdit* endField() const { return end_; }
    QPushButton* startNowButton() const { return startNow_; }
    QPushButton* endNowButton() const { return endNow_; }
    QLabel* lengthLabel() const { return length_; }
    QPushButton* audioButton() const { return audio_; }
    QPushButton* videoButton() const { return video_; }
    QLabel* formatCaptionLabel() const { return formatCaption_; }
    QComboBox* microphonePicker() const { return microphone_; }
    ProblemLabel* validationLabel() const { return validation_; }
    ProblemLabel* problemLabel() const { return problem_; }
    QWidget* progressRow() const { return progressRow_; }
    QProgressBar* progressBar() const { return progress_; }
    QWidget* savedRow() const { return savedRow_; }
    QLabel* savedLabel() const { return saved_; }
    QPushButton* showFileButton() const { return showFile_; }
    QPushButton* firstButton() const { return first_; }
    QPushButton* exportButton() const { return export_; }

public slots:
    // Refused while busy.
    void reject() override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void refresh();
    void fitHeight();

    ClipExportModel* model_;
    MeetingExportSavePanel* savePanel_;
    std::function<void(const std::filesystem::path&)> reveal_;
    bool busy_ = false;
    std::stop_source exportRequest_;

    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    QPushButton* startNow_ = nullptr;
    QPushButton* endNow_ = nullptr;
    QLabel* length_ = nullptr;
    QPushButton* audio_ = nullptr;
    QPushButton* video_ = nullptr;
    QLabel* formatCaption_ = nullptr;
    QComboBox* microphone_ = nullptr;
    ProblemLabel* validation_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* savedRow_ = nullptr;
    QLabel* saved_ = nullptr;
    QPushButton* showFile_ = nullptr;
    QPushButton* first_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace mirvak
