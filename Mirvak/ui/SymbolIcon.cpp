#include "Mirvak/ui/SymbolIcon.h"

#include "Mirvak/ui/ThemeFollower.h"

#include <QAbstractButton>
#include <QLabel>

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace mirvak {

namespace {

constexpr std::pair<std::string_view, std::string_view> symbols[] = {
    {"headphones", "audio-headphones"},
    {"repeat", "media-playlist-repeat"},
    {"moon.zzz", "weather-clear-night"},
    {"arrow.uturn.backward", "edit-undo"},
    {"arrow.uturn.forward", "edit-redo"},
    {"chevron.left", "go-previous"},
    {"plus", "list-add"},
    {"square.and.pencil", "document-edit"},
    {"note.text", "text-x-generic"},
    {"sidebar.right", "view-right-pane"},
    {"trash", "user-trash"},
    {"folder", "folder"},
    {"tray", "document-open-recent"},
    {"folder.fill", "folder"},
    {"folder.badge.plus", "folder-new"},
    {"phone.badge.waveform", "call-start"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"gear", "preferences-system"},
    {"gearshape", "preferences-system"},
    {"calendar", "x-office-calendar"},
    {"calendar.badge.plus", "appointment-new-symbolic"},
    {"paintpalette", "preferences-desktop-theme"},
    {"circle.slash", "action-unavailable-symbolic"},
    {"slider.horizontal.3", "preferences-other"},
    {"mic", "audio-input-microphone"},
    {"sparkle.magnifyingglass", "system-search"},
    {"exclamationmark.magnifyingglass", "edit-find"},
    {"text.bubble", "accessories-text-editor"},
    {"sparkles", "applications-science"},
    {"puzzlepiece.extension", "application-x-addon"},
    {"key", "dialog-password"},
    {"link", "insert-link"},
    {"xmark", "window-close"},
    {"doc.plaintext", "text-x-generic"},
    // The archive sidebar's rows and the view modes.
    {"square.grid.2x2.fill", "view-app-grid-symbolic"},
    {"calendar.badge.clock", "appointment-soon"},
    {"point.topleft.down.to.point.bottomright.curvepath", "view-continuous-symbolic"},
    {"square.grid.3x2", "view-grid-symbolic"},
    {"tablecells", "x-office-spreadsheet"},
    {"checklist", "checkbox-checked-symbolic"},
    {"person.2", "system-users"},
    {"number", "emoji-symbols-symbolic"},
    {"arrow.counterclockwise.circle", "document-open-recent"},
    {"questionmark.bubble", "help-faq"},
    {"checkmark.seal", "emblem-default"},
    {"scope", "find-location-symbolic"},
    {"character.book.closed", "accessories-dictionary"},
    // The glossary's kinds and its term actions.
    {"person", "avatar-default-symbolic"},
    {"building.2", "go-home-symbolic"},
    {"mappin.and.ellipse", "mark-location-symbolic"},
    {"textformat.abc", "format-text-bold-symbolic"},
    {"tag", "bookmark-new-symbolic"},
    {"text.book.closed", "accessories-dictionary-symbolic"},
    {"eye", "view-reveal-symbolic"},
    {"eye.slash", "view-conceal-symbolic"},
    {"chart.bar.xaxis", "power-profile-balanced-symbolic"},
    {"arrow.left.arrow.right", "object-flip-horizontal-symbolic"},
    {"speaker.slash", "audio-volume-muted-symbolic"},
    {"arrow.down.circle", "software-update-available"},
    {"chevron.right", "go-next"},
    {"checkmark", "object-select"},
    {"checkmark.circle.fill", "object-select"},
    {"arrow.clockwise", "view-refresh"},
    {"internaldrive", "drive-harddisk"},
    {"clock", "appointment-soon"},
    // The recording dashboard's figures and recent rows.
    {"timer", "alarm-symbolic"},
    {"hourglass", "preferences-system-time-symbolic"},
    {"chevron.forward", "go-next-symbolic"},
    {"square.stack.3d.up", "view-paged"},
    {"note.text.badge.plus", "document-new"},
    // The marked moments panel and the moment strip.
    {"bookmark.fill", "bookmark-new"},
    {"play.circle", "media-playback-start"},
    {"scissors", "edit-cut"},
    {"pencil", "document-edit-symbolic"},
    // The command palette's rows and search row.
    {"magnifyingglass", "system-search"},
    {"record.circle", "media-record"},
    {"video.fill", "camera-video"},
    {"video.circle.fill", "camera-web"},
    {"person.2.fill", "system-users"},
    {"flag.fill", "bookmark-new"},
    {"pause.fill", "media-playback-pause"},
    {"play.fill", "media-playback-start"},
    {"stop.fill", "media-playback-stop"},
    {"arrow.down", "go-down"},
    {"arrow.up", "go-up"},
    {"rectangle.stack", "view-list-symbolic"},
    {"square.grid.2x2", "view-grid-symbolic"},
    {"hand.wave", "face-smile"},
    {"info.circle", "dialog-information"},
    // The recording permissions in the settings.
    {"macwindow", "video-display"},
    {"accessibility", "preferences-desktop-accessibility"},
    {"exclamationmark.circle", "dialog-warning"},
    // Cloud backup's menu, consent sheet and status labels.
    {"icloud.and.arrow.up", "document-send-symbolic"},
    {"checkmark.icloud", "emblem-ok-symbolic"},
    {"exclamationmark.icloud", "dialog-warning-symbolic"},
    // The archive's cards and meeting menu.
    {"video", "camera-video-symbolic"},
    {"play.rectangle", "media-playback-start-symbolic"},
    {"ellipsis", "view-more-horizontal-symbolic"},
    {"star", "non-starred-symbolic"},
    {"star.fill", "starred-symbolic"},
    {"star.slash", "starred-symbolic"},
    {"bookmark", "bookmark-new-symbolic"},
    {"bookmark.fill", "user-bookmarks-symbolic"},
    // The live assistant's panels.
    {"bubble.left.and.text.bubble.right", "dialog-question"},
    {"character.bubble", "preferences-desktop-locale"},
    {"lightbulb", "dialog-information"},
    {"list.bullet.rectangle", "view-list-text"},
    // The review's chat section.
    {"bubble.left.and.bubble.right.fill", "chat-message-new-symbolic"},
    // The review's chapters section.
    {"list.bullet.rectangle.portrait", "view-list-text"},
    {"stop.circle", "process-stop"},
    // The detection settings and status boxes.
    {"hand.raised", "dialog-password"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"square.and.arrow.up", "document-send"},
    {"arrow.clockwise", "view-refresh"},
    {"doc.text.magnifyingglass", "edit-find"},
    // The browser connection guide.
    {"puzzlepiece.extension.fill", "application-x-addon"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"arrow.triangle.2.circlepath", "view-refresh"},
    // The transcript panel's find row and match buttons.
    {"chevron.up", "go-up"},
    {"chevron.down", "go-down"},
    {"xmark.circle.fill", "edit-clear"},
    // Cloud backup: a copy leaving the computer.
    {"icloud.and.arrow.up", "send-to-symbolic"},
    {"captions.bubble", "media-view-subtitles-symbolic"},
    // The action-item rows, their details and More menu.
    {"ellipsis.circle", "view-more-symbolic"},
    {"person.fill", "avatar-default"},
    {"person.crop.circle", "avatar-default"},
    {"flag", "flag"},
    {"calendar.badge.minus", "edit-clear"},
    // The tray icon's statuses and the recording status panel.
    {"circle.dotted", "content-loading-symbolic"},
    {"exclamationmark.circle.fill", "dialog-warning"},
    {"pause.circle.fill", "media-playback-pause"},
    {"stop.circle.fill", "media-playback-stop"},
    {"record.circle.fill", "media-record"},
    {"xmark.octagon.fill", "dialog-error"},
    {"doc.on.doc", "edit-copy"},
    {"text.badge.xmark", "format-text-strikethrough"},
    // The review's sentiment signals and summary notices.
    {"exclamationmark.bubble", "emblem-important"},
    {"flame", "face-angry"},
    {"clock.arrow.circlepath", "document-open-recent"},
    // The Explore pages' moment menu and context card.
    {"play", "media-playback-start-symbolic"},
    {"arrow.up.forward.app", "window-new-symbolic"},
    {"quote.bubble", "format-text-rich-symbolic"},
    // The Explore Questions and Decisions pages' statuses and actions.
    {"circle", "radio-symbolic"},
    {"arrowshape.turn.up.left.fill", "mail-reply-sender-symbolic"},
    {"arrow.uturn.backward.circle", "edit-undo-symbolic"},
    {"xmark.seal", "window-close-symbolic"},
    // The review's speaker chips and the avatars a speaker can be given.
    {"person.3", "system-users"},
    {"leaf.fill", "emoji-nature-symbolic"},
    {"sun.max.fill", "weather-clear-symbolic"},
    // The People page's sort menu.
    {"arrow.up.arrow.down", "view-sort-ascending-symbolic"},
    // The meeting brief: its panel and window, and the overview points.
    {"person.text.rectangle", "x-office-address-book"},
    {"text.alignleft", "format-justify-left"},
    // The Rhythm page's figure tiles.
    {"moon", "weather-clear-night"},
    {"sun.max", "weather-clear-symbolic"},
    // The Topics page's pin mark and menu.
    {"pin", "view-pin-symbolic"},
    {"pin.fill", "view-pin-symbolic"},
    {"pin.slash", "view-pin-symbolic"},
    // The Quotes page's "Copy as Image".
    {"photo", "image-x-generic-symbolic"},
};

// The Rhythm page's figures that no icon theme has a picture for: back to
// back meetings (an arrow up against a line), free stretches (a head), the
// largest free block (a dashed box) and an unchanged average (an equals
// sign). Empty for any other symbol.
QPainterPath rhythmFigure(std::string_view symbol) {
    QPainterPath path;
    if (symbol == "arrow.right.to.line") {
        path.moveTo(3, 12);
        path.lineTo(16, 12);
        path.moveTo(11, 7);
        path.lineTo(16, 12);
        path.lineTo(11, 17);
        path.moveTo(20, 5);
        path.lineTo(20, 19);
    } else if (symbol == "brain.head.profile") {
        path.moveTo(9, 21);
        path.lineTo(9, 17.5);
        path.cubicTo(5.5, 16, 4, 13, 4, 10);
        path.cubicTo(4, 5.5, 7.5, 3, 11.5, 3);
        path.cubicTo(15.5, 3, 18.5, 5.5, 18.5, 9.5);
        path.lineTo(20, 13);
        path.lineTo(18.5, 13.5);
        path.lineTo(18.5, 16);
        path.cubicTo(18.5, 17.5, 17.5, 18, 16, 18);
        path.lineTo(14.5, 18);
        path.lineTo(14.5, 21);
        path.moveTo(9, 8.5);
        path.cubicTo(9, 7, 11, 6.5, 12, 7.5);
        path.cubicTo(13, 6.5, 15, 7, 15, 8.5);
        path.cubicTo(16, 9.5, 15.5, 11.5, 14, 11.5);
        path.cubicTo(13.5, 12.5, 11, 12.5, 10.5, 11.5);
        path.cubicTo(9, 11.5, 8.5, 9.5, 9, 8.5);
    } else if (symbol == "rectangle.dashed") {
        // Dashes along each side of the box from (3, 6) to (21, 18); the
        // corner dashes of two sides meet.
        using Dash = std::pair<qreal, qreal>;
        for (const auto& [from, to] : {Dash{3, 6}, Dash{9, 15}, Dash{18, 21}}) {
            for (const qreal y : {qreal(6), qreal(18)}) {
                path.moveTo(from, y);
                path.lineTo(to, y);
            }
        }
        for (const auto& [from, to] : {Dash{6, 8.5}, Dash{10.5, 13.5}, Dash{15.5, 18}}) {
            for (const qreal x : {qreal(3), qreal(21)}) {
                path.moveTo(x, from);
                path.lineTo(x, to);
            }
        }
    } else if (symbol == "equal") {
        path.moveTo(5, 9);
        path.lineTo(19, 9);
        path.moveTo(5, 15);
        path.lineTo(19, 15);
    }
    return path;
}

// An opening quotation mark, two filled "6" shapes side by side: a round
// head low in the box with a tail rising to the upper right. No icon theme
// has one (their "quote" icons are text-alignment glyphs).
QPainterPath openingQuote() {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const qreal left : {qreal(2.5), qreal(13)}) {
        path.addEllipse(QPointF(left + 4, 14), 3.6, 3.6);
        path.moveTo(left + 0.4, 14);
        path.cubicTo(left + 0.4, 9.5, left + 2.8, 6.2, left + 7.6, 4.6);
        path.lineTo(left + 8.2, 6.2);
        path.cubicTo(left + 5.4, 7.6, left + 4, 9.6, left + 3.9, 12);
        path.closeSubpath();
    }
    return path;
}

// A figure on the 24-unit grid, stroked (or, at a width of 0, filled) in
// the text colour of the application's palette (a tint recolours it like a
// theme's symbol).
class DrawnSymbol : public QIconEngine {
public:
    DrawnSymbol(QPainterPath path, qreal width) : path_(std::move(path)), width_(width) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        const QColor ink = QGuiApplication::palette().color(group, QPalette::WindowText);
        if (width_ > 0) {
            painter->setPen(QPen(ink, width_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
        }
        painter->drawPath(path_);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new DrawnSymbol(path_, width_); }
    QString key() const override { return QStringLiteral("mirvak.drawn"); }

private:
    QPainterPath path_;
    qreal width_;
};

// The colour a one-colour symbol takes in `mode`: the text colour of the
// application's palette as it is when the symbol is drawn, so that symbols
// follow the light and dark schemes and a change between them.
QColor symbolColor(QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

// A theme's one-colour symbol drawn in the text colour. Icon themes draw
// their symbolic icons in one fixed dark grey, made for light windows: on a
// dark window they all but vanish.
class TintedThemeSymbol : public QIconEngine {
public:
    explicit TintedThemeSymbol(QIcon icon) : icon_(std::move(icon)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = scaledPixmap(rect.size(), mode, state, ratio);
        if (drawn.isNull()) {
            return;
        }
        const QSize shown = drawn.deviceIndependentSize().toSize();
        const QRect target(rect.x() + (rect.width() - shown.width()) / 2,
                           rect.y() + (rect.height() - shown.height()) / 2, shown.width(), shown.height());
        painter->drawPixmap(target, drawn);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The theme's own disabled and selected forms recolour in their own
        // way; the tint decides the colour of every mode here.
        QPixmap drawn = icon_.pixmap(size, scale, QIcon::Normal, state);
        if (drawn.isNull()) {
            return drawn;
        }
        QPainter painter(&drawn);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(), drawn.size()), symbolColor(mode));
        return drawn;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon_.availableSizes(mode, state);
    }
    QString iconName() override { return icon_.name(); }
    bool isNull() override { return icon_.isNull(); }
    QIconEngine* clone() const override { return new TintedThemeSymbol(icon_); }
    QString key() const override { return QStringLiteral("mirvak.tinted"); }

private:
    QIcon icon_;
};

// Whether the theme draws `icon` in one colour: every pixel it covers a
// shade of grey. Full-colour icons (a folder, a warning triangle) keep
// their colours.
bool drawnInOneColour(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    bool covered = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 32) {
                continue;
            }
            covered = true;
            const int spread = std::max({pixel.red(), pixel.green(), pixel.blue()}) -
                               std::min({pixel.red(), pixel.green(), pixel.blue()});
            if (spread > 24) {
                return false;
            }
        }
    }
    return covered;
}

