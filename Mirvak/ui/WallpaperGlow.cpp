#include "Mirvak/ui/WallpaperGlow.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MIRVAK_GLOW_SIMD 1
#endif

namespace mirvak {

#ifdef MIRVAK_GLOW_SIMD

namespace {

// The raster engine's gradient ramp: 1024 premultiplied colours from the
// first stop to the last.
constexpr int rampSize = 1024;
// The raster engine computes a span's gradient in runs of this many pixels,
// restarting its running sums at each.
constexpr int runLength = 2048;
// Pixels this many ramp entries short of the transparent end are still
// drawn: far more than the rounding of the running sums can move a pixel.
constexpr double rampMargin = 4;

using Ramp = std::array<std::uint32_t, rampSize>;

QColor colourOf(std::uint32_t rgb, int alpha) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alpha);
}

// The ramp as QPainter builds it for these stops, read back from a strip
// drawn with a linear gradient that lands entry i on pixel i.
Ramp rampOf(const WallpaperStyle::Layer& glow) {
    QImage strip(rampSize, 1, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QLinearGradient gradient(QPointF(0.25, 0), QPointF(rampSize - 1 + 0.25, 0));
    gradient.setColorAt(0, colourOf(glow.rgb, 255));
    gradient.setColorAt(glow.fade, colourOf(glow.rgb, 0));
    {
        QPainter painter(&strip);
        painter.fillRect(strip.rect(), gradient);
    }
    Ramp ramp;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(strip.constScanLine(0));
    std::copy(pixels, pixels + rampSize, ramp.begin());
    return ramp;
}

// x·a/255 per channel, rounded as the raster engine rounds.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00FF00FF00FF00FFull) * a;
    t = (t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8;
    t &= 0x00FF00FF00FF00FFull;
    return std::uint32_t(t) | std::uint32_t(t >> 24);
}

// Source-over of a premultiplied pixel. A transparent source leaves the
// destination as it was and an opaque one replaces it, as the raster
// engine's shortcuts do.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t src) { return src + byteMul(dst, (~src) >> 24); }

inline __m128i over4(__m128i dst, __m128i src) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(0x80);
    __m128i inverse = _mm_srli_epi32(_mm_xor_si128(src, _mm_set1_epi32(-1)), 24);
    inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
    __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(inverse, inverse));
    __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(inverse, inverse));
    low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(low, _mm_srli_epi16(low, 8)), bias), 8);
    high = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(high, _mm_srli_epi16(high, 8)), bias), 8);
    return _mm_add_epi8(_mm_packus_epi16(low, high), src);
}

// The running sums of one run, four pixels at a time, in single precision
// exactly as the raster engine keeps them: the squared distance of four
// neighbouring pixels and its step.
struct Run {
    __m128 distance;
    __m128 step;
    __m128 stepStep6;
    __m128 stepStep16;

    void advance() {
        distance = _mm_add_ps(_mm_add_ps(distance, step), stepStep6);
        step = _mm_add_ps(step, stepStep16);
    }

    // The ramp indices of the four pixels.
    __m128i indices() const {
        const __m128 zero = _mm_setzero_ps();
        const __m128 last = _mm_set1_ps(float(rampSize - 1));
        const __m128 index = _mm_add_ps(_mm_mul_ps(_mm_sqrt_ps(_mm_max_ps(zero, distance)), last), _mm_set1_ps(0.5f));
        return _mm_cvttps_epi32(_mm_min_ps(last, _mm_max_ps(zero, index)));
    }
};

inline __m128i lookUp(const Ramp& ramp, __m128i index) {
    return _mm_set_epi32(int(ramp[std::size_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 3)))]),
                         int(ramp[std::size_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 2)))]),
                         int(ramp[std::size_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 1)))]),
                         int(ramp[std::size_t(_mm_cvtsi128_si32(index))]));
}

