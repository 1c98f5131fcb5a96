// The painting kit for winter scenes: sky, terrain, trees, buildings, ice and light.
#include "scenery.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace picgen {

namespace {

// Paints winter scenes piece by piece onto one opaque picture; what is drawn later covers what is
// there, so callers work from back to front. Light is gathered meanwhile in two extra layers, one
// for sources and their glow and one for light falling on the ground. Neither shows until
// flushLights adds both to the picture and empties them, which finished does once more at the end.
// Terrain is passed around as a list with one top y per column, and a smaller y is higher up.
// Random details come from one generator, mostly through forks, so adding or moving a call changes
// those of later calls.
constexpr double kPi = std::numbers::pi;

int channel(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

// Positions outside the picture read the nearest edge pixel. Alpha is dropped, which is harmless
// on the opaque picture.
Rgb pixel(const QImage &img, int x, int y) {
    x = std::clamp(x, 0, img.width() - 1);
    y = std::clamp(y, 0, img.height() - 1);
    const QRgb p = reinterpret_cast<const QRgb *>(img.constScanLine(y))[x];
    return {static_cast<double>(qRed(p)), static_cast<double>(qGreen(p)),
            static_cast<double>(qBlue(p))};
}

// Does no range check: x and y must lie inside the picture, so callers clip their loops first. The
// pixel becomes opaque.
void setPixel(QImage &img, int x, int y, Rgb c) {
    reinterpret_cast<QRgb *>(img.scanLine(y))[x] = qRgb(channel(c.r), channel(c.g), channel(c.b));
}

// A quadratic curve with c as the control point, passed between the two ends. At t = 0.5 the
// weights are a quarter, a half and a quarter.
QPointF quadPoint(QPointF a, QPointF c, QPointF b, double t) {
    const double u = 1 - t;
    return a * (u * u) + c * (2 * u * t) + b * (t * t);
}

} // namespace

// The one seed settles both the random numbers and the noise, so the same seed and the same calls
// give the same picture.
Scene::Scene(int width, int height, std::uint64_t seed)
    : img_(newCanvas(width, height)), light_(newLayer(QSize(width, height))),
      spill_(newLayer(QSize(width, height))), rng_(seed), noise_(seed * 31 + 7) {}

void Scene::sky(const std::vector<Stop> &stops, const std::vector<SkyGlow> &glows) {
    paintSky(img_, stops, glows, rng_);
}

// Adds light to what is there and does not replace it. Points outside are ignored, so callers need
// not clip.
void Scene::plot(int x, int y, Rgb c, double alpha) {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return;
    setPixel(img_, x, y, add(pixel(img_, x, y), scale(c, alpha)));
}

// The salt is cut to whole thousandths, so 1.2 becomes 1200.
void Scene::stars(int count, double horizon, double brightness, double seedSalt) {
    Rng r = rng_.fork(static_cast<std::uint64_t>(seedSalt * 1000));
    QPainter lp(&light_);
    lp.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const double x = r.range(0, width());
        const double y = r.range(0, horizon);
        // Fewer and fainter stars near the horizon, where the air is thick.
        const double fade = 1.0 - smoothstep(horizon * 0.45, horizon, y);
        // In the upper 45 percent of the range fade is 1 and every star stays; at the horizon one
        // in four does.
        if (r.uniform() > 0.25 + 0.75 * fade)
            continue;
        // The high power makes most stars faint: a middling draw of 0.5 comes out at 0.11.
        const double m = std::pow(r.uniform(), 3.2) * brightness * (0.35 + 0.65 * fade);
        const double tint = r.uniform();
        const Rgb c = tint < 0.3 ? Rgb{190, 210, 255}
                                 : (tint > 0.85 ? Rgb{255, 225, 190} : Rgb{235, 238, 255});
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        // The fractions are the weights of the right and lower neighbours. With fx = 0.25 and fy =
        // 0.5 the four shares are 0.375, 0.125, 0.375 and 0.125, so the star's total light does
        // not depend on where it falls.
        const double fx = x - ix, fy = y - iy;
        // Split sub-pixel positions over four pixels so faint stars stay soft, not hard dots.
        plot(ix, iy, c, m * (1 - fx) * (1 - fy));
        plot(ix + 1, iy, c, m * fx * (1 - fy));
        plot(ix, iy + 1, c, m * (1 - fx) * fy);
        plot(ix + 1, iy + 1, c, m * fx * fy);
        // Bright stars also go into the light layer, where the bloom gives them a halo.
        if (m > 0.55) {
            lp.setPen(Qt::NoPen);
            lp.setBrush(qcolor(c, std::min(1.0, m * 0.5)));
            lp.drawEllipse(QPointF(x + 0.5, y + 0.5), 0.9, 0.9);
        }
    }
}

void Scene::milkyWay(QPointF from, QPointF to, double width, double strength) {
    const QPointF d = to - from;
    // from and to must differ, as the length is a divisor. u then runs along the band and n across
    // it, both of length 1.
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QImage band = newLayer(img_.size());
    for (int y = 0; y < height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(band.scanLine(y));
        for (int x = 0; x < this->width(); ++x) {
            // Turns the pixel into band coordinates, so the noise below follows the band at
            // whatever angle it lies.
            const QPointF p = QPointF(x, y) - from;
            const double along = p.x() * u.x() + p.y() * u.y();
            const double across = p.x() * n.x() + p.y() * n.y();
            const double wobble = noise_.fbm(along * 0.004, 3) * width * 0.5;
            // A bell curve around the wobbling centre line: one width away 20 percent is left. The
            // cut at 0.01 comes at about 1.7 widths and spares the noise sums for most of the sky.
            const double k = std::exp(-std::pow((across - wobble) / width, 2) * 1.6);
            if (k < 0.01)
                continue;
            const double cloud = 0.55 + 0.45 * noise_.fbm(along * 0.012, across * 0.02, 5);
            const double lane = smoothstep(
                0.0, 0.5,
                std::abs(across - wobble * 0.6 + noise_.fbm(along * 0.01 + 40, 3) * width * 0.3) /
                    width);
            const double v = strength * k * cloud * (0.35 + 0.65 * lane);
            const Rgb c = mix(Rgb{170, 180, 230}, Rgb{235, 215, 200}, clamp01(cloud - 0.3));
            const double a = clamp01(v);
            // The layer is premultiplied, so the colour has to be multiplied by alpha here.
            line[x] = qRgba(channel(c.r * a), channel(c.g * a), channel(c.b * a), channel(a * 255));
        }
    }
    blur(band, 2);
    composite(img_, band, QPainter::CompositionMode_Plus);
    // Dense faint star dust inside the band.
    Rng r = rng_.fork(77);
    for (int i = 0; i < 2600; ++i) {
        // bell() crowds the specks around the centre line, with s reaching at most 1.65 widths to
        // either side. Specks that miss the picture are dropped by plot.
        const double t = r.uniform(), s = r.bell() * width * 0.55;
        const QPointF p = from + d * t + n * s;
        plot(static_cast<int>(p.x()), static_cast<int>(p.y()), Rgb{220, 225, 255},
             std::pow(r.uniform(), 2.5) * 0.5);
    }
}

void Scene::moon(double cx, double cy, double r, double glow) {
    // A fixed seed, so every moon shows the same dark patches, whatever the scene's seed.
    const Noise maria(991);
    for (int y = static_cast<int>(cy - r - 2); y <= static_cast<int>(cy + r + 2); ++y) {
        for (int x = static_cast<int>(cx - r - 2); x <= static_cast<int>(cx + r + 2); ++x) {
            if (x < 0 || y < 0 || x >= width() || y >= height())
                continue;
            // Four samples per pixel give a clean rim.
            double cover = 0;
            for (int s = 0; s < 4; ++s) {
                // The low bit of s picks the column and the high bit the row of a 2 x 2 grid, at
                // 0.25 and 0.75 of the pixel. Cover thus moves in steps of a quarter.
                const double sx = x + 0.25 + 0.5 * (s & 1) - cx,
                             sy = y + 0.25 + 0.5 * (s >> 1) - cy;
                cover += (sx * sx + sy * sy <= r * r) ? 0.25 : 0.0;
            }
            if (cover <= 0)
                continue;
            // Measured in moon radii, so the patches scale with the disc.
            const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
            // The disc darkens towards its rim, where 82 percent of the brightness is left.
            const double limb = 1.0 - 0.18 * (dx * dx + dy * dy);
            const double m = maria.fbm(dx * 2.2 + 3, dy * 2.2 + 5, 4);
            const double dark = smoothstep(0.0, 0.4, m) * 0.3;
            const Rgb c = scale(Rgb{232, 230, 218}, limb * (1 - dark));
            setPixel(img_, x, y, mix(pixel(img_, x, y), c, cover));
        }
    }
    // The disc and its halo also go to the light layer and show at the next flush. The gradient
    // reaches four radii, so its stop at 0.25 lies on the moon's rim.
    QPainter lp(&light_);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.setPen(Qt::NoPen);
    lp.setBrush(qcolor(Rgb{255, 250, 235}, 0.1 * glow));
    lp.drawEllipse(QPointF(cx, cy), r, r);
    QRadialGradient g(QPointF(cx, cy), r * 4);
    g.setColorAt(0.0, qcolor(Rgb{210, 220, 240}, 0.5 * glow));
    g.setColorAt(0.25, qcolor(Rgb{170, 185, 220}, 0.18 * glow));
    g.setColorAt(1.0, qcolor(Rgb{120, 140, 190}, 0.0));
    lp.setBrush(g);
    lp.drawEllipse(QPointF(cx, cy), r * 4, r * 4);
}

