// Pixel-level tools shared by all pictures: colours, gradients, blur, bloom and film grain.
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace picgen {

// Holds the colour arithmetic and the whole-image passes that the painters build on. Colours
// travel as doubles on the 0 to 255 scale and may leave that range while they are mixed and
// summed; they are rounded and clamped when they become pixels. The image passes work in place on
// 32-bit pixels: sky gradient, box blur, bloom made of blurred copies, then vignette and grain.
// Passes that dither take numbers from the caller's generator for each pixel, so the image size
// affects what it yields afterwards.
Rgb hex(unsigned value) {
    return {static_cast<double>((value >> 16) & 0xFF), static_cast<double>((value >> 8) & 0xFF),
            static_cast<double>(value & 0xFF)};
}

// t is not clamped: values outside 0 to 1 run past the end colours.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }

Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The edges may be given in falling order, which turns the ramp round: smoothstep(2, -2, 1) has t
// = 0.25 and gives 0.16. They must not be equal, as their difference is the divisor.
double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Clamping comes after rounding, so over-bright sums saturate at 255 and do not wrap round to
// dark.
static int channel(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

QColor qcolor(Rgb c, double alpha) {
    return QColor(channel(c.r), channel(c.g), channel(c.b), channel(alpha * 255.0));
}

// Needs at least one stop, sorted by t. With stops at 0 and 0.5, t = 0.2 mixes 40 percent of the
// second colour. Two stops with the same t make a hard step, and the first of them applies at t
// itself.
Rgb sample(const std::vector<Stop> &stops, double t) {
    if (t <= stops.front().t)
        return stops.front().c;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            const double span = stops[i].t - stops[i - 1].t;
            return mix(stops[i - 1].c, stops[i].c, span > 0 ? (t - stops[i - 1].t) / span : 1.0);
        }
    }
    return stops.back().c;
}

QImage newLayer(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage newCanvas(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    return img;
}

void paintSky(QImage &img, const std::vector<Stop> &stops, const std::vector<SkyGlow> &glows,
              Rng &rng, int top, int bottom) {
    // A negative bottom means down to the last row.
    if (bottom < 0)
        bottom = img.height();
    const double h = img.height();
    for (int y = std::max(0, top); y < std::min(bottom, img.height()); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        // The gradient is measured over the full image height, not over top to bottom, so painting
        // a part of the rows gives the same colours as painting all of them.
        const Rgb base = sample(stops, y / h);
        for (int x = 0; x < img.width(); ++x) {
            Rgb c = base;
            for (const SkyGlow &g : glows) {
                const double dx = (x - g.x) / g.rx, dy = (y - g.y) / g.ry;
                const double d2 = dx * dx + dy * dy;
                // The glow falls off as a bell curve: at a distance of one radius 37 percent of
                // its strength is left.
                const double k = g.strength * std::exp(-d2);
                c = add(c, scale(g.color, k));
            }
            // Two draws make a triangular spread from -1 to 1. It is added equally to all three
            // channels, so it breaks up bands without tinting them.
            const double d = rng.uniform() + rng.uniform() - 1.0;
            line[x] = qRgb(channel(c.r + d), channel(c.g + d), channel(c.b + d));
        }
    }
}

// One horizontal box pass over premultiplied ARGB, edge pixels repeated.
static void boxPass(const QImage &src, QImage &dst, int radius, bool horizontal) {
    const int w = src.width(), h = src.height();
    // Rows and columns are both handled as lines, so one loop serves both directions. Each line is
    // copied to buf first.
    const int len = horizontal ? w : h, lines = horizontal ? h : w;
    std::vector<int> acc(4);
    std::vector<QRgb> buf(len);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < len; ++i)
            buf[i] = horizontal ? reinterpret_cast<const QRgb *>(src.constScanLine(l))[i]
                                : reinterpret_cast<const QRgb *>(src.constScanLine(i))[l];
        int a = 0, r = 0, g = 0, b = 0;
        // Fills the window for pixel 0; positions before the start repeat the first pixel. The
        // line must hold at least one pixel.
        for (int k = -radius; k <= radius; ++k) {
            const QRgb p = buf[std::clamp(k, 0, len - 1)];
            a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
        for (int i = 0; i < len; ++i) {
            // In premultiplied pixels no colour exceeds alpha. Dividing all four sums by the same
            // number keeps that so.
            const QRgb out = qRgba(r / window, g / window, b / window, a / window);
            if (horizontal)
                reinterpret_cast<QRgb *>(dst.scanLine(l))[i] = out;
            else
                reinterpret_cast<QRgb *>(dst.scanLine(i))[l] = out;
            // Sliding the window costs one pixel in and one out, whatever the radius. With radius
            // 2 at i = 0, pixel 3 enters and a repeated pixel 0 leaves.
            const QRgb in = buf[std::min(i + radius + 1, len - 1)];
            const QRgb gone = buf[std::max(i - radius, 0)];
            a += qAlpha(in) - qAlpha(gone);
            r += qRed(in) - qRed(gone);
            g += qGreen(in) - qGreen(gone);
            b += qBlue(in) - qBlue(gone);
        }
    }
}