QIcon themeSymbol(std::string_view name) {
    const QString themeName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // A symbol is one colour: the theme's symbolic variant where it has one.
    const QString symbolic = themeName.endsWith(QLatin1String("-symbolic")) ? themeName
                                                                            : themeName + QLatin1String("-symbolic");
    if (QIcon::hasThemeIcon(symbolic)) {
        return QIcon(new TintedThemeSymbol(QIcon::fromTheme(symbolic)));
    }
    QIcon icon = QIcon::fromTheme(themeName);
    if (!icon.isNull() && drawnInOneColour(icon)) {
        return QIcon(new TintedThemeSymbol(std::move(icon)));
    }
    return icon;
}

} // namespace

QPainterPath SymbolIcon::waveform(qreal scale, QPointF centre) {
    const qreal heights[] = {5, 11, 17, 9, 4};
    QPainterPath path;
    for (int index = 0; index < 5; ++index) {
        const qreal x = centre.x() + (index - 2) * 4.0 * scale;
        const qreal half = heights[index] / 2 * scale;
        path.moveTo(x, centre.y() - half);
        path.lineTo(x, centre.y() + half);
    }
    return path;
}

QPainterPath SymbolIcon::heartbeat() {
    // A flat line with one beat: a small rise, a tall spike down and up,
    // then back to the line.
    QPainterPath path;
    path.moveTo(2, 13);
    path.lineTo(7, 13);
    path.lineTo(9, 9);
    path.lineTo(11.5, 20);
    path.lineTo(14.5, 4);
    path.lineTo(16.5, 13);
    path.lineTo(22, 13);
    return path;
}