void Scene::aurora(const std::vector<AuroraBand> &bands) {
    QImage layer = newLayer(img_.size());
    // Sums the bands as doubles, three per pixel, so overlapping curtains add up in full and are
    // clamped once at the end.
    std::vector<double> acc(static_cast<std::size_t>(width() * height() * 3), 0.0);
    for (const AuroraBand &b : bands) {
        for (int x = 0; x < width(); ++x) {
            // The lower hem of the curtain in this column: slow noise plus a weaker, regular wave.
            const double base = b.baseY + b.amplitude * noise_.fbm(x * b.freq + b.phase, 3) +
                                b.amplitude * 0.35 * std::sin(x * b.freq * 6.0 + b.phase * 3.0);
            // Fine rays: the curtain brightness varies quickly across x.
            const double rays = 0.55 + 0.45 * noise_.at(x * 0.09 + b.phase * 11) +
                                0.25 * noise_.at(x * 0.31 + b.phase * 5);
            // Slow noise opens wide gaps, so the curtain does not run evenly across the picture.
            const double body =
                smoothstep(-0.7, 0.2, noise_.fbm(x * b.freq * 1.7 + b.phase * 2, 3));
            const double gain = b.strength * clamp01(rays) * body;
            for (int y = 0; y < height(); ++y) {
                const double d = base - y; // height above the lower hem
                // Both branches give 1 at the hem, 0.85 + 0.15 on one side and exp(0) on the
                // other, so there is no seam. The rays do not fall below -0.15, which keeps the
                // divisor in the second branch positive.
                double v;
                // Below the hem a faint diffuse glow; above it the rays fade upwards.
                if (d < 0)
                    v = std::exp(-(d * d) / 45.0) * 0.85 + 0.15 * std::exp(d / 70.0);
                else
                    v = std::exp(-d / (b.height * (0.7 + 0.6 * rays)));
                // Dims the curtain towards the top edge: a quarter of the light is left at row 0
                // and all of it from row 160 down.
                v *= gain * (0.25 + 0.75 * smoothstep(0, 160, y));
                if (v < 0.003)
                    continue;
                const Rgb c = mix(b.low, b.high, smoothstep(b.height * 0.2, b.height * 1.6, d));
                const std::size_t i = static_cast<std::size_t>((y * width() + x) * 3);
                acc[i] += c.r * v;
                acc[i + 1] += c.g * v;
                acc[i + 2] += c.b * v;
            }
        }
    }
    for (int y = 0; y < height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < width(); ++x) {
            const std::size_t i = static_cast<std::size_t>((y * width() + x) * 3);
            const int r = channel(acc[i]), g = channel(acc[i + 1]), bl = channel(acc[i + 2]);
            // The strongest channel serves as alpha. That keeps the pixel valid as premultiplied
            // and leaves unlit pixels fully transparent.
            line[x] = qRgba(r, g, bl, std::max({r, g, bl}));
        }
    }
    blur(layer, 1);
    composite(img_, layer, QPainter::CompositionMode_Plus);
    // Adds a second, widely blurred copy at 60 percent over the sharp one, so the curtain seems to
    // light the air around it.
    QImage glow = layer.copy();
    blur(glow, 14);
    composite(img_, glow, QPainter::CompositionMode_Plus, 0.6);
}

void Scene::clouds(double top, double bottom, Rgb color, double density, double alpha) {
    for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y) {
        if (y < 0 || y >= height())
            continue;
        // Fades the layer in over the top 30 percent of its height and out over the lowest 30, so
        // it has no straight borders.
        const double edge = smoothstep(top, top + (bottom - top) * 0.3, y) *
                            (1 - smoothstep(bottom - (bottom - top) * 0.3, bottom, y));
        for (int x = 0; x < width(); ++x) {
            // The noise runs 4.5 times faster down than across, which stretches the clouds
            // sideways.
            const double n = noise_.fbm(x * 0.004, y * 0.018 + 50, 5);
            // A higher density lowers the noise level at which cloud begins: at 0 it builds up
            // from 0 to 0.4, at 0.2 from -0.2 to 0.3.
            const double a = alpha * edge * smoothstep(0.0 - density, 0.4 - density * 0.5, n);
            if (a <= 0)
                continue;
            setPixel(img_, x, y, mix(pixel(img_, x, y), color, a));
        }
    }
}

// Uses noise seeded by the salt alone and leaves the scene's generator untouched. The same
// arguments give the same ridge, however often and in whatever order it is called.
std::vector<double> Scene::ridge(double baseY, double amplitude, double freq, int octaves,
                                 double peaky, std::uint64_t salt) const {
    const Noise n(salt * 7919 + 13);
    std::vector<double> out(static_cast<std::size_t>(width()));
    for (int x = 0; x < width(); ++x) {
        const double smooth = n.fbm(x * freq, octaves);
        // Folding the noise at zero turns its crossings into sharp crests. peaky blends from
        // rolling hills at 0 to these crests at 1.
        const double crest = 1.0 - std::abs(n.fbm(x * freq * 0.7 + 100, octaves));
        const double v = smooth * (1 - peaky) + (crest * 2 - 1) * peaky;
        // Subtracted because up is towards smaller y.
        out[static_cast<std::size_t>(x)] = baseY - amplitude * v;
    }
    return out;
}

// First finds the summits and the valleys between them, then shades each pixel by the summit it
// belongs to, the side of the spur it is on and its depth below the crest. top needs one entry for
// every column.
void Scene::mountains(const std::vector<double> &top, double bottom, Rgb snowLit, Rgb snowShade,
                      Rgb rock, Rgb haze, double hazeAmount, double rockAmount) {
    const int w = width();
    // Mirrors the test for the lit side, so one formula serves light from the left and from the
    // right.
    const double side = lightLeft_ ? 1.0 : -1.0;
    // Seeded from the ridge's own height at the left edge, so ranges at different heights get
    // different rock, and no random number is taken.
    const Noise n(4242 + static_cast<std::uint64_t>(top[0] * 10));
    auto topAt = [&](int x) { return top[static_cast<std::size_t>(std::clamp(x, 0, w - 1))]; };
    // Every column belongs to the peak whose slopes it lies on; faces split along a spur
    // running down from each summit, one side in light and one in shadow.
    std::vector<int> peaks;
    for (int x = 0; x < w; ++x) {
        bool peak = true;
        // A summit has nothing higher within 30 columns. On a level top its leftmost column
        // counts, since an equal height on the left disqualifies. Column 0 cannot be chosen here,
        // as the clamped reads to its left return its own height.
        for (int k = -30; k <= 30 && peak; ++k)
            if (k != 0 && (topAt(x + k) < topAt(x) || (k < 0 && topAt(x + k) == topAt(x))))
                peak = false;
        if (peak)
            peaks.push_back(x);
    }
    // peaks must not be empty, as it is indexed below. A completely flat ridge has no summit by
    // the rule above and falls back to column 0.
    if (peaks.empty())
        peaks.push_back(static_cast<int>(std::min_element(top.begin(), top.end()) - top.begin()));
    // Valleys between neighbouring peaks; the crease below each wanders down the slope.
    std::vector<int> valleys;
    // Leaves exactly one valley fewer than there are summits, with valley i between summits i and
    // i + 1. The sum on the left side of the test avoids an unsigned wrap.
    for (std::size_t i = 0; i + 1 < peaks.size(); ++i) {
        int valley = peaks[i];
        for (int v = peaks[i]; v <= peaks[i + 1]; ++v)
            if (topAt(v) > topAt(valley))
                valley = v;
        valleys.push_back(valley);
    }
    for (int x = 0; x < w; ++x) {
        const double t = top[static_cast<std::size_t>(x)];
        for (int y = std::max(0, static_cast<int>(std::floor(t)));
             y < std::min(height(), static_cast<int>(bottom)); ++y) {
            // Walks the creases from left to right and stops at the first one right of x. k is
            // then the index of the summit that owns the pixel, at most valleys.size(), which is
            // still a valid index into peaks. The distance to the nearest crease on the way is
            // kept for softening. With a single summit it stays at 1e9, which leaves the contrast
            // full.
            std::size_t k = 0;
            double toCrease = 1e9, creaseSoft = 1;
            while (k < valleys.size()) {
                const double vy = topAt(valleys[k]);
                const double drop = std::max(0.0, y - vy);
                // At the valley's own height the crease lies exactly on it. The further down, the
                // further noise may carry it sideways.
                const double crease = valleys[k] +
                                      n.fbm(drop * 0.015 + valleys[k] * 0.1, 3) * drop * 0.9 +
                                      n.at(valleys[k] * 0.71) * drop * 1.1;
                const double dc = std::abs(x - crease);
                if (dc < toCrease) {
                    toCrease = dc;
                    creaseSoft = 1.5 + drop * 0.25;
                }
                if (x < crease)
                    break;
                ++k;
            }
            const int px = peaks[k];
            const double py = topAt(px);
            const double tilt = n.at(px * 0.37 + 0.5) * 0.3;
            // The share of the pixel that lies below the ridge line. With t = 100.3 row 100 gets
            // 0.7 and row 101 gets 1, which smooths the outline without a painter.
            const double cover = clamp01(y + 1 - t);
            const double below = std::max(0.0, y - py);
            // The spur starts at the summit and leans by a fixed tilt of up to 0.3 pixels per row,
            // with some wobble that grows on the way down.
            const double spur = px + tilt * below + n.fbm(below * 0.008 + px, 2) * below * 0.35;
            const double across = x - spur;
            // The change from light to shadow widens with depth: 1.2 pixels at the summit, 7.2 a
            // hundred rows below.
            const double edge = 1.2 + below * 0.06;
            // Faces meet sharply near the summits and blur into each other lower down.
            const double litFace = 0.5 + (smoothstep(edge, -edge, across * side) - 0.5) *
                                             smoothstep(0, creaseSoft, toCrease);
            // Streaks run down and outwards from the spur, like gullies and ribs of rock.
            const double u = across - (across >= 0 ? 1.0 : -1.0) * below * 0.75;
            // Fast across and slow downwards, so the noise forms long streaks and not blotches.
            const double g = 0.5 + 0.5 * n.fbm(u * 0.1 + 11, below * 0.02 + 3, 5);
            const double g2 = 0.5 + 0.5 * n.fbm(u * 0.11 + 57, below * 0.02 + 19, 3);
            const Rgb lit = mix(scale(snowLit, 0.84), snowLit, smoothstep(0.3, 0.7, g));
            const Rgb shade =
                mix(snowShade, mix(snowShade, snowLit, 0.35), smoothstep(0.55, 0.9, g));
            Rgb c = mix(shade, lit, litFace);
            // Rock stays hidden in the first 4 rows under the crest and comes in fully by row 20,
            // so the ridge line keeps its snow. Lit faces show up to 40 percent less of it.
            const double rocky = rockAmount * smoothstep(0.58, 0.78, g2) * (1.0 - 0.4 * litFace) *
                                 smoothstep(4, 20, y - t);
            c = mix(c, scale(rock, 0.8 + 0.5 * litFace), rocky);
            // The crest catches a little extra light.
            c = add(c, scale(Rgb{30, 28, 30}, std::exp(-(y - t) * 0.6) * litFace));
            // Haze thickens downwards, from 30 percent of its amount at summit height to all of it
            // at the bottom.
            const double mist = hazeAmount * (0.3 + 0.7 * smoothstep(py, bottom, y));
            c = mix(c, haze, clamp01(mist));
            setPixel(img_, x, y, mix(pixel(img_, x, y), c, cover));
        }
    }
}

