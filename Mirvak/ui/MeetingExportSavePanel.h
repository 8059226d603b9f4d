#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QWidget;

namespace mirvak {

// The save dialog every export of the application asks its destination
// with: one dialog at a time, closed when the caller gives up.
//
// `choose` opens a dialog made by `makePanel` (by default Qt's file dialog
// in save mode: the desktop's own when the platform theme offers one, Qt's
// otherwise), without blocking (`open()`, window-modal over `parent`), and
// later calls `done` once on the GUI thread with the chosen file, or none:
// 1. while a dialog of this wrapper is shown, `done(none)` at once; the
//    shown dialog stays;
// 2. when `stop` was already requested, `done(none)` at once;
// 3. the dialog gets the title, the message (above the fields of Qt's own
//    dialog; a desktop dialog shows the title only), the proposed file name,
//    one name filter for the content type, whose suffix is added to a name
//    typed without one, and a confirmation before an existing file is
//    replaced;
// 4. a stop requested while the dialog is shown (from any thread) closes
//    it as cancelled, through a queued call on the GUI thread;
// 5. when the dialog ends, `panel()` is none again, then `done` gets the
//    file when the dialog was accepted with one.
//
// Threading: GUI thread only, except that `stop` may be requested anywhere.
class MeetingExportSavePanel : public QObject {
    Q_OBJECT

public:
    // One allowed kind of file: its name filter and its suffix.
    struct ContentType {
        QString nameFilter;
        QString suffix;

        static ContentType markdown() { return {QStringLiteral("Markdown (*.md)"), QStringLiteral("md")}; }
        static ContentType mpeg4Movie() { return {QStringLiteral("MPEG-4 video (*.mp4)"), QStringLiteral("mp4")}; }
        static ContentType mpeg4Audio() { return {QStringLiteral("MPEG-4 audio (*.m4a)"), QStringLiteral("m4a")}; }
    };

    // Makes a new dialog; the wrapper sets it up, opens it and deletes it
    // once it ended. Tests hand in one that forces Qt's own dialog or one
    // they script.
    using MakePanel = std::function<QFileDialog*(QWidget* parent)>;
    using Done = std::function<void(std::optional<std::filesystem::path>)>;

    explicit MeetingExportSavePanel(QWidget* parent, MakePanel makePanel = {});
    ~MeetingExportSavePanel() override;

    void choose(const QString& filename, const QString& title, const QString& message, const ContentType& contentType,
                std::stop_token stop, Done done);

    // The dialog shown now, none while idle.
    QFileDialog* panel() const { return panel_; }

    // The dialog `choose` makes when no maker is given.
    static QFileDialog* standardPanel(QWidget* parent);
    // The folder a dialog starts in: the user's documents folder, else home.
    static QString startFolder();

private:
    struct Pending;
    void finish(const std::shared_ptr<Pending>& pending, std::optional<std::filesystem::path> result);

    QPointer<QWidget> parent_;
    MakePanel makePanel_;
    QPointer<QFileDialog> panel_;
    std::shared_ptr<Pending> pending_;
};

} // namespace mirvak