// Eight pixels at a time from `x` while a whole eight fit before `end`:
// two groups of four side by side, each advanced by the same two steps as
// the four-wide loop takes. Returns where it stopped.
__attribute__((target("avx2"))) int blendEights(std::uint32_t* row, int x, int end, Run& run, const Ramp& ramp) {
    if (x + 8 > end) {
        return x;
    }
    Run next = run;
    next.advance();
    __m256 distance = _mm256_set_m128(next.distance, run.distance);
    __m256 step = _mm256_set_m128(next.step, run.step);
    const __m256 stepStep6 = _mm256_set_m128(run.stepStep6, run.stepStep6);
    const __m256 stepStep16 = _mm256_set_m128(run.stepStep16, run.stepStep16);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 last = _mm256_set1_ps(float(rampSize - 1));
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i zeroBytes = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(0x80);
    const __m256i ones = _mm256_set1_epi32(-1);
    for (; x + 8 <= end; x += 8) {
        const __m256 index = _mm256_add_ps(_mm256_mul_ps(_mm256_sqrt_ps(_mm256_max_ps(zero, distance)), last), half);
        const __m256i indices = _mm256_cvttps_epi32(_mm256_min_ps(last, _mm256_max_ps(zero, index)));
        const __m256i src = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ramp.data()), indices, 4);
        for (int twice = 0; twice < 2; ++twice) {
            distance = _mm256_add_ps(_mm256_add_ps(distance, step), stepStep6);
            step = _mm256_add_ps(step, stepStep16);
        }
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        __m256i inverse = _mm256_srli_epi32(_mm256_xor_si256(src, ones), 24);
        inverse = _mm256_or_si256(inverse, _mm256_slli_epi32(inverse, 16));
        __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(dst, zeroBytes), _mm256_unpacklo_epi32(inverse, inverse));
        __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(dst, zeroBytes), _mm256_unpackhi_epi32(inverse, inverse));
        low = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(low, _mm256_srli_epi16(low, 8)), bias), 8);
        high = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(high, _mm256_srli_epi16(high, 8)), bias), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_add_epi8(_mm256_packus_epi16(low, high), src));
    }
    run.distance = _mm256_castps256_ps128(distance);
    run.step = _mm256_castps256_ps128(step);
    return x;
}

// Asked on first use: a static initialiser may run before the compiler's
// own record of the processor is filled in.
bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The glow in device pixels: the inverse of its gradient's transform, the
// rectangle QPainter fills and the distance (in radii) beyond which the ramp
// is fully transparent.
struct Placement {
    double m11 = 1;
    double m22 = 1;
    double dx = 0;
    double dy = 0;
    QRect filled;
    double clearBeyond = 0;
    bool clearsAtEnd = false;
};

// Blends pixels [from, to) of one row of the span that starts at `spanStart`
// and ends at `spanEnd` (the rectangle's row within the canvas).
void blendRow(std::uint32_t* row, int y, int spanStart, int spanEnd, int from, int to, const Placement& place,
              const Ramp& ramp) {
    const double ry = place.m22 * (y + 0.5) + place.dy;
    if (place.clearsAtEnd) {
        // Only the chord of the ellipse can change a pixel.
        const double reachSquared = place.clearBeyond * place.clearBeyond - ry * ry;
        if (reachSquared <= 0) {
            return;
        }
        const double reach = std::sqrt(reachSquared);
        from = std::max(from, int(std::floor((-reach - place.dx) / place.m11 - 0.5)) - 1);
        to = std::min(to, int(std::ceil((reach - place.dx) / place.m11 - 0.5)) + 2);
    }
    const bool eightWide = hasAvx2();
    for (int start = spanStart; start < spanEnd; start += runLength) {
        const int end = std::min(spanEnd, start + runLength);
        const int first = std::max(from, start);
        const int stop = std::min(to, end);
        if (first >= stop) {
            continue;
        }
        // The running sums of the raster engine's radial fetch, for a
        // gradient centred on the origin with a radius of 1 and no focal
        // radius: the squared distance, its step and the step's step along
        // the row, in double precision, then four lanes in single precision.
        const double rx = place.m11 * (start + 0.5) + place.dx;
        const double distanceSquared = rx * rx + ry * ry;
        const double stepSquared = place.m11 * place.m11;
        const double cross = 2 * (rx * place.m11);
        double distance = (0.0 - 4 * 1.0 * (0.0 - distanceSquared)) * 0.25;
        double step = (0.0 + 0.0 + 4 * 1.0 * (cross + stepSquared)) * 0.25;
        const double stepStep = (0.0 + 4 * 1.0 * (2 * stepSquared)) * 0.25;
        alignas(16) float lanes[4];
        alignas(16) float laneSteps[4];
        for (int lane = 0; lane < 4; ++lane) {
            lanes[lane] = float(distance);
            laneSteps[lane] = float(4 * step);
            distance += step;
            step += stepStep;
        }
        Run run{_mm_load_ps(lanes), _mm_load_ps(laneSteps), _mm_set1_ps(float(6 * stepStep)),
                _mm_set1_ps(float(16 * stepStep))};

        int x = start;
        while (x + 4 <= first) {
            run.advance();
            x += 4;
        }
        while (x < stop) {
            if (x >= first && x + 4 <= stop) {
                if (eightWide) {
                    x = blendEights(row, x, stop, run, ramp);
                }
                for (; x + 4 <= stop; x += 4) {
                    const __m128i src = lookUp(ramp, run.indices());
                    run.advance();
                    auto* pixels = reinterpret_cast<__m128i*>(row + x);
                    _mm_storeu_si128(pixels, over4(_mm_loadu_si128(pixels), src));
                }
                continue;
            }
            // A group that only partly lies within [first, stop).
            alignas(16) std::uint32_t src[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(src), lookUp(ramp, run.indices()));
            run.advance();
            for (int lane = 0; lane < 4; ++lane) {
                if (x + lane >= first && x + lane < stop) {
                    row[x + lane] = over(row[x + lane], src[lane]);
                }
            }
            x += 4;
        }
    }
}

} // namespace