void Scene::silhouette(const std::vector<double> &top, double bottom, Rgb color, Rgb bottomColor) {
    for (int x = 0; x < width(); ++x) {
        const double t = top[static_cast<std::size_t>(x)];
        for (int y = std::max(0, static_cast<int>(std::floor(t)));
             y < std::min(height(), static_cast<int>(bottom)); ++y) {
            const double cover = clamp01(y + 1 - t);
            // The gradient starts at each column's own top, so the colour follows the outline and
            // not the picture's rows.
            const Rgb c = mix(color, bottomColor, smoothstep(t, bottom, y));
            setPixel(img_, x, y, mix(pixel(img_, x, y), c, cover));
        }
    }
}

void Scene::snowField(const std::vector<double> &top, double bottom, Rgb far, Rgb nearLit,
                      Rgb nearShade, double driftStrength, double sparkle) {
    // Drift noise depends on the height at the left edge, so fields at different heights do not
    // repeat each other's drifts.
    const Noise drift(777 + static_cast<std::uint64_t>(top[0]));
    Rng r = rng_.fork(static_cast<std::uint64_t>(top[0] * 3 + bottom));
    const double side = lightLeft_ ? 1.0 : -1.0;
    for (int x = 0; x < width(); ++x) {
        const double t = top[static_cast<std::size_t>(x)];
        // Height difference over four columns. At the borders the reads are clamped, so it shrinks
        // to two there.
        const double slope = top[static_cast<std::size_t>(std::min(x + 2, width() - 1))] -
                             top[static_cast<std::size_t>(std::max(x - 2, 0))];
        for (int y = std::max(0, static_cast<int>(std::floor(t)));
             y < std::min(height(), static_cast<int>(bottom)); ++y) {
            const double cover = clamp01(y + 1 - t);
            const double depth = y - t;
            // Runs from 0 at the field's crest towards 1 at its bottom. The added 1 keeps the
            // range above zero where crest and bottom nearly meet.
            const double dist = smoothstep(0, bottom - t + 1, depth);
            // Drifts look flattened by perspective, so the noise is stretched sideways.
            const double n = drift.fbm(x * 0.004, y * 0.02, 3);
            const double crestLight =
                clamp01(0.5 + side * slope * 0.12 * (1 - smoothstep(0, 25, depth)));
            // Fine wind ripples show only close to the viewer.
            const double ripple = drift.at(x * 0.02 + y * 0.004, y * 0.22) * 0.12 * dist;
            // 0.5 is neutral. Drifts, ripples and the slope near the crest push it towards the lit
            // or the shaded colour.
            double lit = clamp01(0.5 + n * driftStrength * 1.7 + ripple + (crestLight - 0.5));
            Rgb c = mix(nearShade, nearLit, lit);
            // Near the crest the far colour wins; from 55 percent of the way down the drifts show
            // in full.
            c = mix(far, c, smoothstep(0.0, 0.55, dist));
            // A thin bright rim where the snow meets what lies behind it.
            c = add(c, scale(Rgb{20, 24, 30}, std::exp(-depth * 0.5) * 0.35));
            setPixel(img_, x, y, mix(pixel(img_, x, y), c, cover));
            // With sparkle at 0 the test ends before a number is drawn. At 1 the chance is 0.4
            // percent per pixel at the bottom edge and falls to nothing at the crest.
            if (sparkle > 0 && r.uniform() < sparkle * dist * 0.004)
                plot(x, y, Rgb{200, 215, 240}, r.range(0.15, 0.45));
        }
    }
}

void Scene::fog(double centerY, double halfHeight, Rgb color, double alpha, double patchiness) {
    const Noise n(5151 + static_cast<std::uint64_t>(centerY));
    // The rows end 2.5 half heights from the centre, where the bell curve is down to 0.002, so the
    // cut does not show. halfHeight must be above zero.
    for (int y = std::max(0, static_cast<int>(centerY - halfHeight * 2.5));
         y < std::min(height(), static_cast<int>(centerY + halfHeight * 2.5)); ++y) {
        const double dy = (y - centerY) / halfHeight;
        const double profile = std::exp(-dy * dy);
        for (int x = 0; x < width(); ++x) {
            // A patchiness of 0 gives even fog; at 1 the noise can open holes right through it.
            const double patch = 1.0 - patchiness * (0.5 + 0.5 * n.fbm(x * 0.008, y * 0.05, 4));
            const double a = clamp01(alpha * profile * patch);
            setPixel(img_, x, y, mix(pixel(img_, x, y), color, a));
        }
    }
}

// Reflects what is already painted above the waterline, so the background has to be finished
// before this is called. Trees or houses added later have no reflection.
void Scene::ice(double waterline, double bottom, Rgb iceColor, Rgb snowColor, double reflect,
                double snowCover, const QPainterPath *mask) {
    const Noise n(8080);
    // The mirrored rows are read from a copy, so ice already painted does not get into the
    // reflection.
    const QImage src = img_.copy();
    // One byte of cover per pixel. Without a mask every pixel counts fully; with one, the smoothed
    // rim of the path gives a soft shoreline.
    QImage coverage(img_.size(), QImage::Format_Alpha8);
    coverage.fill(mask ? 0 : 255);
    if (mask) {
        QPainter mp(&coverage);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.fillPath(*mask, Qt::black);
    }
    for (int y = static_cast<int>(waterline); y < std::min(height(), static_cast<int>(bottom));
         ++y) {
        const double d = y - waterline;
        const double t = smoothstep(0, bottom - waterline, d);
        const uchar *cov = coverage.constScanLine(y);
        for (int x = 0; x < width(); ++x) {
            if (cov[x] == 0)
                continue;
            // Frozen water reflects smeared: average a few mirrored rows.
            const int my = static_cast<int>(waterline - d * 0.9);
            // Rows are mirrored and squeezed by a tenth: with the waterline at 300, row 350
            // averages rows 255, 253, 251 and 249. A small sideways shift ripples the image, and
            // reads above the picture repeat its first row.
            Rgb refl{0, 0, 0};
            for (int k = 0; k < 4; ++k)
                refl =
                    add(refl, pixel(src, x + static_cast<int>(n.at(y * 0.7, k) * 2), my - k * 2));
            refl = scale(refl, 0.25);
            const double streak = 0.5 + 0.5 * n.fbm(x * 0.003, y * 0.12, 4);
            // The reflection fades with the distance from the far shore and keeps 15 percent of
            // its strength at the near edge.
            Rgb c = mix(iceColor, refl, reflect * (0.55 + 0.45 * streak) * (1 - 0.85 * t));
            const double frost = n.fbm(x * 0.01, y * 0.04 + 9, 5);
            c = mix(c, scale(iceColor, 1.25), clamp01(frost * 0.6 + 0.1));
            // More snow cover lowers the level at which patches appear and also makes them denser.
            // At 0 the factor two lines below removes them altogether.
            const double patch =
                smoothstep(0.15, 0.32, n.fbm(x * 0.006, y * 0.03 + 70, 5) + snowCover * 0.5 - 0.25);
            c = mix(c, mix(snowColor, iceColor, 0.15 - 0.15 * t), patch * snowCover);
            setPixel(img_, x, y, mix(pixel(img_, x, y), c, cov[x] / 255.0));
        }
    }
    // Cracks: thin lighter lines wandering across the ice.
    QPainter p(&img_);
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps the cracks from running onto the shore.
    if (mask)
        p.setClipPath(*mask);
    Rng r = rng_.fork(31337);
    for (int i = 0; i < 14; ++i) {
        double x = r.range(0, width()), y = r.range(waterline + 6, bottom);
        // Cracks set off roughly level, to the right or turned by half a circle to the left.
        double a = r.range(-0.4, 0.4) + (r.chance(0.5) ? 0 : kPi);
        QPainterPath path(QPointF(x, y));
        const int steps = 6 + r.below(10);
        for (int s = 0; s < steps; ++s) {
            // Steps shrink to 40 percent at the waterline, and their vertical part is a third of
            // the sideways one, so cracks look flat and far away.
            const double persp = 0.4 + 0.6 * (y - waterline) / (bottom - waterline);
            x += std::cos(a) * 9 * persp;
            y += std::sin(a) * 3 * persp;
            a += r.range(-0.3, 0.3);
            path.lineTo(x, y);
        }
        p.setPen(QPen(qcolor(mix(iceColor, Rgb{235, 245, 255}, 0.4), 0.16), 0.7));
        p.drawPath(path);
    }
}

