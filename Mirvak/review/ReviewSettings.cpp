#include "Mirvak/review/ReviewSettings.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QTimer>

#include <cmath>

namespace mirvak {

ReviewSettings::ReviewSettings(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    setObjectName("reviewSettings");
    showsTranscript_ = defaults_.boolean(showsTranscriptKey).value_or(true);
    // A stored value that is not a number, or of another type, is the
    // default.
    const std::optional<double> width = defaults_.real(transcriptWidthKey);
    transcriptWidth_ = width && std::isfinite(*width) ? *width : 380;
    writeTimer_ = new QTimer(this);
    writeTimer_->setSingleShot(true);
    writeTimer_->setInterval(dragWriteInterval);
    connect(writeTimer_, &QTimer::timeout, this, [this] {
        // A write restarts the interval, so writes stay 250 ms apart.
        if (widthPending_) {
            writeWidth();
            writeTimer_->start();
        }
    });
}

ReviewSettings::~ReviewSettings() {
    if (widthPending_) {
        writeWidth();
    }
}

ReviewSettings& ReviewSettings::of(RecorderStore& store) {
    if (auto* settings = store.findChild<ReviewSettings*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *settings;
    }
    return *new ReviewSettings(store.defaults(), &store);
}

void ReviewSettings::setShowsTranscript(bool shows) {
    if (shows == showsTranscript_) {
        return;
    }
    showsTranscript_ = shows;
    defaults_.setBoolean(showsTranscriptKey, shows);
    emit changed();
}

void ReviewSettings::dragTranscriptWidth(double width) {
    if (!std::isfinite(width) || width == transcriptWidth_) {
        return;
    }
    transcriptWidth_ = width;
    widthPending_ = true;
    // The first change of a quiet spell is written at once; later ones wait
    // for the interval to pass.
    if (!writeTimer_->isActive()) {
        writeWidth();
        writeTimer_->start();
    }
    emit changed();
}

void ReviewSettings::endTranscriptDrag() {
    writeTimer_->stop();
    if (widthPending_) {
        writeWidth();
    }
}

void ReviewSettings::setTranscriptWidth(double width) {
    if (!std::isfinite(width)) {
        return;
    }
    const bool changedValue = width != transcriptWidth_;
    transcriptWidth_ = width;
    widthPending_ = true;
    endTranscriptDrag();
    if (changedValue) {
        emit changed();
    }
}

void ReviewSettings::writeWidth() {
    widthPending_ = false;
    defaults_.setReal(transcriptWidthKey, transcriptWidth_);
    ++widthWrites_;
}

} // namespace mirvak
