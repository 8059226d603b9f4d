#include "Mirvak/explore-views/ExplorePlayButton.h"

#include "Mirvak/explore-views/ExploreMomentActions.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <map>
#include <tuple>

namespace mirvak {

namespace {

// The symbol's frame; the symbol itself follows the text size.
constexpr int frameSide = 18;

// The few tinted symbols every button of a list shows, drawn once each.
QIcon symbolIcon(const std::string& symbol, int side, qreal ratio, const QColor& tint) {
    thread_local std::map<std::tuple<std::string, int, qreal, QRgb>, QIcon> drawn;
    const auto key = std::make_tuple(symbol, side, ratio, tint.rgba());
    auto found = drawn.find(key);
    if (found == drawn.end()) {
        if (drawn.size() > 64) {
            drawn.clear();
        }
        found = drawn.emplace(key, QIcon(SymbolIcon::tinted(symbol, side, ratio, tint))).first;
    }
    return found->second;
}

} // namespace

ExplorePlayButton::ExplorePlayButton(RecorderStore& store, ExploreMoment moment, bool compact, QWidget* parent)
    : QToolButton(parent), store_(store), moment_(std::move(moment)), compact_(compact) {
    setObjectName("explorePlayButton");
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setTextStyle(this, compact_ ? TextStyle::body : TextStyle::title3);
    setFixedSize(frameSide + 4, frameSide + 4);
    connect(this, &QToolButton::clicked, this, [this] { ExploreMomentActions::toggle(store_, moment_); });
    connect(&ExploreMomentActions::player(store_), &ExploreClipPlayer::changed, this, &ExplorePlayButton::refresh);
    connect(&store_, &RecorderStore::changed, this, &ExplorePlayButton::refresh);
    made_ = true;
    refresh();
}

void ExplorePlayButton::refresh() {
    if (!made_) {
        return; // still being made
    }
    state_ = ExploreMomentActions::state(store_, moment_);
    setEnabled(ExploreMomentRules::canPlay(moment_, store_.isRecording()));
    // Only what changed is set: a page holds many buttons, and each one
    // refreshes on every change of the recorder.
    const QString tip = QString::fromStdString(ExploreMomentRules::playToolTip(state_, moment_));
    if (toolTip() != tip) {
        setToolTip(tip);
    }
    const QString name = QString::fromStdString(ExploreMomentRules::playAccessibleLabel(state_, moment_));
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
    const bool loading = state_ == ExploreClipPlayer::State::loading;
    // The spinner only once a clip of this moment is prepared: a list holds
    // many buttons.
    if (loading && spinner_ == nullptr) {
        spinner_ = new LoadingSpinner(compact_ ? 12 : 14, this);
        placeSpinner();
    }
    if (spinner_ != nullptr) {
        spinner_->setVisible(loading);
    }
    if (loading) {
        if (shownIcon_) {
            setIcon(QIcon());
            shownIcon_.reset();
        }
        return;
    }
    // The symbol as large as the text's capitals and a little more, never
    // beyond its frame.
    const int side = std::min(frameSide, QFontMetrics(font()).height());
    if (iconSize() != QSize(side, side)) {
        setIconSize(QSize(side, side));
    }
    const QColor tint = roleColor(palette(), isEnabled() ? ColorRole::accent : ColorRole::tertiaryText);
    const std::string symbol = ExploreMomentRules::playSymbol(state_);
    auto shown = std::make_tuple(symbol, side, devicePixelRatioF(), tint.rgba());
    if (shownIcon_ != shown) {
        setIcon(symbolIcon(symbol, side, devicePixelRatioF(), tint));
        shownIcon_ = std::move(shown);
    }
}

void ExplorePlayButton::placeSpinner() {
    const QSize spinner = spinner_->sizeHint();
    spinner_->setGeometry(QRect(QPoint((width() - spinner.width()) / 2, (height() - spinner.height()) / 2), spinner));
}

void ExplorePlayButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        refresh();
    }
}

void ExplorePlayButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    if (spinner_ != nullptr) {
        placeSpinner();
    }
}

} // namespace mirvak