// Returns the closed outline and adds the snow on the boughs to two lists, one for each side of
// the tree. r is the caller's generator and moves on, so pine continues the same sequence
// afterwards.
QPainterPath Scene::pinePath(double x, double baseY, double h, double w, Rng &r,
                             std::vector<QPolygonF> &snowLit, std::vector<QPolygonF> &snowShade,
                             double snow) const {
    const double trunkH = h * 0.035;
    const double apexY = baseY - h;
    const double crownH = h - trunkH;
    // One tier per 10 pixels, held between 4 and 15: a height of 25 gives 4, 60 gives 6 and 200
    // gives 15.
    const int tiers = std::clamp(static_cast<int>(h / 10), 4, 15);
    struct Tier {
        double y, half, notchY, notch;
    };
    std::vector<Tier> left(static_cast<std::size_t>(tiers)), right(static_cast<std::size_t>(tiers));
    double prevY = apexY;
    for (int i = 0; i < tiers; ++i) {
        const double t = (i + 1.0) / tiers;
        // The exponent makes the upper tiers slightly taller than the lower ones. The last tier
        // has t = 1 and ends at the top of the trunk.
        const double y = apexY + crownH * std::pow(t, 0.92);
        const double tierH = y - prevY;
        // Left and right get their own random numbers, so the tree is not a mirror image of
        // itself.
        for (auto *side : {&left, &right}) {
            Tier &tr = (*side)[static_cast<std::size_t>(i)];
            tr.y = y + r.range(-0.15, 0.15) * tierH;
            tr.half = w * 0.5 * std::pow(t, 0.8) * r.range(0.78, 1.12);
            // The notch is where the outline pulls back towards the trunk between two tiers of
            // boughs, 45 to 70 percent of a tier above its lower edge.
            tr.notchY = y - tierH * r.range(0.45, 0.7);
            tr.notch = tr.half * r.range(0.22, 0.38);
        }
        prevY = y;
    }
    QPainterPath path(QPointF(x, apexY));
    // Adds one side from the apex down to whatever path holds at the time of the call, which the
    // swap further down makes use of. dir is 1 for the right side and -1 for the left.
    auto sideEdge = [&](const std::vector<Tier> &tiersOf, double dir, bool lit) {
        QPointF prevTip(x, apexY);
        for (int i = 0; i < tiers; ++i) {
            const Tier &tr = tiersOf[static_cast<std::size_t>(i)];
            const QPointF notch(x + dir * tr.notch, tr.notchY);
            const QPointF tip(x + dir * tr.half, tr.y);
            const QPointF ctrl(x + dir * tr.half * 0.55, tr.notchY + (tr.y - tr.notchY) * 0.05);
            path.quadTo(
                QPointF(prevTip.x() * 0.4 + notch.x() * 0.6, (prevTip.y() + notch.y()) / 2 + 1),
                notch);
            path.quadTo(ctrl, tip);
            // A few needle tufts make the tip ragged instead of a clean point.
            const QPointF tuft(tip.x() - dir * r.range(1.5, 3.5), tip.y() + r.range(1, 2.5));
            path.lineTo(tuft);
            prevTip = tuft;
            // The same limit of 22 pixels at which pine stops drawing detail, so no snow shapes
            // are built that it would not use.
            if (snow > 0 && h > 22) {
                QPolygonF lens;
                const double thick =
                    std::max(1.0, (tr.y - tr.notchY) * 0.45 * snow * r.range(0.55, 1.3));
                const int n = 10;
                std::vector<QPointF> upper, lower;
                const double startS = r.range(0.0, 0.2), endS = r.range(0.8, 0.98);
                for (int k = 0; k <= n; ++k) {
                    const double s = startS + (endS - startS) * k / n;
                    // Samples the very curve that the outline takes from notch to tip, so the snow
                    // lies exactly on the bough.
                    const QPointF e = quadPoint(notch, ctrl, tip, s);
                    // The sine makes the snow taper to nothing at both ends. Rounding can leave it
                    // slightly negative there, and pow would then return NaN, hence the max.
                    const double bulge = std::pow(
                        std::max(0.0, std::sin(kPi * (s - startS) / (endS - startS))), 0.6);
                    upper.push_back(e - QPointF(0, thick * 0.3 * bulge));
                    lower.push_back(e + QPointF(0, thick * bulge * r.range(0.8, 1.15)));
                }
                for (const QPointF &q : upper)
                    lens << q;
                // The lower edge is added backwards, so the polygon runs once round the shape and
                // does not cross itself.
                for (auto it = lower.rbegin(); it != lower.rend(); ++it)
                    lens << *it;
                (lit ? snowLit : snowShade).push_back(lens);
            }
        }
    };
    const bool rightLit = !lightLeft_;
    sideEdge(right, 1.0, rightLit);
    const double trunkW = std::max(1.5, w * 0.06);
    path.lineTo(x + trunkW / 2, baseY - trunkH);
    path.lineTo(x + trunkW / 2, baseY);
    path.lineTo(x - trunkW / 2, baseY);
    path.lineTo(x - trunkW / 2, baseY - trunkH);
    // The left edge is built top-down too, then reversed into the outline.
    QPainterPath leftPath(QPointF(x, apexY));
    // sideEdge writes into path, so the new left path takes its place for one call and the two are
    // then exchanged back.
    std::swap(path, leftPath);
    sideEdge(left, -1.0, !rightLit);
    std::swap(path, leftPath);
    // The left side was built downwards. Reversed, it continues from the foot of the trunk up to
    // the apex and closes the outline.
    path.connectPath(leftPath.toReversed());
    path.closeSubpath();
    return path;
}

