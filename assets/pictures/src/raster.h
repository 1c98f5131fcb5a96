// Pixel-level tools shared by all pictures: colours, gradients, blur, bloom and film grain.
#pragma once

#include "random.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <vector>

namespace picgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb hex(unsigned value);
Rgb mix(Rgb a, Rgb b, double t);
Rgb scale(Rgb c, double k);
Rgb add(Rgb a, Rgb b);
QColor qcolor(Rgb c, double alpha = 1.0);
double clamp01(double v);
double smoothstep(double e0, double e1, double x);

struct Stop {
    double t;
    Rgb c;
};
// Colour along piecewise-linear stops; t outside the stops takes the end colours.
Rgb sample(const std::vector<Stop> &stops, double t);

// A soft elliptical brightening of the sky, e.g. the glow around a moon or a low sun.
struct SkyGlow {
    double x, y, rx, ry;
    Rgb color;
    double strength;
};

// An ARGB32 premultiplied image the size of `size`, fully transparent.
QImage newLayer(QSize size);
// An opaque canvas of the given size.
QImage newCanvas(int width, int height);

// Vertical gradient with optional glows; dithered so JPEG output does not band.
void paintSky(QImage &img, const std::vector<Stop> &stops, const std::vector<SkyGlow> &glows,
              Rng &rng, int top = 0, int bottom = -1);

// Three box passes approximate a gaussian; works on premultiplied ARGB in place.
void blur(QImage &img, int radius, int passes = 3);

// Adds `light` to `dst` as a soft bloom: sharp core, medium halo and wide haze.
void bloom(QImage &dst, const QImage &light, double core, double halo, double haze, int haloRadius,
           int hazeRadius);

// Draws `src` over `dst` with a composition mode and opacity.
void composite(QImage &dst, const QImage &src, QPainter::CompositionMode mode,
               double opacity = 1.0);

// Fine luminance noise and a gentle vignette: the last touches of every picture.
void finish(QImage &img, Rng &rng, double grain, double vignette);

// Lowers brightness inside a rectangle with a soft edge, so overlay text stays legible.
void darkenRegion(QImage &img, QRectF rect, double amount, double feather);

} // namespace picgen