std::string_view SymbolIcon::freedesktopName(std::string_view symbol) {
    for (const auto& [name, freedesktop] : symbols) {
        if (name == symbol) {
            return freedesktop;
        }
    }
    return {};
}

// The theme's icon is its symbolic (one-colour) variant where it has one;
// one-colour icons are drawn in the application palette's text colour of
// the moment they are painted (the highlighted text colour in the selected
// mode), so that they read on light and dark windows alike and follow a
// change between them. Full-colour icons keep their colours.
QIcon SymbolIcon::icon(std::string_view symbol) {
    if (symbol == "waveform") {
        return QIcon(new DrawnSymbol(waveform(), 2.0));
    }
    // The trend arrows: no icon theme has a diagonal arrow.
    if (symbol == "arrow.up.right" || symbol == "arrow.down.right") {
        const bool up = symbol == "arrow.up.right";
        QPainterPath path;
        const qreal tipY = up ? 6 : 18;
        path.moveTo(6, up ? 18 : 6);
        path.lineTo(18, tipY);
        path.moveTo(9, tipY);
        path.lineTo(18, tipY);
        path.lineTo(18, up ? 15 : 9);
        return QIcon(new DrawnSymbol(path, 2.2));
    }
    if (symbol == "quote.opening") {
        return QIcon(new DrawnSymbol(openingQuote(), 0));
    }
    if (symbol == "waveform.path.ecg") {
        return QIcon(new DrawnSymbol(heartbeat(), 2.0));
    }
    if (QPainterPath figure = rhythmFigure(symbol); !figure.isEmpty()) {
        return QIcon(new DrawnSymbol(std::move(figure), 2.0));
    }
    const std::string_view name = freedesktopName(symbol);
    if (name.empty()) {
        return {};
    }
    return themeSymbol(name);
}

