#include "Mirvak/ui/AppWallpaper.h"

#include "Mirvak/ui/WallpaperGlow.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace mirvak {

namespace {

using Choice = AppWallpaper::Choice;
using Stop = WallpaperStyle::Stop;
using Layer = WallpaperStyle::Layer;

struct Names {
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<Names, 22> names = {{
    {"none", "None"},
    {"graphite", "Graphite"},
    {"afterglow", "Afterglow"},
    {"horizon", "Horizon"},
    {"kindOfBlue", "Kind of Blue"},
    {"funkyFresh", "Funky Fresh"},
    {"jazzClub", "Jazz Club"},
    {"clementine", "Clementine"},
    {"lagoon", "Lagoon"},
    {"jade", "Jade"},
    {"moodIndigo", "Mood Indigo"},
    {"raspberryBeret", "Raspberry Beret"},
    {"pog", "POG"},
    {"twilight", "Twilight"},
    {"peachFizz", "Peach Fizz"},
    {"dustyRose", "Dusty Rose"},
    {"lavenderSea", "Lavender Sea"},
    {"sherbet", "Sherbet"},
    {"mintRose", "Mint Rose"},
    {"sage", "Sage"},
    {"plumTeal", "Plum Teal"},
    {"coral", "Coral"},
}};

// The seven evenly spread locations of the plain gradients, as written
// (not exact sixths), so that stops land where the design put them.
constexpr std::array<double, 7> sevenLocations = {0, 0.167, 0.333, 0.5, 0.667, 0.833, 1};

struct SevenStops {
    Choice choice;
    std::array<std::uint32_t, 7> light;
    std::array<std::uint32_t, 7> dark;
};

constexpr SevenStops sevenStopTables[] = {
    {Choice::kindOfBlue,
     {0xE1F1FF, 0xD9EDFF, 0xD1E9FF, 0xC9E5FF, 0xC0E1FF, 0xBBDDFB, 0xB7D9F7},
     {0x17354E, 0x123048, 0x0C2A42, 0x07253C, 0x021F36, 0x001A30, 0x001529}},
    {Choice::funkyFresh,
     {0xEEECFF, 0xE2EAFF, 0xD3E8FF, 0xBDE9FF, 0xB1E8F1, 0xAFE5DF, 0xB2E0CD},
     {0x332C50, 0x222B4C, 0x0E2944, 0x002737, 0x002328, 0x001E1C, 0x001A10}},
    {Choice::jazzClub,
     {0xFFE9E5, 0xFFE2E2, 0xFFDBE1, 0xFFD4E3, 0xFECCE8, 0xF3CAEA, 0xE7C8EB},
     {0x5E140F, 0x54101A, 0x4A0E21, 0x3F0D24, 0x340C26, 0x290A25, 0x1F0922}},
    {Choice::clementine,
     {0xF3CAB8, 0xFACEB9, 0xFFD2BE, 0xFFD8C7, 0xFFDED0, 0xFFE3D8, 0xFFE9E1},
     {0x260A00, 0x2D0E00, 0x351101, 0x3D1401, 0x461802, 0x4E1B02, 0x571F04}},
    {Choice::lagoon,
     {0xC0D7EE, 0xC2DCF5, 0xC4E1FD, 0xCAE5FF, 0xD2E9FF, 0xDAEDFF, 0xE2F0FF},
     {0x041525, 0x051A2C, 0x071F33, 0x0A253B, 0x0C2A43, 0x0F2F4B, 0x123553}},
    {Choice::jade,
     {0xC3DBD1, 0xC6E0D5, 0xC8E5D9, 0xCBEADD, 0xCEEEE0, 0xD1F3E4, 0xD4F8E8},
     {0x051811, 0x081D16, 0x0B231B, 0x0F281F, 0x132E24, 0x173429, 0x1B3A2E}},
    {Choice::moodIndigo,
     {0xC1D4FF, 0xC8D8FF, 0xCEDDFF, 0xD5E1FF, 0xDBE5FF, 0xE1EAFF, 0xE8EEFF},
     {0x050E38, 0x08133F, 0x0B1848, 0x101D50, 0x142258, 0x182761, 0x1D2C69}},
    {Choice::raspberryBeret,
     {0xE9C8E8, 0xF4CAE8, 0xFECCE7, 0xFFD4E3, 0xFFDBE2, 0xFFE2E4, 0xFFE8E7},
     {0x200921, 0x2A0B24, 0x330D25, 0x3D0F25, 0x471224, 0x501521, 0x591A1C}},
    {Choice::pog,
     {0xF8C4D0, 0xFFC9CC, 0xFFD0CA, 0xFFD7CB, 0xFFDECD, 0xFFE5CF, 0xFFEBD3},
     {0x280511, 0x2F0910, 0x360F0D, 0x3C150A, 0x411C06, 0x452402, 0x482C01}},
    {Choice::twilight,
     {0xDACAFF, 0xF0C8FE, 0xFFCAF0, 0xFFD4E2, 0xFFDCDD, 0xFFE3DC, 0xFFEADD},
     {0x1C003C, 0x2B0037, 0x39002F, 0x450124, 0x4E0817, 0x531404, 0x512500}},
    {Choice::peachFizz,
     {0xFFEBD6, 0xFFE4D5, 0xFFDDD4, 0xFFD6D5, 0xFFCEDA, 0xFFC5E4, 0xF4C1F0},
     {0x4A2B00, 0x4B1F00, 0x4B1104, 0x460410, 0x3E001A, 0x330022, 0x280028}},
    {Choice::dustyRose,
     {0xE6C8EE, 0xF3CAE9, 0xFECDE2, 0xFFD5DC, 0xFFDCDA, 0xFFE3DB, 0xFFEADD},
     {0x1F0924, 0x290C24, 0x321021, 0x3A141E, 0x421A1A, 0x472115, 0x4B2911}},
    {Choice::lavenderSea,
     {0xD9CBFF, 0xD6D3FF, 0xD5DAFF, 0xD6E1FF, 0xD8E7FF, 0xDBECFF, 0xE0F1FF},
     {0x1C003C, 0x1A0843, 0x171448, 0x131E4B, 0x0F274D, 0x0E2F4F, 0x10364F}},
    {Choice::sherbet,
     {0xE2F0FF, 0xECECFF, 0xFBE5FB, 0xFFE5EA, 0xFBDAEA, 0xEED2EC, 0xDECCED},
     {0x263443, 0x312F43, 0x3C2B3C, 0x42282E, 0x361E2B, 0x281528, 0x1A0D24}},
    {Choice::mintRose,
     {0xD8F8E3, 0xEFEBC6, 0xFFDBCA, 0xFDCFE3, 0xEAD0F3, 0xD2D4F9, 0xBED7F3},
     {0x1F392A, 0x312D0D, 0x3A1C0D, 0x331123, 0x25122C, 0x15132E, 0x021528}},
    {Choice::sage,
     {0xCBD8CF, 0xC6E4D1, 0xCCEACE, 0xDCE8CB, 0xE9E9CA, 0xEEECCE, 0xEDF2D3},
     {0x0D1610, 0x082214, 0x102813, 0x202811, 0x2B2A12, 0x312F16, 0x32351C}},
    {Choice::plumTeal,
     {0xDACAFF, 0xD0D5FF, 0xCADEFF, 0xC6E6FF, 0xC0EEFF, 0xBBF7FC, 0xC6FBF2},
     {0x1A0435, 0x13103E, 0x051B42, 0x00263D, 0x002D3A, 0x003539, 0x033C36}},
    {Choice::coral,
     {0xFFEADE, 0xFFE4D7, 0xFFDDD0, 0xFFD7CA, 0xFFD1C5, 0xFFCAC1, 0xFFC3BD},
     {0x532300, 0x4E1C00, 0x481500, 0x430D00, 0x3E0400, 0x380000, 0x2F0001}},
};

std::vector<Stop> stopsOf(const std::array<std::uint32_t, 7>& colours) {
    std::vector<Stop> stops;
    stops.reserve(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        stops.push_back({colours[i], sevenLocations[i]});
    }
    return stops;
}

// Assembled as the flat base (where there is one) under the other layers.
WallpaperStyle assembled(std::optional<std::uint32_t> base, std::vector<Layer> layers) {
    WallpaperStyle style;
    if (base) {
        style.layers.push_back(Layer::fill(*base));
    }
    for (Layer& layer : layers) {
        style.layers.push_back(std::move(layer));
    }
    return style;
}

QColor colour(std::uint32_t rgb, int alpha = 255) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alpha);
}

} // namespace

