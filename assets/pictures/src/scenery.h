// The painting kit for winter scenes: sky, terrain, trees, buildings, ice and light.
#pragma once

#include "random.h"
#include "raster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace picgen {

struct PineLook {
    Rgb body, bodyDark, snowLit, snowShade;
    double snow = 1.0; // 0 = bare needles, 1 = heavily laden
};

struct HousePlan {
    double x = 0, baseY = 0;         // left edge of the gable wall, ground line
    double gableW = 80, sideW = 120; // visible width of the gable end and of the long wall
    double wallH = 60, roofH = 45;
    Rgb wall = hex(0x5a4a44), wallSide = hex(0x3f3436), trim = hex(0x2a2022);
    Rgb glass = hex(0xffc46b);
    bool logs = false;
    int sideWindows = 2;
    bool gableWindow = true, door = true, chimney = true, lantern = false;
    double lit = 1.0; // chance that a window is lit
    bool mirror = false;
    double snow = 1.0;
    double haze = 0.0; // fades towards hazeColor, for distant buildings
    Rgb hazeColor = hex(0x30405a);
};

struct AuroraBand {
    double baseY, amplitude, freq, height, strength, phase;
    Rgb low, high;
};

class Scene {
  public:
    Scene(int width, int height, std::uint64_t seed);

    QImage &image() { return img_; }
    Rng &rng() { return rng_; }
    int width() const { return img_.width(); }
    int height() const { return img_.height(); }
    void setLightFromLeft(bool left) { lightLeft_ = left; }
    // Trees taller than `minHeight` cast a soft shadow along `perHeight` (ground offset per pixel
    // of tree height), as under a low moon.
    void setTreeShadows(QPointF perHeight, double alpha, double minHeight = 50) {
        shadowDir_ = perHeight;
        shadowAlpha_ = alpha;
        shadowMin_ = minHeight;
    }

    void sky(const std::vector<Stop> &stops, const std::vector<SkyGlow> &glows = {});
    // Stars thin out towards `horizon`; `brightness` scales the whole field.
    void stars(int count, double horizon, double brightness, double seedSalt = 1);
    void milkyWay(QPointF from, QPointF to, double width, double strength);
    void moon(double cx, double cy, double r, double glow);
    void aurora(const std::vector<AuroraBand> &bands);
    void clouds(double top, double bottom, Rgb color, double density, double alpha);

    // Ridge line y for every column, from layered noise; `peaky` sharpens crests.
    std::vector<double> ridge(double baseY, double amplitude, double freq, int octaves,
                              double peaky, std::uint64_t salt) const;
    void mountains(const std::vector<double> &top, double bottom, Rgb snowLit, Rgb snowShade,
                   Rgb rock, Rgb haze, double hazeAmount, double rockAmount);
    void silhouette(const std::vector<double> &top, double bottom, Rgb color, Rgb bottomColor);
    void snowField(const std::vector<double> &top, double bottom, Rgb far, Rgb nearLit,
                   Rgb nearShade, double driftStrength, double sparkle);
    void fog(double centerY, double halfHeight, Rgb color, double alpha, double patchiness);
    // Mirrors what is painted above `waterline` into a frozen surface below it.
    // With a mask only the area inside it freezes over, e.g. a winding river.
    void ice(double waterline, double bottom, Rgb iceColor, Rgb snowColor, double reflect,
             double snowCover, const QPainterPath *mask = nullptr);

    void pine(double x, double baseY, double h, double w, const PineLook &look);
    // A band of trees along a ridge line, `count` of them, sized by `minH`..`maxH`.
    void forest(const std::vector<double> &ground, double x0, double x1, int count, double minH,
                double maxH, const PineLook &look, double sink = 2);
    void bareTree(double x, double baseY, double h, Rgb bark, Rgb snow, double thickness);
    void house(const HousePlan &spec);
    void church(double x, double baseY, double scale, Rgb wall, Rgb wallSide, Rgb glass);
    void lamp(double x, double baseY, double h, Rgb lightColor, double strength);
    void window(QPainter &p, QRectF r, Rgb glass, bool lit, bool arched, Rgb frame);
    void glowAt(QPointF c, double radius, Rgb color, double alpha);
    void groundLight(QPointF c, double rx, double ry, Rgb color, double alpha);
    void smoke(QPointF from, double rise, double drift, Rgb color, double alpha);
    void fence(const std::vector<double> &ground, double x0, double x1, double spacing,
               double postH, Rgb wood, Rgb snow);

    // Light sources collect in a layer; flushLights() blooms them onto the picture. Call it
    // between depth layers so nearer objects are painted over the glow of farther ones.
    void flushLights(double core = 0.9, double halo = 0.8, double haze = 0.45, int haloRadius = 6,
                     int hazeRadius = 34);

    QImage finished(double grain, double vignette);

  private:
    QPainterPath pinePath(double x, double baseY, double h, double w, Rng &rng,
                          std::vector<QPolygonF> &snowLit, std::vector<QPolygonF> &snowShade,
                          double snow) const;
    void branch(QPainter &p, QPointF from, double angle, double length, double thick, int depth,
                Rgb bark, Rgb snow, Rng &rng);
    void plot(int x, int y, Rgb c, double alpha);

    QImage img_;
    QImage light_;
    QImage spill_;
    Rng rng_;
    Noise noise_;
    bool lightLeft_ = true;
    QPointF shadowDir_;
    double shadowAlpha_ = 0;
    double shadowMin_ = 50;
};

} // namespace picgen