QPixmap SymbolIcon::tinted(std::string_view symbol, int side, qreal ratio, const QColor& color) {
    // icon() already takes the theme's one-colour variant, whose inner
    // lines a tint keeps where the full-colour drawing becomes a blob.
    return tinted(icon(symbol), side, ratio, color);
}

QPixmap SymbolIcon::tinted(const QIcon& icon, int side, qreal ratio, const QColor& color) {
    QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    if (pixmap.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

bool SymbolIcon::showTinted(QLabel* label, std::string_view symbol, int side, ThemedColor color) {
    return showTinted(label, icon(symbol), side, std::move(color));
}

bool SymbolIcon::showTinted(QLabel* label, const QIcon& icon, int side, ThemedColor color) {
    if (icon.isNull() || icon.pixmap(QSize(side, side), label->devicePixelRatioF()).isNull()) {
        stopFollowingTheme(label, ThemedAspect::symbol);
        label->clear();
        return false;
    }
    followTheme(label, ThemedAspect::symbol, [label, icon, side, color = std::move(color)](const Theme&) {
        label->setPixmap(tinted(icon, side, label->devicePixelRatioF(), color.of(surroundingPalette(label))));
    });
    return true;
}

bool SymbolIcon::showTinted(QAbstractButton* button, std::string_view symbol, int side, ThemedColor color) {
    const QIcon shape = icon(symbol);
    if (shape.isNull() || shape.pixmap(QSize(side, side), button->devicePixelRatioF()).isNull()) {
        stopFollowingTheme(button, ThemedAspect::symbol);
        button->setIcon(QIcon());
        return false;
    }
    followTheme(button, ThemedAspect::symbol, [button, shape, side, color = std::move(color)](const Theme&) {
        button->setIcon(QIcon(tinted(shape, side, button->devicePixelRatioF(), color.of(surroundingPalette(button)))));
    });
    return true;
}

bool SymbolIcon::show(QLabel* label, const QIcon& icon, int side) {
    if (icon.isNull()) {
        stopFollowingTheme(label, ThemedAspect::symbol);
        label->clear();
        return false;
    }
    followTheme(label, ThemedAspect::symbol, [label, icon, side](const Theme&) { label->setPixmap(icon.pixmap(side, side)); });
    return true;
}

void SymbolIcon::installFallbackTheme() {
    // Platforms without a desktop theme plugin (offscreen, a bare X server)
    // search only Qt's resources; the themes live in the XDG data folders.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = folder + QLatin1String("/icons");
        if (!paths.contains(icons)) {
            paths.append(icons);
        }
    }
    QIcon::setThemeSearchPaths(paths);
    const QString fallback = QString::fromLatin1(fallbackThemeName);
    QIcon::setFallbackThemeName(fallback);
    // Qt looks in no theme at all when the session names none, and hicolor
    // alone holds application icons, not symbols.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QIcon::setThemeName(fallback);
    }
}

} // namespace mirvak