Layer Layer::fill(std::uint32_t rgb) {
    Layer layer;
    layer.kind = Kind::fill;
    layer.rgb = rgb;
    return layer;
}

Layer Layer::linear(std::vector<Stop> stops, double degrees) {
    Layer layer;
    layer.kind = Kind::linear;
    layer.stops = std::move(stops);
    layer.degrees = degrees;
    return layer;
}

Layer Layer::glow(std::uint32_t rgb, QPointF center, QSizeF radius, double fade) {
    Layer layer;
    layer.kind = Kind::glow;
    layer.rgb = rgb;
    layer.center = center;
    layer.radius = radius;
    layer.fade = fade;
    return layer;
}

std::string_view AppWallpaper::rawValue(Choice choice) { return names[std::size_t(choice)].raw; }

std::string_view AppWallpaper::title(Choice choice) { return names[std::size_t(choice)].title; }

std::optional<AppWallpaper::Choice> AppWallpaper::fromRawValue(std::string_view raw) {
    for (Choice choice : allCases) {
        if (rawValue(choice) == raw) {
            return choice;
        }
    }
    return std::nullopt;
}

std::optional<WallpaperStyle> AppWallpaper::style(Choice choice, Theme::Scheme scheme) {
    const bool dark = scheme == Theme::Scheme::dark;
    switch (choice) {
    case Choice::none:
        return std::nullopt;
    case Choice::graphite:
        return assembled(dark ? 0x11100F : 0xE9E6E2,
                         {Layer::glow(dark ? 0x252321 : 0xFBFAF9, {0.5, 0.0}, {1.2, 1.0}, 1.0)});
    case Choice::afterglow: {
        std::vector<Stop> stops = dark ? std::vector<Stop>{{0x0B0E22, 0}, {0x1C1430, 0.55}, {0x2E1616, 1}}
                                       : std::vector<Stop>{{0xDCE0F5, 0}, {0xEFDFEB, 0.55}, {0xFFE6CF, 1}};
        return assembled(std::nullopt,
                         {Layer::linear(std::move(stops), 180),
                          Layer::glow(dark ? 0x2F1535 : 0xF7CFDC, dark ? QPointF(0.06, 0.6) : QPointF(0.08, 0.62),
                                      {0.7, 0.55}, 0.7),
                          Layer::glow(dark ? 0x7A3610 : 0xFFBE82, dark ? QPointF(0.5, 1.18) : QPointF(0.5, 1.15),
                                      dark ? QSizeF(1.2, 0.55) : QSizeF(1.2, 0.6), 0.62)});
    }
    case Choice::horizon: {
        std::vector<Stop> stops =
            dark ? std::vector<Stop>{{0x0D0F18, 0}, {0x16131A, 0.48}, {0x2A1812, 0.8}, {0x43200F, 1}}
                 : std::vector<Stop>{{0xF1F3F8, 0}, {0xF5EFEC, 0.45}, {0xFFE2C6, 0.78}, {0xFFD2AA, 1}};
        return assembled(std::nullopt, {Layer::linear(std::move(stops), 180)});
    }
    default:
        break;
    }
    for (const SevenStops& table : sevenStopTables) {
        if (table.choice == choice) {
            return assembled(std::nullopt, {Layer::linear(stopsOf(dark ? table.dark : table.light), 180)});
        }
    }
    return std::nullopt;
}