bool WallpaperGlow::canPaint(const QPainter& painter, const QSizeF& size) {
    const auto wholePixels = [](const QTransform& transform) {
        return transform.type() <= QTransform::TxTranslate && transform.dx() == std::round(transform.dx()) &&
               transform.dy() == std::round(transform.dy());
    };
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return false;
    }
    const auto* image = static_cast<const QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    // QPainter blends into non-premultiplied ARGB32 with a more precise
    // pipeline of its own, which this does not copy.
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    return painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           !painter.hasClipping() && !painter.viewTransformEnabled() && wholePixels(painter.worldTransform()) &&
           wholePixels(painter.deviceTransform()) && size.width() == std::round(size.width()) &&
           size.height() == std::round(size.height());
}

void WallpaperGlow::paint(QPainter& painter, const WallpaperStyle::Layer& glow, const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    auto* image = static_cast<QImage*>(painter.paintEngine()->paintDevice());

    // The transform QPainter composes for the fill, in the same steps, so
    // the inverse and the rounded rectangle come out the same to the last
    // bit: the world transform, the glow's own translation and scale, then
    // the offset of a redirected paint device (a widget's place in its
    // window's surface), which the device transform adds to the world.
    const QTransform& world = painter.worldTransform();
    const QTransform& device = painter.deviceTransform();
    QTransform transform = world;
    transform.translate(w * glow.center.x(), h * glow.center.y());
    transform.scale(w * glow.radius.width(), h * glow.radius.height());
    transform *= QTransform::fromTranslate(device.dx() - world.dx(), device.dy() - world.dy());
    const double reach = std::min(glow.fade, 1.0);
    const QRectF square = transform.mapRect(QRectF(-reach, -reach, 2 * reach, 2 * reach));
    const QRect canvas = QRect(int(device.dx()), int(device.dy()), int(w), int(h)).intersected(image->rect());

    Placement place;
    place.filled = QRect(QPoint(qRound(square.left()), qRound(square.top())),
                         QPoint(qRound(square.right()) - 1, qRound(square.bottom()) - 1))
                       .intersected(canvas);
    if (place.filled.isEmpty()) {
        return;
    }
    // The raster engine nudges the gradient by 1/65536 of a pixel before
    // inverting, so that its fixed-point paths round the same way.
    QTransform nudge;
    nudge.translate(1.0 / 65536, 1.0 / 65536);
    const QTransform inverse = (nudge * transform).inverted();
    place.m11 = inverse.m11();
    place.m22 = inverse.m22();
    place.dx = inverse.dx();
    place.dy = inverse.dy();

    const Ramp ramp = rampOf(glow);
    int clearFrom = rampSize;
    while (clearFrom > 0 && ramp[std::size_t(clearFrom - 1)] == 0) {
        --clearFrom;
    }
    place.clearsAtEnd = clearFrom < rampSize;
    place.clearBeyond = (clearFrom - 0.5 + rampMargin) / (rampSize - 1);

    const QRegion system = painter.paintEngine()->systemClip();
    const QRegion drawn = system.isEmpty() ? QRegion(place.filled) : system.intersected(place.filled);
    for (const QRect& part : drawn) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            blendRow(reinterpret_cast<std::uint32_t*>(image->scanLine(y)), y, place.filled.left(),
                     place.filled.right() + 1, part.left(), part.right() + 1, place, ramp);
        }
    }
}

#else

bool WallpaperGlow::canPaint(const QPainter&, const QSizeF&) { return false; }

void WallpaperGlow::paint(QPainter&, const WallpaperStyle::Layer&, const QSizeF&) {}

#endif

} // namespace mirvak