// Paints shadow, body, snow and the mound at the foot in that order, straight onto the picture.
// Ground and background must be there already.
void Scene::pine(double x, double baseY, double h, double w, const PineLook &look) {
    Rng r = rng_.fork(static_cast<std::uint64_t>(x * 131 + baseY * 7 + h));
    std::vector<QPolygonF> lit, shade;
    const QPainterPath path = pinePath(x, baseY, h, w, r, lit, shade, look.snow);
    if (shadowAlpha_ > 0 && h > shadowMin_) {
        const QPointF base(x, baseY), tip = base + shadowDir_ * h;
        const QPointF along = tip - base;
        const double len = std::hypot(along.x(), along.y());
        // Dividing by at least 1 avoids a division by zero for a shadow without length.
        const QPointF nrm = QPointF(-along.y(), along.x()) / std::max(1.0, len);
        QPolygonF shadow;
        // A cone's shadow is widest at its foot, where the lowest boughs spread.
        shadow << base - nrm * (w * 0.3) << base + along * 0.12 - nrm * (w * 0.36) << tip
               << base + along * 0.12 + nrm * (w * 0.36) << base + nrm * (w * 0.3);
        // Three blur passes of radius 3 spread the edge by 9 pixels; the margin of 12 keeps that
        // inside the layer. A layer of just this size makes the blur far cheaper than one as large
        // as the picture.
        const QRect box = shadow.boundingRect().toAlignedRect().adjusted(-12, -12, 12, 12);
        QImage layer = newLayer(box.size());
        {
            // The inner block ends this painter before the layer is blurred.
            QPainter sp(&layer);
            sp.setRenderHint(QPainter::Antialiasing);
            // Picture coordinates are shifted so that the box's corner becomes the layer's origin.
            sp.translate(-box.topLeft());
            sp.setPen(Qt::NoPen);
            sp.setBrush(QColor(4, 8, 22, static_cast<int>(shadowAlpha_ * 255)));
            sp.drawPolygon(shadow);
        }
        blur(layer, 3);
        QPainter ip(&img_);
        ip.drawImage(box.topLeft(), layer);
    }

    QPainter p(&img_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QLinearGradient g(x - w / 2, 0, x + w / 2, 0);
    const Rgb litBody = mix(look.body, look.bodyDark, 0.0), darkBody = look.bodyDark;
    // The light side takes the body colour and the other side the dark one, which makes the flat
    // outline look round.
    g.setColorAt(0.0, qcolor(lightLeft_ ? litBody : darkBody));
    g.setColorAt(0.5, qcolor(mix(litBody, darkBody, 0.5)));
    g.setColorAt(1.0, qcolor(lightLeft_ ? darkBody : litBody));
    p.setBrush(g);
    p.drawPath(path);
    if (h <= 22) {
        // Tiny distant trees only get a speckle of snow.
        if (look.snow > 0) {
            p.setBrush(qcolor(look.snowShade, 0.35 * look.snow));
            // A tree of 20 pixels gets 4 specks.
            for (int i = 0; i < static_cast<int>(h / 5); ++i)
                p.drawEllipse(
                    QPointF(x + r.range(-w * 0.25, w * 0.25), baseY - r.range(h * 0.15, h * 0.85)),
                    r.range(0.5, 1.2), 0.5);
        }
        return;
    }
    // Clumps of snow caught inside the crown.
    p.setClipPath(path);
    p.setBrush(qcolor(mix(look.bodyDark, look.snowShade, 0.5), 0.3 * look.snow));
    for (int i = 0; i < static_cast<int>(h * 0.2 * look.snow); ++i) {
        const double yy = baseY - r.range(h * 0.1, h * 0.95);
        // The crown is taken as a cone: the width available for clumps shrinks to 0 at the apex.
        const double half = w * 0.5 * (baseY - yy) / h;
        p.drawEllipse(QPointF(x + r.range(-half, half) * 0.6, yy), r.range(0.8, 2.0) * w / 50,
                      r.range(0.5, 1.0) * w / 80);
    }
    // The snow on the boughs reaches beyond the outline, so the clip has to go before it is drawn.
    p.setClipping(false);
    auto drawLens = [&](const std::vector<QPolygonF> &lenses, Rgb top, Rgb under) {
        for (const QPolygonF &poly : lenses) {
            const QRectF b = poly.boundingRect();
            // Each piece has a gradient over its own height, bright on top and darker below, so it
            // looks thick.
            QLinearGradient sg(0, b.top(), 0, b.bottom());
            sg.setColorAt(0.0, qcolor(top));
            sg.setColorAt(1.0, qcolor(under, 0.85));
            p.setBrush(sg);
            p.drawPolygon(poly);
        }
    };
    // Shaded snow goes first, so that lit snow lies on top where the two meet at the trunk.
    drawLens(shade, look.snowShade, scale(look.snowShade, 0.72));
    drawLens(lit, look.snowLit, mix(look.snowLit, look.snowShade, 0.7));
    // A little snow on the leader.
    p.setBrush(qcolor(look.snowLit, 0.85));
    p.drawEllipse(QPointF(x, baseY - h + h * 0.035), w * 0.02 + 0.5, h * 0.012 + 0.5);
    // Snow drifted around the foot of the trunk hides where the tree meets the ground.
    const Rgb ground = pixel(img_, static_cast<int>(x), static_cast<int>(baseY + 3));
    QRadialGradient mound(QPointF(x, baseY), w * 0.14);
    mound.setColorAt(0, qcolor(add(ground, Rgb{12, 12, 16})));
    mound.setColorAt(0.7, qcolor(ground, 0.9));
    mound.setColorAt(1, qcolor(ground, 0));
    p.setBrush(mound);
    p.drawEllipse(QPointF(x, baseY), w * 0.14, std::max(1.5, h * 0.02));
}

// ground gives the surface for each column, usually the same list the snow was painted from. Trees
// may stand beyond the picture's sides; they take the height of the nearest edge column.
void Scene::forest(const std::vector<double> &ground, double x0, double x1, int count, double minH,
                   double maxH, const PineLook &look, double sink) {
    Rng r = rng_.fork(static_cast<std::uint64_t>(x0 * 3 + x1 * 5 + count + minH * 11));
    std::vector<double> xs;
    for (int i = 0; i < count; ++i)
        xs.push_back(r.range(x0, x1));
    std::sort(xs.begin(), xs.end());
    // Draw shorter (farther back) trees first so taller ones overlap them.
    std::vector<std::pair<double, double>> trees;
    for (double x : xs)
        trees.emplace_back(r.range(minH, maxH), x);
    // Pairs sort by height first and by x for equal heights, so the drawing order is fully
    // determined.
    std::sort(trees.begin(), trees.end());
    for (auto [h, x] : trees) {
        const int ix = std::clamp(static_cast<int>(x), 0, width() - 1);
        // sink lowers the foot below the ridge line. A tree 100 pixels tall becomes 34 to 46 wide.
        pine(x, ground[static_cast<std::size_t>(ix)] + sink + r.range(0, 2), h,
             h * r.range(0.34, 0.46), look);
    }
}

// Draws one limb in four bent segments and then calls itself for the side limbs and the leader.
// All calls share one generator, so a change in one limb alters the ones drawn after it. An angle
// of 0 points straight up and a positive one leans right.
void Scene::branch(QPainter &p, QPointF from, double angle, double length, double thick, int depth,
                   Rgb bark, Rgb snow, Rng &r) {
    QPointF pos = from;
    const int segments = 4;
    std::vector<std::pair<QPointF, double>> joints;
    for (int s = 0; s < segments; ++s) {
        // Limbs wander and slowly bend back towards the light above.
        const double a = angle * 0.97 + r.range(-0.22, 0.22);
        const QPointF next = pos + QPointF(std::sin(a), -std::cos(a)) * (length / segments);
        // The limb thins along its way: a thickness of 10 gives segments of 10, 9.25, 8.5 and
        // 7.75.
        const double w = thick * (1.0 - 0.3 * s / segments);
        p.setPen(QPen(qcolor(bark, thick < 0.8 ? 0.75 : 1.0), std::max(0.45, w), Qt::SolidLine,
                      Qt::RoundCap));
        p.drawLine(pos, next);
        // Snow settles on the upper side of limbs that are not too steep.
        const double lean = std::abs(std::sin(a));
        if (w > 0.8 && lean > 0.2) {
            p.setPen(QPen(qcolor(snow, std::min(0.95, lean * 1.4)), std::max(0.6, w * 0.5),
                          Qt::SolidLine, Qt::RoundCap));
            // Shifted up by half the thickness, so the snow sits on the limb's upper edge and not
            // along its middle.
            const QPointF up(0, -w * 0.5);
            p.drawLine(pos + up, next + up);
        }
        joints.emplace_back(next, a);
        pos = next;
        angle = a;
    }
    // Ends the recursion, by depth or when the limb gets too thin to see.
    if (depth <= 0 || thick < 0.4)
        return;
    // Side limbs leave along the way; the leader carries on from the tip.
    const int sides = depth >= 5 ? 2 : 3;
    for (int k = 0; k < sides; ++k) {
        // Picks one of the joints 1 to 3, so no side limb leaves at the first joint. Several may
        // share one.
        const auto &[at, a] = joints[static_cast<std::size_t>(1 + r.below(segments - 1))];
        const double dir = (k % 2 == 0) ? 1.0 : -1.0;
        branch(p, at, a + dir * r.range(0.6, 1.15), length * r.range(0.5, 0.7),
               thick * r.range(0.45, 0.6), depth - 1, bark, snow, r);
    }
    branch(p, pos, angle + r.range(-0.25, 0.25), length * r.range(0.7, 0.82), thick * 0.72,
           depth - 1, bark, snow, r);
}

void Scene::bareTree(double x, double baseY, double h, Rgb bark, Rgb snow, double thickness) {
    Rng r = rng_.fork(static_cast<std::uint64_t>(x * 17 + h));
    QPainter p(&img_);
    p.setRenderHint(QPainter::Antialiasing);
    // A flared foot.
    QPolygonF foot;
    foot << QPointF(x - thickness * 0.9, baseY)
         << QPointF(x - thickness * 0.45, baseY - thickness * 1.5)
         << QPointF(x + thickness * 0.45, baseY - thickness * 1.5)
         << QPointF(x + thickness * 0.9, baseY);
    p.setPen(Qt::NoPen);
    p.setBrush(qcolor(bark));
    p.drawPolygon(foot);
    // The trunk takes 0.3 of the height and each leader is 0.7 to 0.82 as long as the one before.
    // At a mean of 0.76 seven limbs in a row add up to about 1.07 h, less what the bends take
    // away.
    branch(p, QPointF(x, baseY), r.range(-0.05, 0.05), h * 0.3, thickness, 6, bark, snow, r);
}

void Scene::window(QPainter &p, QRectF r, Rgb glass, bool lit, bool arched, Rgb frame) {
    QPainterPath shape;
    if (arched) {
        shape.moveTo(r.left(), r.bottom());
        // The straight sides end half a width below the top, where a half circle of that radius
        // takes over. The negative sweep leads it over the top from left to right.
        shape.lineTo(r.left(), r.top() + r.width() / 2);
        shape.arcTo(QRectF(r.left(), r.top(), r.width(), r.width()), 180, -180);
        shape.lineTo(r.right(), r.bottom());
        shape.closeSubpath();
    } else {
        shape.addRect(r);
    }
    p.setPen(QPen(qcolor(frame), std::max(1.0, r.width() * 0.12)));
    if (lit) {
        // The centre lies a little below the middle, so the pane looks lit from within the room.
        QRadialGradient g(r.center() + QPointF(0, r.height() * 0.15), r.height() * 0.8);
        g.setColorAt(0.0, qcolor(add(glass, Rgb{30, 30, 40})));
        g.setColorAt(0.7, qcolor(glass));
        g.setColorAt(1.0, qcolor(scale(glass, 0.72)));
        p.setBrush(g);
    } else {
        p.setBrush(qcolor(mix(frame, Rgb{40, 50, 75}, 0.6)));
    }
    p.drawPath(shape);
    // Mullions.
    p.setPen(QPen(qcolor(frame, 0.9), std::max(0.8, r.width() * 0.08)));
    p.drawLine(QPointF(r.center().x(), r.top() + 1), QPointF(r.center().x(), r.bottom() - 1));
    // In an arched window the crossbar sits lower, to allow for the round top.
    p.drawLine(QPointF(r.left() + 1, r.center().y() + (arched ? r.width() * 0.2 : 0)),
               QPointF(r.right() - 1, r.center().y() + (arched ? r.width() * 0.2 : 0)));
    // Lit panes also enter the light layer, from which the bloom makes their glow. Dark ones add
    // nothing to it.
    if (lit) {
        QPainter lp(&light_);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setPen(Qt::NoPen);
        lp.setBrush(qcolor(glass, 0.85));
        lp.drawPath(shape);
    }
}

// Paints into the light layer alone, so nothing shows before the next flush. Glows are laid over
// one another here, while groundLight adds them up.
void Scene::glowAt(QPointF c, double radius, Rgb color, double alpha) {
    QPainter lp(&light_);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.setPen(Qt::NoPen);
    QRadialGradient g(c, radius);
    g.setColorAt(0.0, qcolor(color, alpha));
    g.setColorAt(0.3, qcolor(color, alpha * 0.35));
    g.setColorAt(1.0, qcolor(color, 0));
    lp.setBrush(g);
    lp.drawEllipse(c, radius, radius);
}

void Scene::groundLight(QPointF c, double rx, double ry, Rgb color, double alpha) {
    QPainter p(&spill_);
    p.setRenderHint(QPainter::Antialiasing);
    // Adding lets neighbouring pools of light brighten each other where they overlap.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setPen(Qt::NoPen);
    p.translate(c);
    // Squeezes a round gradient into an ellipse lying on the ground. rx must not be 0.
    p.scale(1.0, ry / rx);
    QRadialGradient g(QPointF(0, 0), rx);
    // Strength is set by darkening the colour, not by alpha. The gradient ends in black, which
    // adds nothing, so the pool has no visible rim.
    g.setColorAt(0.0, qcolor(scale(color, alpha)));
    g.setColorAt(0.5, qcolor(scale(color, alpha * 0.35)));
    g.setColorAt(1.0, qcolor(Rgb{0, 0, 0}));
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), rx, rx);
}

