/*
 * Turns a request to copy a link into clipboard data and one reported outcome. Both copy methods
 * build a clipping from the meeting's id, title and offset, put its texts into a new QMimeData,
 * hand that to write, and pass either a success text or copyFailedMessage to say. Without a
 * clipping they report the failure before allocating anything, so the clipboard keeps what it
 * held.
 */
#include "Mirvak/review/ReviewDeepLinkAction.h"

#include "MirvakCore/surfaces/MirvakDeepLinkClipping.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace mirvak {

std::string ReviewDeepLinkAction::displayTitle(const std::string& title) {
    const QString trimmed = QString::fromStdString(title).trimmed();
    return trimmed.isEmpty() ? std::string("Untitled meeting") : trimmed.toStdString();
}

bool ReviewDeepLinkAction::writeSystemClipboard(QMimeData* data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        // The caller has already given up the data, so this path must free it; otherwise the
        // clipboard takes it over.
        delete data;
        return false;
    }
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return clipboard->ownsClipboard();
}

bool ReviewDeepLinkAction::write(QMimeData* data) const {
    return writeClipboard ? writeClipboard(data) : writeSystemClipboard(data);
}

void ReviewDeepLinkAction::say(const std::string& message) const {
    // Calling an empty std::function throws, so without a reporter the outcome is dropped.
    if (report) {
        report(message);
    }
}

void ReviewDeepLinkAction::copyLink(std::optional<double> offset) const {
    const auto clipping = MirvakDeepLinkClipping::make(meetingID, meetingTitle, offset);
    if (!clipping) {
        say(copyFailedMessage);
        return;
    }
    const QString url = QString::fromStdString(clipping->plain());
    auto* data = new QMimeData;
    data->setUrls({QUrl(url)});
    data->setText(url);
    // write gives the data away, so nothing may touch it afterwards; the label comes from the
    // clipping instead.
    say(write(data) ? "Copied link to " + clipping->label : copyFailedMessage);
}

void ReviewDeepLinkAction::copyMarkdownLink(std::optional<double> offset) const {
    const auto clipping = MirvakDeepLinkClipping::make(meetingID, meetingTitle, offset);
    if (!clipping) {
        say(copyFailedMessage);
        return;
    }
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(clipping->markdown()));
    data->setHtml(QString::fromStdString(clipping->html()));
    say(write(data) ? "Copied Markdown link to " + clipping->label : copyFailedMessage);
}

} // namespace mirvak