bool AppWallpaper::isAllowed(const Theme& theme, bool desktopIncreasedContrast) {
    return !theme.increasedContrast && theme.selection != Theme::Selection::highContrast && !desktopIncreasedContrast;
}

void AppWallpaper::draw(QPainter& painter, const WallpaperStyle& style, const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0)) {
        return;
    }
    // Asked before the canvas clip below is set: a clip of the caller's (a
    // rounded swatch) leaves every layer to QPainter.
    const bool direct = WallpaperGlow::canPaint(painter, size);
    const QRectF canvas(0, 0, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(canvas, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    for (const Layer& layer : style.layers) {
        switch (layer.kind) {
        case Layer::Kind::fill:
            painter.fillRect(canvas, colour(layer.rgb));
            break;
        case Layer::Kind::linear: {
            // A CSS-like angle: 0 points up, 90 right, 180 down. The line
            // spans the canvas's extent along that direction, so the first
            // and last stops touch opposite edges for any aspect ratio.
            const double t = layer.degrees * std::numbers::pi / 180.0;
            const double s = std::sin(t);
            const double c = std::cos(t);
            const double half = (std::abs(w * s) + std::abs(h * c)) / 2.0;
            QLinearGradient gradient(QPointF(w / 2 - s * half, h / 2 + c * half),
                                     QPointF(w / 2 + s * half, h / 2 - c * half));
            for (const Stop& stop : layer.stops) {
                gradient.setColorAt(stop.location, colour(stop.rgb));
            }
            if (direct) {
                // In bands too short for the raster engine to share out
                // among its thread pool, so the painting thread never waits
                // for pool threads a busy machine has not yet run. Each
                // pixel's colour depends only on where it lies, so the
                // bands join without a seam.
                constexpr int bandRows = 64;
                for (double top = 0; top < h; top += bandRows) {
                    painter.save();
                    painter.setClipRect(QRectF(0, top, w, std::min<double>(bandRows, h - top)), Qt::IntersectClip);
                    painter.fillRect(canvas, gradient);
                    painter.restore();
                }
            } else {
                painter.fillRect(canvas, gradient);
            }
            break;
        }
        case Layer::Kind::glow: {
            if (direct) {
                WallpaperGlow::paint(painter, layer, size);
                break;
            }
            painter.save();
            painter.translate(w * layer.center.x(), h * layer.center.y());
            painter.scale(w * layer.radius.width(), h * layer.radius.height());
            QRadialGradient gradient(QPointF(0, 0), 1.0);
            gradient.setColorAt(0, colour(layer.rgb));
            gradient.setColorAt(layer.fade, colour(layer.rgb, 0));
            // Beyond `fade` the glow is fully transparent, so only the square
            // around that ellipse is filled, and its edges need no
            // antialiasing: they lie where nothing is drawn. An aliased,
            // axis-aligned rectangle takes the painter's fast rectangle path
            // instead of the antialiasing rasteriser.
            painter.setRenderHint(QPainter::Antialiasing, false);
            const double reach = std::min(layer.fade, 1.0);
            painter.fillRect(QRectF(-reach, -reach, 2 * reach, 2 * reach), gradient);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

} // namespace mirvak