void Scene::smoke(QPointF from, double rise, double drift, Rgb color, double alpha) {
    QImage layer = newLayer(img_.size());
    {
        // The block ends the painter before the layer is blurred.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        Rng r = rng_.fork(static_cast<std::uint64_t>(from.x() * 7 + from.y()));
        for (int i = 0; i < 40; ++i) {
            const double t = i / 40.0;
            // Height grows evenly and drift with the square: halfway up the plume has moved a
            // quarter of the way sideways. The scatter also grows with t, so the smoke leaves the
            // chimney as a narrow stream.
            const QPointF c = from + QPointF(drift * t * t + r.range(-3, 3) * t * 4, -rise * t);
            // Puffs widen from 3 to about 24 pixels while their alpha falls towards 0.
            const double rad = 3 + 22 * t;
            p.setBrush(qcolor(color, alpha * (1 - t) * 0.5));
            p.drawEllipse(c, rad * 1.2, rad * 0.8);
        }
    }
    blur(layer, 5);
    composite(img_, layer, QPainter::CompositionMode_SourceOver);
}

void Scene::lamp(double x, double baseY, double h, Rgb lightColor, double strength) {
    {
        // This painter on the picture ends with the block, before the light layers are painted.
        QPainter p(&img_);
        p.setRenderHint(QPainter::Antialiasing);
        const Rgb iron = hex(0x15161c);
        p.setPen(QPen(qcolor(iron), std::max(1.5, h * 0.035)));
        p.drawLine(QPointF(x, baseY), QPointF(x, baseY - h));
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor(iron));
        p.drawRect(QRectF(x - h * 0.05, baseY - h * 0.06, h * 0.1, h * 0.06));
        const QRectF head(x - h * 0.07, baseY - h - h * 0.14, h * 0.14, h * 0.14);
        p.setBrush(qcolor(lightColor));
        p.drawRect(head);
        p.setBrush(qcolor(iron));
        QPolygonF cap;
        cap << QPointF(head.left() - h * 0.03, head.top())
            << QPointF(head.right() + h * 0.03, head.top()) << QPointF(x, head.top() - h * 0.07);
        p.drawPolygon(cap);
        p.setBrush(qcolor(Rgb{225, 232, 245}));
        p.drawEllipse(QPointF(x, head.top() - h * 0.035), h * 0.06, h * 0.025);
    }
    // The middle of the lamp head, which reaches from h to 1.14 h above the ground.
    const QPointF c(x, baseY - h - h * 0.07);
    glowAt(c, h * 0.9, lightColor, strength);
    // Centred slightly below the foot, so the pool of light spreads towards the viewer.
    groundLight(QPointF(x, baseY + h * 0.05), h * 0.9, h * 0.22, lightColor, 0.28 * strength);
}

