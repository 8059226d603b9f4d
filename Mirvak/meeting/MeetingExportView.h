#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QDialog>

#include "Mirvak/meeting/MeetingExportModel.h"
#include "Mirvak/meeting/MeetingExportSection.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"

#include <QPointer>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;

namespace mirvak {

class ProblemLabel;

// The "Export meeting" sheet: the four sections of one meeting with a
// check box and a line each, the save dialog for the Markdown file, and
// progress, failure and success. Everything read and written goes through
// its `MeetingExportModel`; the sheet owns the layout, the texts, the
// enabling rules and two tasks:
// - the preparation, started when the sheet is first shown and again by
//   Refresh or Retry (a new one cancels the one running);
// - the export: Export… opens the save dialog (`choosingDestination`) and,
//   when a file was chosen, runs the model's export with it.
// Closing the sheet cancels both, and with them a dialog still open. While
// the dialog is open or the export runs the sheet cannot be closed: Cancel
// is disabled, Escape and the window's close are refused.
//
// Window-modal, 480 × 520, opened with `open()`.
//
// Threading: GUI thread only.
class MeetingExportView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 480;
    static constexpr int sheetHeight = 520;

    struct Options {
        // The save dialog; Qt's file dialog when empty.
        MeetingExportSavePanel::MakePanel makePanel;
        // Shows the saved file selected in the file manager; the desktop's
        // file manager over D-Bus when empty.
        std::function<void(const std::filesystem::path&)> reveal;
    };

    MeetingExportView(ArchiveEntry entry, CatalogService& service, RecordingNoteComposer* noteComposer,
                      QWidget* parent = nullptr);
    MeetingExportView(ArchiveEntry entry, MeetingExportModel::Loaders loaders, RecordingNoteComposer* noteComposer,
                      Options options, QWidget* parent = nullptr);
    ~MeetingExportView() override;

    MeetingExportModel& model() const { return *model_; }
    MeetingExportSavePanel& savePanel() const { return *savePanel_; }
    bool choosingDestination() const { return choosingDestination_; }
    bool isBusy() const;

    // Refresh and Retry: a new preparation, cancelling the one running.
    void reload();
    // Export…: the save dialog, then the export.
    void requestExport();

    // Pieces, for tests and the real-window checks.
    QCheckBox* sectionBox(MeetingExportSection::Kind kind) const;
    // The control the sheet gives the focus to: the first section that can
    // be chosen, else Export…, else Cancel.
    QWidget* firstControl() const;
    QLabel* sectionLine(MeetingExportSection::Kind kind) const;
    QWidget* summaryNote() const { return summaryNote_; }
    QWidget* preparingRow() const { return preparing_; }
    QLabel* meetingTitle() const { return title_; }
    ProblemLabel* problemLabel() const { return problem_; }
    QLabel* savedLabel() const { return saved_; }
    QWidget* savedRow() const { return savedRow_; }
    QPushButton* showFileButton() const { return showFile_; }
    QWidget* savingRow() const { return saving_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* exportButton() const { return export_; }

public slots:
    // Refused while the save dialog is open or the export runs.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct SectionWidgets {
        QCheckBox* box = nullptr;
        QLabel* line = nullptr;
    };

    void build();
    void refresh();
    void cancelTasks();
    void placeFirstFocus();

    MeetingExportModel* model_;
    MeetingExportSavePanel* savePanel_;
    std::function<void(const std::filesystem::path&)> reveal_;
    bool choosingDestination_ = false;
    bool shown_ = false;
    std::stop_source reloadRequest_;
    std::stop_source exportRequest_;
    // Where the sheet last put the focus itself.
    QPointer<QWidget> placedFocus_;
    // The outcomes already told to assistive technologies.
    std::optional<std::filesystem::path> announcedSave_;
    std::optional<std::string> announcedProblem_;

    QScrollArea* scroll_ = nullptr;
    QWidget* preparing_ = nullptr;
    QLabel* title_ = nullptr;
    std::array<SectionWidgets, 4> sections_{};
    QWidget* summaryNote_ = nullptr;
    QLabel* footnote_ = nullptr;
    ProblemLabel* problem_ = nullptr;
    QWidget* savedRow_ = nullptr;
    QLabel* saved_ = nullptr;
    QPushButton* showFile_ = nullptr;
    QWidget* saving_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace mirvak