// Each pass goes sideways into tmp and downwards back into img, so the result ends up in img after
// any number of passes.
void blur(QImage &img, int radius, int passes) {
    if (radius < 1)
        return;
    QImage tmp(img.size(), img.format());
    for (int p = 0; p < passes; ++p) {
        boxPass(img, tmp, radius, true);
        boxPass(tmp, img, radius, false);
    }
}

void composite(QImage &dst, const QImage &src, QPainter::CompositionMode mode, double opacity) {
    QPainter p(&dst);
    p.setCompositionMode(mode);
    p.setOpacity(opacity);
    p.drawImage(0, 0, src);
}

void bloom(QImage &dst, const QImage &light, double core, double halo, double haze, int haloRadius,
           int hazeRadius) {
    if (core > 0)
        composite(dst, light, QPainter::CompositionMode_Plus, core);
    if (halo > 0) {
        // Blurs a copy, as light is still needed unblurred for the haze.
        QImage h = light.copy();
        blur(h, haloRadius);
        composite(dst, h, QPainter::CompositionMode_Plus, halo);
    }
    if (haze > 0) {
        // Blurring a half-size copy is four times cheaper and invisible at this radius.
        QImage z = light.scaled(light.width() / 2, light.height() / 2, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
        // The radius is halved together with the image, so the haze keeps its reach at full size.
        blur(z, std::max(1, hazeRadius / 2));
        z = z.scaled(light.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        composite(dst, z, QPainter::CompositionMode_Plus, haze);
    }
}

// Writes opaque pixels, so any alpha in the image is lost.
void finish(QImage &img, Rng &rng, double grain, double vignette) {
    const double cx = img.width() / 2.0, cy = img.height() / 2.0;
    const double norm = 1.0 / (cx * cx + cy * cy);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The squared distance is 0 at the centre and 1 in the corners. There k is 1 - 1.5 *
            // vignette, so a vignette of 0.2 leaves 70 percent, but still 97 percent halfway out.
            const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) * norm;
            const double k = 1.0 - vignette * d2 * d2 * 1.2 - vignette * d2 * 0.3;
            const double n = (rng.uniform() + rng.uniform() - 1.0) * grain;
            const QRgb p = line[x];
            line[x] = qRgb(channel(qRed(p) * k + n), channel(qGreen(p) * k + n),
                           channel(qBlue(p) * k + n));
        }
    }
}

void darkenRegion(QImage &img, QRectF rect, double amount, double feather) {
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        // The distance to the rectangle is 0 inside it, where the full amount applies. Halfway
        // through the feather half of it is left: amount 0.4 gives k = 0.8. With a feather of 0
        // the test below skips every pixel, so nothing is darkened.
        const double dy = std::max({rect.top() - y, y - rect.bottom(), 0.0});
        for (int x = 0; x < img.width(); ++x) {
            const double dx = std::max({rect.left() - x, x - rect.right(), 0.0});
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d >= feather)
                continue;
            const double k = 1.0 - amount * (1.0 - smoothstep(0.0, feather, d));
            const QRgb p = line[x];
            line[x] = qRgba(channel(qRed(p) * k), channel(qGreen(p) * k), channel(qBlue(p) * k),
                            qAlpha(p));
        }
    }
}

} // namespace picgen