// Works in three steps: walls on a separate layer, then windows and door straight on the picture,
// then the roof on the cleared layer, so that eaves and snow cover the tops of the walls. One
// generator serves all steps, so another window also changes the roof's snow and icicles.
void Scene::house(const HousePlan &s) {
    Rng r = rng_.fork(static_cast<std::uint64_t>(s.x * 13 + s.baseY * 3));
    // Every surface colour passes through this, so distant houses fade into the air as a whole. A
    // haze of 1 leaves the haze colour alone.
    auto hz = [&](Rgb c) { return mix(c, s.hazeColor, s.haze); };
    const Rgb wall = hz(s.wall), wallSide = hz(s.wallSide), trim = hz(s.trim);
    const Rgb snowLit = hz(hex(0xe6ecf7)), snowMid = hz(hex(0xb9c6dc)),
              snowDark = hz(hex(0x7d8cab));
    const double gw = s.gableW, sw = s.sideW, wh = s.wallH, rh = s.roofH;
    // Heights are subtracted from the ground line: a base of 400 with a wall of 62 and a roof of
    // 52 puts the eave at 338 and the apex at 286.
    const double x = s.x, base = s.baseY, eave = base - wh;
    const double apexX = x + gw / 2, apexY = eave - rh;
    const double ov = gw * 0.08; // roof overhang
    // At least 2 pixels, which also keeps the steps of the eave loop further down from shrinking
    // to nothing.
    const double snowT = std::max(2.0, gw * 0.07 * s.snow);
    const double total = gw + sw;

    // As large as the picture, so both use the same coordinates and the layer can be laid over it
    // without an offset.
    QImage local = newLayer(img_.size());
    QPainter p(&local);
    p.setRenderHint(QPainter::Antialiasing);
    if (s.mirror) {
        // Mirror around the house's own centre so callers place it the same way either side.
        p.translate(2 * x + total, 0);
        // Together with the shift this swaps the house's two ends: with x = 100 and a total of
        // 220, 100 lands on 320 and 320 on 100.
        p.scale(-1, 1);
    }
    // Ground contact shadow.
    {
        QRadialGradient g(QPointF(x + total / 2, base), total * 0.65);
        g.setColorAt(0, qcolor(Rgb{10, 14, 25}, 0.45));
        g.setColorAt(1, qcolor(Rgb{10, 14, 25}, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(x + total / 2, base + 2), total * 0.65, snowT * 2.2);
    }
    // Long wall, darker, with a shadow under the eaves.
    {
        QLinearGradient g(0, eave, 0, base);
        g.setColorAt(0.0, qcolor(scale(wallSide, 0.55)));
        g.setColorAt(0.25, qcolor(wallSide));
        g.setColorAt(1.0, qcolor(scale(wallSide, 0.85)));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(QRectF(x + gw, eave, sw, wh));
    }
    // Gable end wall.
    QPainterPath gable;
    gable.moveTo(x, base);
    gable.lineTo(x, eave);
    gable.lineTo(apexX, apexY);
    gable.lineTo(x + gw, eave);
    gable.lineTo(x + gw, base);
    gable.closeSubpath();
    {
        QLinearGradient g(0, apexY, 0, base);
        g.setColorAt(0.0, qcolor(scale(wall, 0.75)));
        g.setColorAt(0.4, qcolor(wall));
        g.setColorAt(1.0, qcolor(scale(wall, 0.9)));
        p.setBrush(g);
        p.drawPath(gable);
    }
    // Siding: logs or boards, drawn as faint lines so the walls are not flat.
    p.save();
    // The lines below are drawn across the full width or height and cut to the gable's shape by
    // this clip. The surrounding save and restore take it off again.
    p.setClipPath(gable);
    // Logs follow the wall's height and boards the gable's width, with a lower limit so that small
    // houses do not fill up with lines.
    const double step = s.logs ? std::max(3.0, wh / 9) : std::max(2.5, gw / 14);
    if (s.logs) {
        for (double yy = base - step; yy > apexY; yy -= step) {
            p.setPen(QPen(qcolor(scale(wall, 0.55), 0.8), std::max(0.8, step * 0.22)));
            p.drawLine(QPointF(x - 2, yy), QPointF(x + gw + 2, yy));
            p.setPen(QPen(qcolor(add(wall, Rgb{18, 14, 10}), 0.35), std::max(0.6, step * 0.15)));
            p.drawLine(QPointF(x - 2, yy + step * 0.35), QPointF(x + gw + 2, yy + step * 0.35));
        }
    } else {
        p.setPen(QPen(qcolor(scale(wall, 0.7), 0.6), std::max(0.6, step * 0.15)));
        for (double xx = x + step; xx < x + gw; xx += step)
            p.drawLine(QPointF(xx, apexY), QPointF(xx, base));
    }
    p.restore();
    p.save();
    p.setClipRect(QRectF(x + gw, eave, sw, wh));
    if (s.logs) {
        for (double yy = base - step; yy > eave; yy -= step) {
            p.setPen(QPen(qcolor(scale(wallSide, 0.5), 0.8), std::max(0.8, step * 0.22)));
            p.drawLine(QPointF(x + gw, yy), QPointF(x + total, yy));
        }
        // Log ends at the corner.
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor(scale(wall, 1.1)));
        // Half a step off the seams, so each round end sits in the middle of its log.
        for (double yy = base - step * 0.5; yy > eave; yy -= step)
            p.drawEllipse(QPointF(x + gw, yy), step * 0.42, step * 0.42);
    } else {
        p.setPen(QPen(qcolor(scale(wallSide, 0.7), 0.6), std::max(0.6, step * 0.15)));
        for (double xx = x + gw + step; xx < x + total; xx += step)
            p.drawLine(QPointF(xx, eave), QPointF(xx, base));
    }
    p.restore();
    // Corner trim.
    p.setPen(QPen(qcolor(trim), std::max(1.0, gw * 0.025)));
    p.drawLine(QPointF(x + gw, eave), QPointF(x + gw, base));
    // The painter must end before its layer is laid over the picture and cleared for the roof.
    p.end();
    composite(img_, local, QPainter::CompositionMode_SourceOver);
    local.fill(Qt::transparent);

    // Windows, door and light thrown on the snow. These go straight onto the picture so their
    // glow is collected in the light layer as well.
    QPainter wp(&img_);
    wp.setRenderHint(QPainter::Antialiasing);
    if (s.mirror) {
        wp.translate(2 * x + total, 0);
        wp.scale(-1, 1);
    }
    // Includes the mirroring. The light and spill layers have painters of their own that know
    // nothing of it, so positions are mapped through this first.
    const QTransform toWorld = wp.transform();
    auto litWindow = [&](QRectF wr) {
        // Draws one number whether or not the window is lit, so the outcome does not shift the
        // following draws. A lit value of 1 lights every window, 0 none.
        const bool on = r.uniform() < s.lit;
        window(wp, wr, hz(s.glass), on, false, trim);
        // Snow on the sill.
        wp.setPen(Qt::NoPen);
        wp.setBrush(qcolor(snowMid));
        wp.drawRoundedRect(
            QRectF(wr.left() - 1.5, wr.bottom(), wr.width() + 3, std::max(1.5, wr.height() * 0.1)),
            1, 1);
        if (on) {
            // The light lands at the foot of the wall under the window, not at the window's own
            // height.
            const QPointF c = toWorld.map(QPointF(wr.center().x(), base));
            groundLight(c + QPointF(0, wr.height() * 0.55), wr.width() * 2.6, wr.height() * 0.9,
                        hz(s.glass), 0.32 * (1 - s.haze));
            QPainter lp(&light_);
            lp.setRenderHint(QPainter::Antialiasing);
            // Puts the glow over the window in mirrored houses as well.
            lp.setTransform(toWorld);
            QRadialGradient g(wr.center(), wr.height() * 1.6);
            g.setColorAt(0, qcolor(hz(s.glass), 0.35));
            g.setColorAt(1, qcolor(hz(s.glass), 0));
            lp.setPen(Qt::NoPen);
            lp.setBrush(g);
            lp.drawEllipse(wr.center(), wr.height() * 1.6, wr.height() * 1.6);
        }
    };
    // With a wall of 62 and a gable of 70 the window is 21 high and 16.9 wide. The second limit
    // keeps it from outgrowing a narrow gable.
    const double winH = wh * 0.34, winW = std::min(winH * 0.8, gw * 0.26);
    if (s.gableWindow) {
        litWindow(QRectF(apexX - winW * 0.4, eave - rh * 0.55, winW * 0.8, winH * 0.7));
        // Without a door two windows flank the middle with a gap of half a window; with one, a
        // single window stands left of it.
        if (!s.door) {
            litWindow(QRectF(apexX - winW * 1.25, base - wh * 0.72, winW, winH));
            litWindow(QRectF(apexX + winW * 0.25, base - wh * 0.72, winW, winH));
        } else {
            litWindow(QRectF(x + gw * 0.18, base - wh * 0.72, winW, winH));
        }
    }
    if (s.door) {
        // The door shares the wall with a window at 0.58, or stands centred at 0.38, since 0.38
        // plus half of 0.24 is 0.5.
        const QRectF d(x + gw * (s.gableWindow ? 0.58 : 0.38), base - wh * 0.62, gw * 0.24,
                       wh * 0.62);
        wp.setPen(QPen(qcolor(trim), 1.0));
        QLinearGradient g(d.topLeft(), d.bottomLeft());
        g.setColorAt(0, qcolor(hz(hex(0x3a2418))));
        g.setColorAt(1, qcolor(hz(hex(0x24160f))));
        wp.setBrush(g);
        wp.drawRect(d);
        window(wp,
               QRectF(d.left() + d.width() * 0.25, d.top() + d.height() * 0.12, d.width() * 0.5,
                      d.height() * 0.22),
               hz(s.glass), r.uniform() < s.lit, false, trim);
        if (s.lantern) {
            const QPointF lampPos =
                toWorld.map(QPointF(d.right() + gw * 0.06, d.top() + d.height() * 0.1));
            wp.setBrush(qcolor(hex(0xffd27a)));
            wp.setPen(QPen(qcolor(trim), 0.8));
            wp.drawRect(QRectF(d.right() + gw * 0.045, d.top() + d.height() * 0.03, gw * 0.03,
                               d.height() * 0.12));
            glowAt(lampPos, gw * 0.5, hex(0xffc070), 0.55);
            groundLight(toWorld.map(QPointF(d.center().x(), base + 4)), gw * 0.5, gw * 0.12,
                        hex(0xffb060), 0.35);
        }
        // Snow heaped against the doorstep.
        wp.setPen(Qt::NoPen);
        wp.setBrush(qcolor(mix(snowMid, snowDark, 0.5), 0.8));
        wp.drawEllipse(QPointF(d.center().x(), base), d.width() * 0.7, snowT * 0.45);
    }
    for (int i = 0; i < s.sideWindows; ++i) {
        // Centres each window in its equal share of the wall: three stand at 1/6, 1/2 and 5/6.
        // With none the loop does not run, so nothing is divided by 0.
        const double cx = x + gw + sw * (i + 0.5) / s.sideWindows;
        litWindow(QRectF(cx - winW / 2, base - wh * 0.72, winW, winH));
    }
    // Closed here because the roof layer and the smoke open painters of their own on the picture.
    wp.end();

    // Roof: the long snowy plane, the gable's barge boards and a thick snow lip over the eave.
    p.begin(&local);
    // begin() starts from default settings, so the render hint and the mirroring have to be set
    // again.
    p.setRenderHint(QPainter::Antialiasing);
    if (s.mirror) {
        p.translate(2 * x + total, 0);
        p.scale(-1, 1);
    }
    p.setPen(Qt::NoPen);
    // The roof reaches past the wall sideways and also a little below its top edge.
    const double drop = ov * 0.6;
    QPolygonF plane;
    plane << QPointF(apexX, apexY - snowT) << QPointF(apexX + sw + ov, apexY - snowT)
          << QPointF(x + total + ov * 2, eave + drop) << QPointF(x + gw + ov, eave + drop);
    // Underside of the roof, seen at the eave.
    p.setBrush(qcolor(scale(trim, 0.8)));
    p.drawPolygon(QPolygonF() << QPointF(x + gw + ov, eave + drop)
                              << QPointF(x + total + ov * 2, eave + drop)
                              << QPointF(x + total, eave + drop + snowT * 0.6)
                              << QPointF(x + gw, eave + drop + snowT * 0.6));
    {
        QLinearGradient g(0, apexY, 0, eave + drop);
        g.setColorAt(0.0, qcolor(snowLit));
        g.setColorAt(0.6, qcolor(mix(snowLit, snowMid, 0.6)));
        g.setColorAt(1.0, qcolor(snowMid));
        p.setBrush(g);
        p.drawPolygon(plane);
    }
    // Soft undulations in the roof snow.
    p.save();
    p.setClipRect(plane.boundingRect());
    QPainterPath planeClip;
    planeClip.addPolygon(plane);
    // The strokes run wider than the roof and are trimmed to its slanted shape.
    p.setClipPath(planeClip);
    for (int i = 0; i < 5; ++i) {
        const double t = r.range(0.15, 0.85);
        const double yy = apexY + (eave - apexY) * t;
        p.setPen(QPen(qcolor(snowDark, 0.08), std::max(1.5, snowT * 1.2)));
        p.drawLine(QPointF(x, yy), QPointF(x + total + ov * 3, yy + r.range(-2, 2)));
    }
    p.restore();
    // Barge boards along both gable slopes, then snow lying on them.
    const QPointF leftEave(x - ov, eave + drop), rightEave(x + gw + ov, eave + drop);
    p.setPen(QPen(qcolor(trim), std::max(1.5, gw * 0.04), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(leftEave, QPointF(apexX, apexY));
    p.drawLine(QPointF(apexX, apexY), rightEave);
    QPainterPath cap;
    // Goes up and over the apex along the outer edge and returns along the inner one, which makes
    // a band of snow on both slopes.
    cap.moveTo(leftEave + QPointF(-snowT * 0.3, -snowT * 0.2));
    cap.lineTo(QPointF(apexX, apexY - snowT * 1.2));
    cap.lineTo(rightEave + QPointF(snowT * 0.3, -snowT * 0.2));
    cap.lineTo(rightEave + QPointF(0, snowT * 0.7));
    cap.lineTo(QPointF(apexX, apexY + snowT * 0.2));
    cap.lineTo(leftEave + QPointF(0, snowT * 0.7));
    cap.closeSubpath();
    {
        QLinearGradient g(leftEave, rightEave);
        g.setColorAt(0.0, qcolor(snowLit));
        g.setColorAt(0.5, qcolor(snowLit));
        g.setColorAt(1.0, qcolor(snowMid));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawPath(cap);
    }
    // Eave lip and icicles.
    {
        QPainterPath lip;
        lip.moveTo(x + gw + ov, eave + drop - snowT * 0.4);
        lip.lineTo(x + total + ov * 2, eave + drop - snowT * 0.4);
        lip.quadTo(QPointF(x + total + ov * 2 + snowT, eave + drop + snowT * 0.6),
                   QPointF(x + total + ov * 1.5, eave + drop + snowT * 0.8));
        // Runs back from right to left in scallops of 2.2 snow depths, each with its own sag. The
        // last is cut off at the gable corner by the max.
        for (double xx = x + total + ov * 1.5; xx > x + gw + ov; xx -= snowT * 2.2) {
            const double sag = r.range(0.5, 1.1) * snowT;
            lip.quadTo(QPointF(xx - snowT * 1.1, eave + drop + sag + snowT * 0.5),
                       QPointF(std::max(x + gw + ov, xx - snowT * 2.2), eave + drop + snowT * 0.7));
        }
        lip.closeSubpath();
        QLinearGradient g(0, eave + drop - snowT * 0.4, 0, eave + drop + snowT * 1.6);
        g.setColorAt(0, qcolor(snowMid));
        g.setColorAt(1, qcolor(snowDark));
        p.setBrush(g);
        p.drawPath(lip);
        // Spacing and length are both random, so the icicles do not look like a comb.
        for (double xx = x + gw + ov + 3; xx < x + total + ov; xx += r.range(2.5, 6)) {
            const double len = r.range(0.5, 2.2) * snowT;
            QPolygonF icicle;
            icicle << QPointF(xx - 0.9, eave + drop + snowT * 0.7)
                   << QPointF(xx + 0.9, eave + drop + snowT * 0.7)
                   << QPointF(xx, eave + drop + snowT * 0.7 + len);
            p.setBrush(qcolor(hz(hex(0xc8d8f0)), 0.75));
            p.drawPolygon(icicle);
        }
    }
    // Chimney with a cap of snow.
    double chimneyX = 0, chimneyTop = 0;
    if (s.chimney) {
        chimneyX = apexX + sw * 0.7;
        const double cw = gw * 0.13;
        chimneyTop = apexY - rh * 0.35;
        // The chimney's lower end reaches below the ridge into the roof slope, where a mound of
        // snow covers the joint.
        const double cb = apexY + rh * 0.3;
        QLinearGradient g(chimneyX - cw / 2, 0, chimneyX + cw / 2, 0);
        g.setColorAt(0, qcolor(hz(hex(0x5a3a34))));
        g.setColorAt(1, qcolor(hz(hex(0x2e1f1f))));
        p.setBrush(g);
        p.drawRect(QRectF(chimneyX - cw / 2, chimneyTop, cw, cb - chimneyTop));
        p.setBrush(qcolor(snowLit));
        p.drawRoundedRect(
            QRectF(chimneyX - cw * 0.65, chimneyTop - snowT * 0.6, cw * 1.3, snowT * 1.1),
            snowT * 0.5, snowT * 0.5);
        p.setBrush(qcolor(snowMid));
        p.drawEllipse(QPointF(chimneyX, cb), cw * 0.9, snowT * 0.7);
    }
    p.end();
    composite(img_, local, QPainter::CompositionMode_SourceOver);
    // Houses with few lit windows get no smoke. The drift changes sign with the mirroring, as
    // smoke itself paints in picture coordinates.
    if (s.chimney && s.lit > 0.3) {
        const QPointF top = toWorld.map(QPointF(chimneyX, chimneyTop - snowT));
        smoke(top, gw * 1.6, (s.mirror ? -1 : 1) * gw * 0.7, hz(hex(0x8a93a8)),
              0.35 * (1 - s.haze));
    }
}

// All measures scale with k. The tip of the cross is 150 + 110 + 16 = 276 k above the ground, so
// the picture needs that much room there.
void Scene::church(double x, double baseY, double k, Rgb wall, Rgb wallSide, Rgb glass) {
    // Nave as a long house, with a tower at the gable end.
    HousePlan nave;
    nave.x = x;
    nave.baseY = baseY;
    nave.gableW = 70 * k;
    nave.sideW = 150 * k;
    nave.wallH = 62 * k;
    nave.roofH = 52 * k;
    nave.wall = wall;
    nave.wallSide = wallSide;
    nave.glass = glass;
    // The house's own openings are switched off, because the church puts arched windows and a
    // tower with a door in their place.
    nave.sideWindows = 0;
    nave.gableWindow = false;
    nave.door = false;
    nave.chimney = false;
    // Has to come before the painter below, since house opens and closes its own on the same
    // picture.
    house(nave);
    QPainter p(&img_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Tall arched windows along the nave.
    for (int i = 0; i < 4; ++i) {
        // Centres the four windows at 1/8, 3/8, 5/8 and 7/8 of the long wall.
        const double cx = x + nave.gableW + nave.sideW * (i + 0.5) / 4;
        const QRectF w(cx - 6 * k, baseY - 50 * k, 12 * k, 30 * k);
        window(p, w, glass, true, true, hex(0x221a1c));
        groundLight(QPointF(cx, baseY + 8 * k), 26 * k, 8 * k, glass, 0.3);
        glowAt(w.center(), 30 * k, glass, 0.3);
    }
    // Tower in front of the gable.
    const double tw = 40 * k, tx = x + nave.gableW / 2 - tw / 2, towerTop = baseY - 150 * k;
    QLinearGradient tg(tx, 0, tx + tw, 0);
    tg.setColorAt(0, qcolor(wall));
    tg.setColorAt(0.65, qcolor(scale(wall, 0.9)));
    tg.setColorAt(1, qcolor(wallSide));
    p.setBrush(tg);
    p.drawRect(QRectF(tx, towerTop, tw, baseY - towerTop));
    // Belfry and a lit door.
    window(p, QRectF(tx + tw * 0.3, towerTop + 14 * k, tw * 0.4, 22 * k), glass, true, true,
           hex(0x221a1c));
    glowAt(QPointF(tx + tw / 2, towerTop + 25 * k), 30 * k, glass, 0.35);
    // A round clock face.
    p.setBrush(qcolor(hex(0xe8e2cc)));
    p.setPen(QPen(qcolor(hex(0x2a2226)), 1.2 * k));
    p.drawEllipse(QPointF(tx + tw / 2, towerTop + 52 * k), 7 * k, 7 * k);
    p.drawLine(QPointF(tx + tw / 2, towerTop + 52 * k), QPointF(tx + tw / 2, towerTop + 47 * k));
    p.drawLine(QPointF(tx + tw / 2, towerTop + 52 * k),
               QPointF(tx + tw / 2 + 3.5 * k, towerTop + 53 * k));
    glowAt(QPointF(tx + tw / 2, towerTop + 52 * k), 12 * k, hex(0xfff0c0), 0.25);
    p.setPen(Qt::NoPen);
    const QRectF door(tx + tw * 0.28, baseY - 34 * k, tw * 0.44, 34 * k);
    // Reuses the arched window as a lit door, which also puts it into the light layer.
    window(p, door, hex(0xffb45a), true, true, hex(0x2a1810));
    groundLight(QPointF(door.center().x(), baseY + 10 * k), 40 * k, 12 * k, hex(0xffb45a), 0.45);
    // Snow ledge on the tower top, then the spire with snow on its lit side.
    const double spireTop = towerTop - 110 * k;
    QPolygonF spire;
    spire << QPointF(tx - 3 * k, towerTop) << QPointF(tx + tw + 3 * k, towerTop)
          << QPointF(tx + tw / 2, spireTop);
    QLinearGradient sg(tx, 0, tx + tw, 0);
    sg.setColorAt(0, qcolor(hex(0x3c4660)));
    sg.setColorAt(1, qcolor(hex(0x1e2234)));
    p.setBrush(sg);
    p.drawPolygon(spire);
    QPolygonF spireSnow;
    spireSnow << QPointF(tx - 4 * k, towerTop + 1) << QPointF(tx + tw / 2, spireTop + 2)
              << QPointF(tx + tw * 0.38, towerTop + 1);
    p.setBrush(qcolor(hex(0xc9d4ea), 0.85));
    p.drawPolygon(spireSnow);
    p.setBrush(qcolor(hex(0xdfe6f4)));
    p.drawRoundedRect(QRectF(tx - 5 * k, towerTop - 3 * k, tw + 10 * k, 5 * k), 2 * k, 2 * k);
    p.setPen(QPen(qcolor(hex(0x2a2630)), 2.2 * k));
    p.drawLine(QPointF(tx + tw / 2, spireTop), QPointF(tx + tw / 2, spireTop - 16 * k));
    p.drawLine(QPointF(tx + tw / 2 - 6 * k, spireTop - 10 * k),
               QPointF(tx + tw / 2 + 6 * k, spireTop - 10 * k));
}

void Scene::fence(const std::vector<double> &ground, double x0, double x1, double spacing,
                  double postH, Rgb wood, Rgb snow) {
    QPainter p(&img_);
    p.setRenderHint(QPainter::Antialiasing);
    Rng r = rng_.fork(static_cast<std::uint64_t>(x0 + x1 * 3));
    QPointF prevTop, prevMid;
    bool first = true;
    // spacing must be above zero, or the loop does not move on. The fence ends at the last post
    // that fits before x1.
    for (double x = x0; x <= x1; x += spacing) {
        const int ix = std::clamp(static_cast<int>(x), 0, width() - 1);
        // Set 2 pixels below the surface, so no gap shows under a post.
        const double g = ground[static_cast<std::size_t>(ix)] + 2;
        const double h = postH * r.range(0.85, 1.1);
        const double lean = r.range(-0.08, 0.08);
        const QPointF top(x + lean * h, g - h);
        p.setPen(QPen(qcolor(wood), std::max(1.2, postH * 0.12), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, g), top);
        // The rails meet the post at 75 and 40 percent of its height. Being measured along the
        // leaning post, they stay attached to it.
        const QPointF rail1 = QPointF(x, g) * 0.25 + top * 0.75,
                      rail2 = QPointF(x, g) * 0.6 + top * 0.4;
        // The first post has no neighbour to be joined to; from then on each post draws the rails
        // back to the one before.
        if (!first) {
            p.setPen(QPen(qcolor(wood), std::max(1.0, postH * 0.08)));
            p.drawLine(prevTop, rail1);
            p.drawLine(prevMid, rail2);
            p.setPen(QPen(qcolor(snow, 0.85), std::max(0.8, postH * 0.06)));
            // Snow lies on the upper rail, lifted slightly above it.
            p.drawLine(prevTop - QPointF(0, postH * 0.06), rail1 - QPointF(0, postH * 0.06));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor(snow));
        p.drawEllipse(top, std::max(1.2, postH * 0.1), std::max(0.9, postH * 0.06));
        prevTop = rail1;
        prevMid = rail2;
        first = false;
    }
}

// Adds the spill first and then the bloom. Clearing both layers keeps light from being added
// twice, so this may be called in mid-scene to put later objects in front of the glow. Lights
// added after that wait for the next flush.
void Scene::flushLights(double core, double halo, double haze, int haloRadius, int hazeRadius) {
    composite(img_, spill_, QPainter::CompositionMode_Plus);
    spill_.fill(Qt::transparent);
    // The sources themselves are mostly painted already, so the sharp core goes in at a quarter of
    // its strength.
    bloom(img_, light_, core * 0.25, halo, haze, haloRadius, hazeRadius);
    light_.fill(Qt::transparent);
}

QImage Scene::finished(double grain, double vignette) {
    flushLights();
    // Vignette and grain go onto a copy, so the scene itself stays free of them. A second call
    // draws different grain, because the fork moves the generator on.
    QImage out = img_.copy();
    Rng r = rng_.fork(999);
    finish(out, r, grain, vignette);
    return out.convertToFormat(QImage::Format_RGB32);
}

} // namespace picgen
