// The pictures themselves: ten scenes, the start picture and the settings preview.
#include "scenes.h"

#include "scenery.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace picgen {

namespace {

// The scenes place things by literal pixel coordinates chosen for this 800 x 600 canvas, such as
// the clearing centred on x = 400 or paths ending at y = 600. Changing W or H alone would resize
// the canvas and the ground vectors but leave those objects where they are.
constexpr int W = 800, H = 600;

// Snowflakes and overlay text are drawn on top of every scene, so the bottom corners and the
// top band are kept a little darker than the picture alone would need.
void overlayCare(QImage &img) { darkenRegion(img, QRectF(-100, 600, 1000, 100), 0.3, 80); }

// Reads a ground line at a fractional column. x is truncated to a whole column and clamped, so a
// tree at x = -10 stands on the height of column 0 and x = 800 reads column 799. The vector must
// hold at least W entries, because the index is checked against W and not against v.size().
double at(const std::vector<double> &v, double x) {
    return v[static_cast<std::size_t>(std::clamp(static_cast<int>(x), 0, W - 1))];
}

// A far shore or hillside of woods: a dark band with a ragged crown of small pines.
void treeLine(Scene &s, double y, double minH, double maxH, int count, const PineLook &look,
              std::uint64_t salt) {
    // The band's upper edge lies half a small tree above y, so the pines drawn next rise out of a
    // solid dark mass instead of showing gaps between the trunks. For y = 345 and minH = 9 the
    // edge is centred on 340.5 with an amplitude of 2.25. The salt keeps the noise apart from the
    // caller's other ridges.
    auto crown = s.ridge(y - minH * 0.5, minH * 0.25, 0.03, 3, 0.3, salt);
    // The band ends at y + 2, and the lake scenes rely on that: scene 3 passes 345 and freezes
    // from 347, scene 6 passes 378 and freezes from 380, so the woods meet the ice without a strip
    // between them.
    s.silhouette(crown, y + 2, look.bodyDark, look.body);
    std::vector<double> base(static_cast<std::size_t>(W), y + 1);
    // The trees share one flat ground line, and the range runs 10 pixels past both edges so the
    // row is cut by the picture border instead of ending just short of it.
    s.forest(base, -10, W + 10, count, minH, maxH, look, 1);
}

// A long soft shadow thrown on the snow, e.g. by a tree standing in moonlight.
void castShadow(Scene &s, QPointF base, QPointF reach, double width, double alpha) {
    // The shadow is built on its own layer so that it can be softened without blurring the
    // picture. The inner scope ends the painter before blur() works on the layer.
    QImage layer = newLayer(s.image().size());
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // reach runs from the foot of the object to the far end of its shadow and must not be the
        // zero vector, since its length is the divisor here.
        const QPointF dir = reach / std::hypot(reach.x(), reach.y());
        const QPointF nrm(-dir.y() * width * 0.5, dir.x() * width * 0.5);
        QPolygonF poly;
        // The shape widens with distance: nrm is half the width at right angles to the shadow, and
        // the near end uses 0.3 of it. With a width of 120 the shadow starts 36 pixels wide at the
        // foot and ends 120 wide.
        poly << base + nrm * 0.3 << base - nrm * 0.3 << base + reach - nrm << base + reach + nrm;
        // alpha runs from 0 to 1. An alpha of 0.4 gives 102 for the trunk's shadow and 64 for the
        // crown patch below; where the two overlap on the layer they add up to a darker tone.
        p.setBrush(QColor(6, 10, 24, static_cast<int>(alpha * 255)));
        p.drawPolygon(poly);
        // The crown's shadow: a broad, thinner patch at the far end.
        p.setBrush(QColor(6, 10, 24, static_cast<int>(alpha * 160)));
        // The ellipse keeps its axes level whatever the direction of reach, so it looks like a
        // patch lying on flat ground. For a width of 120 its radii are 132 and 54.
        p.drawEllipse(base + reach * 0.82, width * 1.1, width * 0.45);
    }
    blur(layer, 4);
    composite(s.image(), layer, QPainter::CompositionMode_SourceOver);
}

// Banks of frozen water: a soft shadow on the ice under the overhanging snow, a bright lip above.
void iceBanks(Scene &s, const QPainterPath &water) {
    QImage edge = newLayer(s.image().size());
    {
        QPainter p(&edge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on the path it follows, so with the clip set to the water only the
        // inner half of the 7 pixel stroke shows, a 3.5 pixel shadow lying on the ice.
        p.setClipPath(water);
        p.setPen(QPen(qcolor(hex(0x0a1430), 0.55), 7));
        p.drawPath(water);
        p.setClipping(false);
        QPainterPath outside;
        outside.addRect(QRectF(s.image().rect()));
        // The clip is now the picture minus the water, which keeps the outer half of the same
        // outline: 1.5 of the 3 pixels, just on the snow side. Without the two clips the light
        // stroke would cover part of the shadow.
        p.setClipPath(outside.subtracted(water));
        p.setPen(QPen(qcolor(hex(0xb4c8e8), 0.45), 3));
        p.drawPath(water);
    }
    blur(edge, 1);
    composite(s.image(), edge, QPainter::CompositionMode_SourceOver);
}

PineLook nightPine(double haze, Rgb hazeColor) {
    PineLook l;
    l.body = mix(hex(0x1d3030), hazeColor, haze);
    l.bodyDark = mix(hex(0x0c1418), hazeColor, haze);
    l.snowLit = mix(hex(0xd4deef), hazeColor, haze * 0.8);
    l.snowShade = mix(hex(0x7d8db0), hazeColor, haze * 0.8);
    return l;
}

// A town house seen straight on: windows in rows, a stepped or pitched top capped with snow.
void facade(Scene &s, QRectF r, Rgb wall, bool stepped, double litChance, Rng &rng) {
    // r is the wall alone; the top rises above r.top() by 0.45 of the width, so a house 100 wide
    // needs another 45 pixels of room above its rectangle. rng is the caller's own generator,
    // which the caller also uses for house sizes, so adding or removing a draw in here changes the
    // houses that follow.
    QImage &img = s.image();
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QPainterPath body;
        body.addRect(r);
        const double roofH = r.width() * 0.45;
        QPainterPath top;
        if (stepped) {
            // The gable is cut into five equal steps. For a width of 100 and roofH of 45 they are
            // 20 wide and rise 15, 30, 45, 30 and 15 pixels above the wall: the first loop climbs
            // two steps, the middle pair of points is the top, and the second loop comes down
            // again.
            const double st = r.width() / 5;
            top.moveTo(r.left(), r.top());
            for (int i = 0; i < 2; ++i) {
                top.lineTo(r.left() + st * i, r.top() - roofH * (i + 1) / 3);
                top.lineTo(r.left() + st * (i + 1), r.top() - roofH * (i + 1) / 3);
            }
            top.lineTo(r.left() + st * 2, r.top() - roofH);
            top.lineTo(r.left() + st * 3, r.top() - roofH);
            for (int i = 2; i >= 1; --i) {
                top.lineTo(r.left() + st * (5 - i), r.top() - roofH * i / 3);
                top.lineTo(r.left() + st * (5 - i + 1), r.top() - roofH * i / 3);
            }
            top.lineTo(r.right(), r.top());
        } else {
            // The pitched roof overhangs the wall by 4 pixels on both sides as eaves.
            top.moveTo(r.left() - 4, r.top());
            top.lineTo(r.center().x(), r.top() - roofH);
            top.lineTo(r.right() + 4, r.top());
        }
        top.closeSubpath();
        // The gradient runs from the tip of the roof to the foot of the wall, so a stepped gable
        // and the wall under it share one continuous shading.
        QLinearGradient g(0, r.top() - roofH, 0, r.bottom());
        g.setColorAt(0, qcolor(scale(wall, 0.7)));
        g.setColorAt(0.5, qcolor(wall));
        g.setColorAt(1, qcolor(scale(wall, 0.8)));
        p.setBrush(g);
        // A stepped gable is the same masonry as the wall, so the two are united into one shape
        // and no antialiased seam shows between them. A pitched roof has its own colour and is
        // drawn separately, so an empty path is united here instead.
        p.drawPath(body.united(stepped ? top : QPainterPath()));
        if (!stepped) {
            p.setBrush(qcolor(hex(0x2a2430)));
            p.drawPath(top);
            // Snow thick on both slopes.
            QPainterPath snow;
            // The outline goes up and down the outside of the slopes, then back along the inside.
            // It is 11 pixels deep at the ridge, from 5 above the tip to 6 below it, and reaches 2
            // pixels past the eaves.
            snow.moveTo(r.left() - 6, r.top() + 2);
            snow.lineTo(r.center().x(), r.top() - roofH - 5);
            snow.lineTo(r.right() + 6, r.top() + 2);
            snow.lineTo(r.right() - 2, r.top() - 3);
            snow.lineTo(r.center().x(), r.top() - roofH + 6);
            snow.lineTo(r.left() + 2, r.top() - 3);
            snow.closeSubpath();
            QLinearGradient sg(r.left(), 0, r.right(), 0);
            sg.setColorAt(0, qcolor(hex(0xdde5f3)));
            sg.setColorAt(1, qcolor(hex(0x9eacc8)));
            p.setBrush(sg);
            p.drawPath(snow);
        } else {
            // Snow on every step.
            const double st = r.width() / 5;
            p.setBrush(qcolor(hex(0xd5deee)));
            for (int i = 0; i < 5; ++i) {
                // Counts the steps from the nearer side: i = 0 to 4 gives levels 1, 2, 3, 2, 1.
                // These heights must agree with the steps of the gable path above, or the snow
                // caps float off the masonry.
                const int lvl = std::min(i, 4 - i) + 1;
                const double y = r.top() - roofH * std::min(lvl, 3) / 3.0;
                p.drawRoundedRect(QRectF(r.left() + st * i - 1, y - 3, st + 2, 5), 2, 2);
            }
        }
        // Cornice line.
        p.setBrush(qcolor(scale(wall, 0.55)));
        // The cornice sits at 0.62 of the wall height, between the window rows centred at 0.3 and
        // 0.78. Window height is capped at 0.2 of the wall, so the upper row ends at 0.4 and the
        // lower one starts at 0.68 and neither touches it.
        p.drawRect(QRectF(r.left() - 2, r.top() + r.height() * 0.62, r.width() + 4, 3));
        p.setBrush(qcolor(hex(0xc8d2e6)));
        p.drawRoundedRect(QRectF(r.left() - 3, r.top() + r.height() * 0.62 - 2.5, r.width() + 6, 3),
                          1.5, 1.5);
        // One column for each 30 pixels of width, but at least two. A house 100 wide gets 3
        // columns with windows 14 wide, and 23.8 high unless a low wall limits them to a fifth of
        // its height.
        const int cols = std::max(2, static_cast<int>(r.width() / 30));
        const double ww = r.width() / cols * 0.42, wh = std::min(r.height() * 0.2, ww * 1.7);
        for (int row = 0; row < 2; ++row) {
            for (int c = 0; c < cols; ++c) {
                const double cx = r.left() + r.width() * (c + 0.5) / cols;
                const double cy = r.top() + r.height() * (row == 0 ? 0.3 : 0.78);
                const QRectF wr(cx - ww / 2, cy - wh / 2, ww, wh);
                // Both draws are made for unlit windows too, so the number of calls per window
                // does not depend on litChance. Skipping the colour draw for dark windows would
                // shift the random values of the windows and houses after them.
                const bool lit = rng.uniform() < litChance;
                const Rgb glass = rng.chance(0.3) ? hex(0xffd890) : hex(0xffb860);
                // The scene's window() gets the painter already open on the image, since Qt allows
                // one active painter per image at a time. The arched opening is in the lower row
                // at column cols / 2, the middle one of three.
                s.window(p, wr, glass, lit, row == 1 && c == cols / 2, hex(0x1e1a20));
                // Pen and brush are set again for the sill because window() has been using the
                // same painter.
                p.setPen(Qt::NoPen);
                p.setBrush(qcolor(hex(0xc0cbe0)));
                p.drawRoundedRect(QRectF(wr.left() - 1.5, wr.bottom(), wr.width() + 3, 2.2), 1, 1);
                if (lit)
                    s.glowAt(wr.center(), wh * 1.5, glass, 0.25);
            }
        }
    }
}

void christmasTree(Scene &s, double x, double baseY, double h) {
    PineLook look;
    look.body = hex(0x1f4a34);
    look.bodyDark = hex(0x0c2016);
    look.snowLit = hex(0xe4ebf5);
    look.snowShade = hex(0x93a3c0);
    look.snow = 0.7;
    // The tree is painted before the painter below is opened on the same image, and the lights
    // must follow it so that they lie on top of the branches.
    s.pine(x, baseY, h, h * 0.5, look);
    // The stray bulbs draw from a fork of the scene's generator, separate from the one used by the
    // caller for the houses.
    Rng r = s.rng().fork(4711);
    QPainter p(&s.image());
    p.setRenderHint(QPainter::Antialiasing);
    const Rgb colors[] = {hex(0xffd070), hex(0xff6048), hex(0x70c8ff),
                          hex(0xffe0a0), hex(0xff9040), hex(0xa0ff90)};
    // Garlands of lights spiral down the tree; a few stray bulbs sit between them.
    for (int loop = 0; loop < 7; ++loop) {
        // Seven garlands start between 0.88 and 0.16 of the height above the foot. For a 300 pixel
        // tree standing at 472 the first starts at y = 208, the others follow 36 pixels apart, and
        // the last starts at 424.
        const double y0 = baseY - h * 0.88 + loop * h * 0.12;
        for (int i = 0; i <= 14; ++i) {
            const double t = i / 14.0;
            // Each garland drops by 0.08 h from left to right and sags by up to 0.03 h in the
            // middle, which is 24 and 9 pixels on a 300 pixel tree. The slant makes separate
            // strings read as one spiral.
            const double yy = y0 + t * h * 0.08 + std::sin(t * 3.14159) * h * 0.03;
            // Half the tree's width at this height, growing evenly from zero at the tip to 0.25 h
            // at the foot, which matches the width of 0.5 h given to pine(). At 36 pixels below
            // the tip of a 300 pixel tree it is 9, and the garland uses 0.9 of that to stay within
            // the branches.
            const double half = h * 0.25 * (yy - (baseY - h)) / h;
            const double xx = x - half * 0.9 + t * half * 1.8;
            // The factor 3 shifts the six colours by half the palette from one garland to the
            // next, so equal colours do not line up down the tree.
            const Rgb c = colors[(loop * 3 + i) % 6];
            p.setPen(Qt::NoPen);
            p.setBrush(qcolor(add(c, Rgb{40, 40, 40})));
            p.drawEllipse(QPointF(xx, yy), 1.6, 1.6);
            s.glowAt(QPointF(xx, yy), 9, c, 0.55);
        }
    }
    for (int i = 0; i < 30; ++i) {
        // Strays keep between 0.1 and 0.85 of the height and use a slightly narrower cone, so they
        // do not hang off the outline. They are drawn without an outline because the pen is still
        // off from the garland loop.
        const double yy = baseY - r.range(h * 0.1, h * 0.85);
        const double half = h * 0.23 * (yy - (baseY - h)) / h;
        const double xx = x + r.range(-half, half);
        const Rgb c = colors[r.below(6)];
        p.setBrush(qcolor(c));
        p.drawEllipse(QPointF(xx, yy), 2.4, 2.4);
        s.glowAt(QPointF(xx, yy), 6, c, 0.3);
    }
    // The star on top.
    const QPointF top(x, baseY - h - 6);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting straight up because y grows downwards. Radii of 11
        // and 4.5 take turns, which gives five tips with notches between them.
        const double a = -3.14159 / 2 + i * 3.14159 / 5;
        const double rr = (i % 2 == 0) ? 11 : 4.5;
        star << top + QPointF(std::cos(a) * rr, std::sin(a) * rr);
    }
    p.setBrush(qcolor(hex(0xfff0b0)));
    p.drawPolygon(star);
    s.glowAt(top, 60, hex(0xffe6a0), 0.7);
}

// A dark bay horse walking left, pulling a closed carriage with lanterns and a driver.
void horseAndCarriage(Scene &s, double x, double baseY, double hh) {
    QImage &img = s.image();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Maps the figure's own units to pixels: one unit is hh, u runs right from x and a negative v
    // goes up from the ground line. With x = 480, baseY = 548 and hh = 86, P(-1, -1) is (394,
    // 462). Sizes and pen widths below are multiplied by hh as well, so the whole group scales
    // with it.
    auto P = [&](double u, double v) { return QPointF(x + u * hh, baseY + v * hh); };
    const Rgb coat = hex(0x2b1c17), coatLit = hex(0x5a3a2a), dark = hex(0x120c0c);
    const Rgb body = hex(0x3a1416), trim = hex(0xb8914a);

    // Carriage first: the horse walks in front of its shafts.
    const double rearR = 0.44, frontR = 0.32;
    // Draws one wheel of radius r standing on the ground: the hub lies r above the ground line, so
    // the rim touches it. The order is rim, twelve spokes 30 degrees apart, snow, hub. The pen is
    // left switched off for the code that follows.
    auto wheel = [&](double u, double r) {
        const QPointF c = P(u, -r);
        p.setPen(QPen(qcolor(hex(0x1c1210)), hh * 0.045));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r * hh, r * hh);
        p.setPen(QPen(qcolor(hex(0x2a1c16)), hh * 0.018));
        for (int i = 0; i < 12; ++i) {
            const double a = i * 3.14159 / 6;
            p.drawLine(c, c + QPointF(std::cos(a), std::sin(a)) * r * hh);
        }
        p.setPen(QPen(qcolor(hex(0xd9e2f0), 0.8), hh * 0.02));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this runs from 30 to 150 degrees and puts the snow on the upper part of the rim.
        p.drawArc(QRectF(c.x() - r * hh, c.y() - r * hh, 2 * r * hh, 2 * r * hh), 30 * 16,
                  120 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(qcolor(hex(0x1c1210)));
        p.drawEllipse(c, hh * 0.05, hh * 0.05);
    };
    // Shadow on the snow.
    {
        // One shadow serves horse and carriage: centred at u = 0.9 with a reach of 1.8 it spans
        // -0.9 to 2.7. The gradient is round while the ellipse is flat, so the shadow fades mainly
        // towards its two ends.
        QRadialGradient g(P(0.9, 0), hh * 1.8);
        g.setColorAt(0, qcolor(Rgb{8, 10, 20}, 0.5));
        g.setColorAt(1, qcolor(Rgb{8, 10, 20}, 0));
        p.setBrush(g);
        p.drawEllipse(P(0.9, 0.02), hh * 1.8, hh * 0.12);
    }
    // The rear wheel is drawn before the cab, which then overlaps it. The front wheel has to wait
    // until the cab and the driver's box are done, because it stands in front of them.
    wheel(2.05, rearR);
    // Cab body with rounded roof.
    QPainterPath cab;
    cab.moveTo(P(1.2, -0.55));
    cab.lineTo(P(1.15, -1.35));
    cab.quadTo(P(1.2, -1.55), P(1.45, -1.56));
    cab.lineTo(P(2.25, -1.56));
    cab.quadTo(P(2.42, -1.55), P(2.42, -1.35));
    cab.lineTo(P(2.36, -0.7));
    cab.quadTo(P(2.3, -0.5), P(2.0, -0.5));
    cab.closeSubpath();
    {
        QLinearGradient g(P(0, -1.56), P(0, -0.5));
        g.setColorAt(0, qcolor(scale(body, 0.8)));
        g.setColorAt(0.5, qcolor(body));
        g.setColorAt(1, qcolor(scale(body, 0.6)));
        p.setBrush(g);
        p.drawPath(cab);
    }
    p.setPen(QPen(qcolor(trim), hh * 0.018));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(P(1.3, -1.4), P(2.28, -0.68)), hh * 0.06, hh * 0.06);
    p.setPen(Qt::NoPen);
    // Lit window.
    const QRectF win(P(1.55, -1.38), P(2.05, -1.0));
    // Passes p on, since a second painter cannot be active on the same image. The window is lit
    // unconditionally, unlike those of the houses.
    s.window(p, win, hex(0xffc470), true, false, hex(0x1a0c0c));
    // Snow on the roof.
    QPainterPath roofSnow;
    roofSnow.moveTo(P(1.12, -1.45));
    roofSnow.quadTo(P(1.2, -1.68), P(1.5, -1.68));
    roofSnow.lineTo(P(2.25, -1.68));
    roofSnow.quadTo(P(2.5, -1.66), P(2.46, -1.45));
    roofSnow.quadTo(P(2.3, -1.5), P(1.8, -1.52));
    roofSnow.quadTo(P(1.3, -1.52), P(1.12, -1.45));
    {
        QLinearGradient g(P(0, -1.68), P(0, -1.45));
        g.setColorAt(0, qcolor(hex(0xe8eef8)));
        g.setColorAt(1, qcolor(hex(0x9aa8c4)));
        p.setBrush(g);
        p.drawPath(roofSnow);
    }
    // Driver's box and the driver in a long coat and top hat.
    p.setBrush(qcolor(hex(0x1c0e0e)));
    p.drawRect(QRectF(P(0.8, -1.02), P(1.2, -0.9)));
    p.drawRect(QRectF(P(0.95, -0.9), P(1.2, -0.55)));
    p.setBrush(qcolor(hex(0x15131a)));
    QPainterPath driver;
    driver.moveTo(P(0.98, -1.0));
    driver.lineTo(P(0.92, -1.35));
    driver.quadTo(P(0.95, -1.5), P(1.05, -1.5));
    driver.quadTo(P(1.14, -1.48), P(1.14, -1.3));
    driver.lineTo(P(1.16, -1.0));
    driver.closeSubpath();
    p.drawPath(driver);
    p.drawEllipse(P(1.03, -1.56), hh * 0.065, hh * 0.07);
    p.drawRect(QRectF(P(0.98, -1.78), P(1.09, -1.6)));
    p.drawRect(QRectF(P(0.95, -1.62), P(1.12, -1.6)));
    p.setBrush(qcolor(hex(0x8a2a2a)));
    p.drawRect(QRectF(P(0.97, -1.5), P(1.11, -1.46))); // scarf
    // Reins.
    p.setPen(QPen(qcolor(hex(0x1a1010)), hh * 0.012));
    p.setBrush(Qt::NoBrush);
    QPainterPath reins;
    reins.moveTo(P(0.93, -1.25));
    reins.quadTo(P(0.3, -1.05), P(-0.72, -1.3));
    p.drawPath(reins);
    p.setPen(Qt::NoPen);
    wheel(1.02, frontR);
    // Shafts.
    p.setPen(QPen(qcolor(hex(0x24140e)), hh * 0.035, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(P(1.0, -0.62), P(-0.35, -0.82));
    p.setPen(Qt::NoPen);
    // Lanterns at the front corner of the cab.
    const QPointF lantern = P(1.16, -1.22);
    p.setBrush(qcolor(hex(0x15100e)));
    // Both rectangles start half their own size up and left of the lantern point, so the bright
    // pane sits centred in the dark housing and leaves a rim around it.
    p.drawRect(QRectF(lantern - QPointF(hh * 0.045, hh * 0.07), QSizeF(hh * 0.09, hh * 0.14)));
    p.setBrush(qcolor(hex(0xffe2a0)));
    p.drawRect(QRectF(lantern - QPointF(hh * 0.03, hh * 0.05), QSizeF(hh * 0.06, hh * 0.1)));
    // The lamp needs both calls: glowAt() for the halo in the air and groundLight() for the warm
    // pool on the snow at its foot.
    s.glowAt(lantern, hh * 0.9, hex(0xffc070), 0.8);
    s.groundLight(P(1.0, 0.02), hh * 1.3, hh * 0.16, hex(0xffb060), 0.4);
    const QPointF lantern2 = P(2.4, -1.2);
    p.setBrush(qcolor(hex(0xffd890)));
    p.drawRect(QRectF(lantern2 - QPointF(hh * 0.025, hh * 0.045), QSizeF(hh * 0.05, hh * 0.09)));
    s.glowAt(lantern2, hh * 0.5, hex(0xffb060), 0.5);

    // The horse: one silhouette of rounded parts, then a rim of lantern light along its back.
    QPainterPath horse;
    // The body parts overlap heavily. With Qt's default odd-even rule, areas covered twice would
    // become holes; the winding rule keeps them filled.
    horse.setFillRule(Qt::WindingFill);
    horse.addEllipse(P(0.05, -0.86), hh * 0.55, hh * 0.25);
    horse.addEllipse(P(0.38, -0.86), hh * 0.24, hh * 0.26);
    horse.addEllipse(P(-0.35, -0.87), hh * 0.22, hh * 0.24);
    QPolygonF neck;
    neck << P(-0.25, -1.02) << P(-0.45, -1.32) << P(-0.6, -1.52) << P(-0.7, -1.58)
         << P(-0.69, -1.68) << P(-0.74, -1.62) << P(-0.8, -1.58) << P(-0.95, -1.42)
         << P(-1.06, -1.26) << P(-1.09, -1.17) << P(-1.05, -1.12) << P(-0.94, -1.15)
         << P(-0.84, -1.2) << P(-0.74, -1.18) << P(-0.62, -0.98) << P(-0.52, -0.78)
         << P(-0.3, -0.7);
    horse.addPolygon(neck);
    // A leg is a line through three points from the body down to the hoof. The stroker turns that
    // line into a filled outline, so it can join the horse's path and share its gradient. w is in
    // units of hh: 0.085 is about 7 pixels at hh = 86.
    auto leg = [&](QPointF a, QPointF b, QPointF c, double w) {
        QPainterPath lp;
        lp.moveTo(a);
        lp.lineTo(b);
        lp.lineTo(c);
        QPainterPathStroker st;
        st.setWidth(w * hh);
        st.setCapStyle(Qt::RoundCap);
        st.setJoinStyle(Qt::RoundJoin);
        horse.addPath(st.createStroke(lp));
    };
    leg(P(-0.42, -0.75), P(-0.44, -0.35), P(-0.42, -0.03), 0.085);
    // This foreleg ends at v = -0.2, clear of the ground, which makes the horse walk. The hoof
    // list below has entries for the three standing legs; if a leg moves, its entry must move too.
    leg(P(-0.3, -0.75), P(-0.45, -0.42), P(-0.36, -0.2), 0.08);
    leg(P(0.42, -0.8), P(0.5, -0.4), P(0.44, -0.03), 0.09);
    leg(P(0.3, -0.8), P(0.36, -0.42), P(0.26, -0.05), 0.085);
    {
        QLinearGradient g(P(0, -1.6), P(0, -0.2));
        g.setColorAt(0, qcolor(coatLit));
        g.setColorAt(0.35, qcolor(coat));
        g.setColorAt(1, qcolor(dark));
        p.setBrush(g);
        // simplified() merges the parts into a single outline, so the gradient fills one shape
        // without antialiased seams between neck, body and legs.
        p.drawPath(horse.simplified());
    }
    // Hooves.
    p.setBrush(qcolor(hex(0x0c0808)));
    for (double u : {-0.42, 0.44, 0.26})
        p.drawRoundedRect(QRectF(P(u - 0.05, -0.07), P(u + 0.05, 0.0)), 2, 2);
    // Mane and tail.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(qcolor(hex(0x100a0a)), hh * 0.07, Qt::SolidLine, Qt::RoundCap));
    QPainterPath mane;
    mane.moveTo(P(-0.68, -1.6));
    mane.quadTo(P(-0.45, -1.45), P(-0.28, -1.08));
    p.drawPath(mane);
    QPainterPath tail;
    tail.moveTo(P(0.6, -0.98));
    tail.quadTo(P(0.75, -0.75), P(0.68, -0.42));
    p.setPen(QPen(qcolor(hex(0x100a0a)), hh * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(tail);
    // Red blanket with a gold border and the collar.
    p.setPen(QPen(qcolor(trim), hh * 0.015));
    QLinearGradient bg(P(0, -1.1), P(0, -0.7));
    bg.setColorAt(0, qcolor(hex(0x9a2a24)));
    bg.setColorAt(1, qcolor(hex(0x4a1010)));
    p.setBrush(bg);
    QPainterPath blanket;
    blanket.moveTo(P(-0.15, -1.1));
    blanket.quadTo(P(0.15, -1.14), P(0.45, -1.1));
    blanket.lineTo(P(0.4, -0.72));
    blanket.quadTo(P(0.15, -0.66), P(-0.12, -0.72));
    blanket.closeSubpath();
    p.drawPath(blanket);
    p.setPen(QPen(qcolor(hex(0x1a100c)), hh * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(P(-0.5, -1.2), P(-0.42, -0.85));
    p.setPen(QPen(qcolor(trim), hh * 0.02));
    // Places four studs, at v = -1.12, -1.04, -0.96 and -0.88. Their u grows with v, so the row
    // leans the same way as the collar under it.
    for (double v = -1.12; v < -0.86; v += 0.08)
        p.drawPoint(P(-0.47 + (v + 1.2) * 0.2, v));
    // Rim light: the lanterns behind catch the back and neck.
    p.setPen(QPen(qcolor(hex(0xd8a070), 0.55), hh * 0.02, Qt::SolidLine, Qt::RoundCap));
    QPainterPath rim;
    rim.moveTo(P(0.55, -1.05));
    rim.quadTo(P(0.2, -1.16), P(-0.15, -1.1));
    p.drawPath(rim);
    // Breath in the cold air.
    p.end();
    s.smoke(P(-1.1, -1.15), hh * 0.3, -hh * 0.4, hex(0xaab4c8), 0.25);
}

void scene1Village(Scene &s) {
    const Rgb hazeC = hex(0x34466c);
    s.sky(
        {{0.0, hex(0x040814)}, {0.3, hex(0x0b1530)}, {0.52, hex(0x1e2d52)}, {0.62, hex(0x3a4a70)}},
        {{640, 95, 160, 140, hex(0x2a3860), 0.6}});
    s.stars(1100, 360, 0.9);
    s.moon(640, 95, 20, 0.9);
    // Stars and moon are bloomed into the sky before any land is drawn. If they waited for a later
    // flush, their glow would lie over the mountains.
    s.flushLights();
    // The moon stands on the right, so shadows fall to the left and towards the viewer. A 330
    // pixel pine reaches 148.5 pixels left and about 40 down. With the default minimum of 50 the
    // small distant trees cast none. The setting has to be in place before the trees are drawn.
    s.setTreeShadows(QPointF(-0.45, 0.12), 0.3);
    const auto far = s.ridge(350, 30, 0.004, 4, 0.4, 1);
    s.mountains(far, 420, hex(0x7d8fb5), hex(0x4a5b82), hex(0x2a3450), hazeC, 0.35, 0.25);
    s.forest(far, 0, W, 160, 7, 15, nightPine(0.55, hazeC), 3);
    s.fog(372, 14, hex(0x40527a), 0.45, 0.6);
    const auto mid = s.ridge(405, 20, 0.003, 3, 0.0, 2);
    // The field is filled right down to the bottom edge; nearer layers simply paint over its lower
    // part, so no gap can open where two ridges dip.
    s.snowField(mid, H, hex(0x66789e), hex(0x8e9fc2), hex(0x4e5e84), 0.35, 0.0);
    // Houses scattered on the middle slope, each a little hazy.
    struct H1 {
        double x, w, side;
        bool mirror;
    };
    for (const H1 &h : {H1{60, 34, 50, false}, H1{190, 40, 60, true}, H1{330, 30, 44, false},
                        H1{560, 38, 58, false}, H1{690, 32, 46, true}}) {
        HousePlan hs;
        hs.x = h.x;
        // The base is read from the slope a little inside the house and set 4 pixels lower, so the
        // walls sink into the snow rather than hover where the ground falls away. Wall and roof
        // follow from the width: 40 wide gives a wall of 28 and a roof of 22.
        hs.baseY = at(mid, h.x + 30) + 4;
        hs.gableW = h.w;
        hs.sideW = h.side;
        hs.wallH = h.w * 0.7;
        hs.roofH = h.w * 0.55;
        hs.haze = 0.25;
        hs.hazeColor = hazeC;
        hs.sideWindows = 2;
        hs.mirror = h.mirror;
        hs.lit = 0.85;
        s.house(hs);
    }
    s.forest(mid, 0, W, 26, 24, 46, nightPine(0.25, hazeC), 3);
    // The village's lights are bloomed before the near slope is painted, so that slope and the big
    // house cover the glow where they stand in front of it.
    s.flushLights();
    const auto nearR = s.ridge(470, 22, 0.0025, 3, 0.0, 3);
    s.snowField(nearR, H, hex(0x7a8cb2), hex(0xa5b5d6), hex(0x54648c), 0.4, 0.5);
    HousePlan big;
    big.x = 250;
    big.baseY = at(nearR, 330) + 8;
    big.gableW = 110;
    big.sideW = 170;
    big.wallH = 80;
    big.roofH = 70;
    big.wall = hex(0x6b4e44);
    big.wallSide = hex(0x47363a);
    big.sideWindows = 3;
    big.lantern = true;
    s.house(big);
    s.fence(nearR, 20, 230, 26, 26, hex(0x2a2024), hex(0xcfd8ea));
    PineLook nearLook = nightPine(0.0, hazeC);
    // Near trees stand well below the ridge line, and a lower foot reads as closer. The tallest
    // ones get the largest offsets, such as 60 for the 330 pixel pine.
    s.pine(80, at(nearR, 80) + 30, 220, 100, nearLook);
    s.pine(610, at(nearR, 610) + 20, 190, 90, nearLook);
    s.pine(700, at(nearR, 700) + 60, 330, 140, nearLook);
    s.pine(-10, at(nearR, 0) + 100, 360, 150, nearLook);
    s.flushLights();
}

void scene2Forest(Scene &s) {
    const Rgb hazeC = hex(0x2c4a5e);
    s.sky({{0.0, hex(0x03070f)}, {0.35, hex(0x0a1a2a)}, {0.6, hex(0x1c3a4e)}},
          {{420, 170, 240, 200, hex(0x2a5068), 0.7}});
    s.stars(500, 300, 0.7);
    s.moon(420, 150, 26, 1.0);
    s.flushLights(0.9, 0.9, 0.7);
    // The moon hangs behind the clearing, so shadows come almost straight towards the viewer. The
    // minimum height of 45 leaves the farthest row, 22 to 40 pixels tall, without shadows.
    s.setTreeShadows(QPointF(-0.03, 0.35), 0.35, 45);
    // Rows of pines from far to near, each darker and larger, fog between them; a clearing
    // opens in the middle so the moonlit snow leads the eye in.
    struct Row {
        double y, haze, minH, maxH;
        int count;
        double gap;
    };
    // The order matters: rows are painted in sequence and each snow field covers the ground of
    // those before it, so they must run from far to near. gap is the width of the clearing in
    // pixels, with 0 for an unbroken row.
    const Row rows[] = {{325, 0.8, 22, 40, 120, 0},
                        {345, 0.62, 35, 60, 80, 0},
                        {372, 0.44, 60, 100, 44, 150},
                        {410, 0.24, 110, 170, 18, 250},
                        {470, 0.05, 250, 360, 6, 420}};
    int salt = 10;
    // Each pass lays down ground, then trees, then fog, so the fog veils this row and the farther
    // ones while the next row stands clear in front. The running salt, 10 to 14, gives each row
    // its own ground shape.
    for (const Row &row : rows) {
        const auto ground =
            s.ridge(row.y, 6 + row.y * 0.02, 0.004, 3, 0, static_cast<std::uint64_t>(salt++));
        s.snowField(ground, H, mix(hex(0x6a88a0), hazeC, row.haze * 0.6),
                    mix(hex(0x9ab8cc), hazeC, row.haze * 0.6),
                    mix(hex(0x44647e), hazeC, row.haze * 0.6), 0.3, row.haze < 0.3 ? 0.4 : 0);
        const PineLook look = nightPine(row.haze, hazeC);
        if (row.gap <= 0) {
            s.forest(ground, -30, W + 30, row.count, row.minH, row.maxH, look, 3);
        } else {
            // The clearing is centred on x = 400 and the count is split between its sides. A gap
            // of 150 ends the left wood at 325 and starts the right one at 475, with 22 of the 44
            // trees on each. An odd count would lose one tree to the integer division.
            s.forest(ground, -60, 400 - row.gap / 2, row.count / 2, row.minH, row.maxH, look, 3);
            s.forest(ground, 400 + row.gap / 2, W + 60, row.count / 2, row.minH, row.maxH, look, 3);
        }
        // The nearest row, at haze 0.05, gets no fog. For the others the bank grows thicker as
        // they come closer: its half height is 10 at haze 0.8 and 21.2 at haze 0.24.
        if (row.haze > 0.1)
            s.fog(row.y + 6, 10 + (0.8 - row.haze) * 20, mix(hex(0x3d6078), hazeC, 0.4), 0.3, 0.6);
    }
    s.groundLight(QPointF(410, 470), 140, 40, hex(0x6080a0), 0.3);
    // Two big trees close by frame the clearing.
    s.setTreeShadows(QPointF(0.05, 0.3), 0.35, 45);
    // The feet of these two trees lie below the bottom edge at 600, so the picture cuts off their
    // trunks and they seem to stand beside the viewer.
    s.pine(30, 640, 470, 180, nightPine(0, hazeC));
    s.pine(790, 630, 420, 170, nightPine(0, hazeC));
    s.flushLights();
}

void scene3Lake(Scene &s) {
    s.setLightFromLeft(false);
    const Rgb hazeC = hex(0x5a5878);
    s.sky({{0.0, hex(0x070b22)},
           {0.22, hex(0x171c44)},
           {0.42, hex(0x3f3c68)},
           {0.52, hex(0x7a6382)},
           {0.58, hex(0xa47e88)}},
          {{620, 330, 260, 90, hex(0x6a4a50), 0.5}});
    s.stars(260, 160, 0.55);
    s.flushLights();
    const auto peaks = s.ridge(250, 120, 0.0045, 5, 0.65, 21);
    s.mountains(peaks, 345, hex(0xd9b3b8), hex(0x4e5478), hex(0x2a2838), hazeC, 0.28, 0.6);
    const auto second = s.ridge(300, 45, 0.006, 4, 0.5, 22);
    s.mountains(second, 345, hex(0xb898a8), hex(0x3e4466), hex(0x262a40), hex(0x4a4a6a), 0.4, 0.5);
    s.fog(335, 12, hex(0x6a6688), 0.5, 0.5);
    treeLine(s, 345, 9, 28, 300, nightPine(0.5, hex(0x3a3c5a)), 24);
    // ice() mirrors what is already painted, so sky, mountains and woods must be finished by now.
    // The near shore and its trees come afterwards; drawn earlier, they would be caught up in the
    // reflection.
    s.ice(347, H, hex(0x3a4466), hex(0x9aa6c6), 0.75, 0.35);
    const auto nearR = s.ridge(485, 18, 0.004, 3, 0.1, 23);
    s.snowField(nearR, H, hex(0x8a90b4), hex(0xb2b6d6), hex(0x565c84), 0.45, 0.4);
    s.pine(60, at(nearR, 60) + 50, 300, 120, nightPine(0.0, hazeC));
    s.pine(150, at(nearR, 150) + 35, 210, 85, nightPine(0.0, hazeC));
    s.bareTree(690, at(nearR, 690) + 20, 220, hex(0x1a1420), hex(0xc8cce0), 7);
    s.flushLights();
}

void scene4Moonfield(Scene &s) {
    s.sky({{0.0, hex(0x030712)}, {0.4, hex(0x0d1a38)}, {0.62, hex(0x24385e)}},
          {{560, 140, 220, 200, hex(0x2e4670), 0.75}});
    s.stars(700, 330, 0.8);
    s.moon(560, 140, 38, 1.2);
    s.flushLights(0.9, 1.0, 0.7);
    const auto horizon = s.ridge(360, 12, 0.003, 3, 0, 31);
    s.silhouette(horizon, 380, hex(0x1a2640), hex(0x24324e));
    treeLine(s, 366, 6, 16, 220, nightPine(0.45, hex(0x1e2c48)), 34);
    const auto f1 = s.ridge(380, 8, 0.003, 3, 0, 32);
    s.snowField(f1, H, hex(0x51648c), hex(0x8a9cc4), hex(0x4a5a82), 0.3, 0);
    // A farm far across the fields, its windows the only warm light.
    HousePlan farm;
    farm.x = 690;
    farm.baseY = at(f1, 700) + 4;
    farm.gableW = 18;
    farm.sideW = 26;
    farm.wallH = 12;
    farm.roofH = 10;
    farm.haze = 0.35;
    farm.hazeColor = hex(0x33476e);
    farm.sideWindows = 2;
    farm.door = false;
    s.house(farm);
    // The farm's windows are only a few pixels in size, so their light is flushed on its own with
    // radii of 4 and 20 in place of the usual 6 and 34. A wider bloom would swamp the building.
    s.flushLights(1.0, 1.0, 0.5, 4, 20);
    const auto f2 = s.ridge(440, 30, 0.002, 3, 0, 33);
    s.snowField(f2, H, hex(0x6a7ca4), hex(0xa8b8da), hex(0x4e5e88), 0.5, 0.4);
    // Moonlight path on the snow below the moon.
    s.groundLight(QPointF(560, 470), 160, 60, hex(0x8090b0), 0.35);
    std::vector<double> fenceLine(static_cast<std::size_t>(W));
    // The fence gets its own line, lower than the ridge on the left and meeting it on the right:
    // 66.4 pixels below at x = 330 and about 10 at the right edge. This slant makes it recede into
    // the distance.
    for (int x = 0; x < W; ++x)
        fenceLine[static_cast<std::size_t>(x)] = at(f2, x) + 10 + (W - x) * 0.12;
    s.fence(fenceLine, 330, W + 20, 38, 34, hex(0x1a1822), hex(0xd0daec));
    // The moon stands up on the right, so the shadow runs down to the left, about 300 pixels long.
    // It uses the same foot as the bare tree and is painted first, so the trunk stands on it.
    castShadow(s, QPointF(200, at(f2, 200) + 40), QPointF(-260, 150), 120, 0.4);
    s.bareTree(200, at(f2, 200) + 40, 330, hex(0x141018), hex(0xc8d2e8), 11);
    s.flushLights();
}

void scene5Church(Scene &s) {
    const Rgb hazeC = hex(0x2a3a5e);
    s.sky({{0.0, hex(0x050816)}, {0.35, hex(0x121b3c)}, {0.6, hex(0x2c3a64)}},
          {{160, 90, 200, 150, hex(0x283660), 0.6}});
    s.stars(900, 330, 0.85);
    s.moon(160, 80, 16, 0.9);
    // Here the moon is on the left, so the horizontal shadow offset is positive and shadows fall
    // to the right.
    s.setTreeShadows(QPointF(0.45, 0.12), 0.3);
    s.clouds(60, 180, hex(0x2a3558), 0.1, 0.45);
    s.flushLights();
    const auto far = s.ridge(340, 25, 0.005, 4, 0.3, 41);
    s.mountains(far, 400, hex(0x6a7ca6), hex(0x3a4a72), hex(0x22304a), hazeC, 0.4, 0.3);
    s.forest(far, 0, W, 120, 8, 18, nightPine(0.5, hazeC), 3);
    const auto hill = s.ridge(420, 35, 0.002, 3, 0, 42);
    s.snowField(hill, H, hex(0x6a7aa2), hex(0x9aaad0), hex(0x4c5a84), 0.35, 0.3);
    s.church(290, at(hill, 380) + 6, 1.15, hex(0x8a8494), hex(0x5a5468), hex(0xffc060));
    // The two woods stop at x = 250 and start again at 600, which keeps the hill around the church
    // open.
    s.forest(hill, 0, 250, 9, 60, 130, nightPine(0.15, hazeC), 6);
    s.forest(hill, 600, W, 9, 60, 130, nightPine(0.15, hazeC), 6);
    s.flushLights();
    // Lamp-lit path winding to the door.
    const auto nearR = s.ridge(505, 10, 0.003, 2, 0, 43);
    s.snowField(nearR, H, hex(0x7a8ab0), hex(0xa8b6d6), hex(0x52608a), 0.4, 0.5);
    QImage trail = newLayer(s.image().size());
    QPainter p(&trail);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The trail is a closed shape, 120 pixels wide at the bottom edge and only 12 wide at y = 450,
    // and this narrowing gives it depth. The second curve runs back down the other side.
    path.moveTo(330, 600);
    path.cubicTo(360, 540, 470, 520, 360, 450);
    path.lineTo(372, 450);
    path.cubicTo(500, 520, 420, 560, 450, 600);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(qcolor(hex(0x34406a), 0.4));
    p.drawPath(path);
    // The painter must be finished with the layer before blur() changes it.
    p.end();
    blur(trail, 3);
    composite(s.image(), trail, QPainter::CompositionMode_SourceOver);
    s.lamp(300, 560, 90, hex(0xffc870), 0.8);
    s.lamp(480, 505, 70, hex(0xffc870), 0.7);
    s.pine(40, 640, 380, 150, nightPine(0, hazeC));
    s.pine(770, 620, 330, 140, nightPine(0, hazeC));
    s.flushLights();
}

void scene6Aurora(Scene &s) {
    s.sky({{0.0, hex(0x010309)}, {0.4, hex(0x041020)}, {0.6, hex(0x0b2434)}});
    s.stars(1200, 360, 1.0);
    // The values follow the field order of AuroraBand: baseY, amplitude, freq, height, strength,
    // phase, then the low and high colours. The second curtain hangs lower, at half the height and
    // under half the strength, and its own phase keeps its folds from copying the first.
    s.aurora({{250, 70, 0.0018, 120, 0.9, 0.0, hex(0x3cff96), hex(0x8a3cc8)},
              {300, 25, 0.004, 60, 0.4, 5.1, hex(0x46f0a8), hex(0x4a60c0)}});
    // Besides keeping the glow behind the mountains, this flush has to come before ice() further
    // down, which mirrors the picture as painted so far.
    s.flushLights();
    const auto far = s.ridge(350, 35, 0.004, 5, 0.55, 61);
    s.mountains(far, 380, hex(0x2e5462), hex(0x142632), hex(0x0e1820), hex(0x12303c), 0.4, 0.3);
    treeLine(s, 378, 6, 18, 160, nightPine(0.3, hex(0x0c1c26)), 63);
    s.ice(380, H, hex(0x142a38), hex(0x6a8a9c), 0.9, 0.3);
    const auto nearR = s.ridge(505, 14, 0.004, 3, 0, 62);
    s.snowField(nearR, H, hex(0x4a6a78), hex(0x7aa0ae), hex(0x2e4654), 0.45, 0.5);
    PineLook spruce = nightPine(0.0, hex(0x0c1c26));
    spruce.snow = 0.5;
    spruce.snowLit = hex(0x9ccab8);
    spruce.snowShade = hex(0x4a6a70);
    s.pine(90, at(nearR, 90) + 30, 230, 80, spruce);
    s.pine(150, at(nearR, 150) + 20, 150, 55, spruce);
    s.pine(30, at(nearR, 30) + 40, 180, 70, spruce);
    s.pine(720, at(nearR, 720) + 40, 200, 70, spruce);
    s.groundLight(QPointF(400, 420), 300, 60, hex(0x40c090), 0.12);
    s.flushLights();
}

void scene7Square(Scene &s) {
    s.sky({{0.0, hex(0x050914)}, {0.3, hex(0x0e1630)}, {0.5, hex(0x1c2648)}},
          {{400, 300, 420, 160, hex(0x3a3038), 0.5}});
    s.stars(400, 200, 0.7);
    s.flushLights();
    Rng r = s.rng().fork(7);
    // Roofs of the streets behind the square, half lost in the cold haze.
    const Rgb backWalls[] = {hex(0x3a3a50), hex(0x44384a), hex(0x36404e)};
    double bx = -30;
    int bi = 0;
    // Houses are set side by side until the row passes the right edge. Widths are random, so their
    // number is not fixed; starting at -30 lets the border cut the first one.
    while (bx < W) {
        const double w = r.range(70, 100);
        const double top = r.range(140, 185);
        facade(s, QRectF(bx, top, w, 300 - top), backWalls[bi % 3], bi % 4 == 2, 0.35, r);
        bx += w + 1;
        ++bi;
    }
    s.church(520, 300, 0.7, hex(0x4a4658), hex(0x34304a), hex(0xffb860));
    s.flushLights(0.8, 0.7, 0.3);
    // The back streets are already bloomed, with weaker settings than usual, so this fog dims
    // their light along with their walls. The front row is painted after it and stays clear.
    s.fog(230, 70, hex(0x1e2848), 0.55, 0.3);
    // The houses around the square, warm and cool fronts alternating.
    const Rgb walls[] = {hex(0x7a5048), hex(0x5a6478), hex(0x8a7050), hex(0x6a4a5a),
                         hex(0x4e6a64), hex(0x806058), hex(0x5a5a70)};
    double x = -20;
    int i = 0;
    while (x < W) {
        const double w = r.range(90, 130);
        const double top = r.range(215, 265);
        // These fronts reach down to y = 430 while the snow starts at 428, so the ground covers
        // their lower edge and no gap shows under the walls.
        facade(s, QRectF(x, top, w, 430 - top), scale(walls[i % 7], 0.62), i % 3 == 1, 0.7, r);
        x += w + 2;
        ++i;
    }
    s.flushLights();
    std::vector<double> ground(static_cast<std::size_t>(W), 428.0);
    s.snowField(ground, H, hex(0x5e6282), hex(0x9096b8), hex(0x484c70), 0.45, 0.5);
    // Trodden snow: paths worn across the square towards the tree.
    QImage paths = newLayer(s.image().size());
    {
        QPainter p(&paths);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // The first entry names std::pair so that the type of the list can be deduced; the plain
        // braces after it take that type over.
        for (const auto &[from, to] : {std::pair{QPointF(-40, 600), QPointF(380, 470)},
                                       {QPointF(840, 590), QPointF(420, 470)},
                                       {QPointF(120, 430), QPointF(390, 468)},
                                       {QPointF(700, 432), QPointF(410, 468)}}) {
            // Paths starting below y = 500 come from the viewer's side and are 40 pixels wide,
            // those from the houses behind only 10, as perspective asks.
            const double w = from.y() > 500 ? 40 : 10;
            p.setPen(QPen(qcolor(hex(0x2a2c48), 0.35), w, Qt::SolidLine, Qt::RoundCap));
            QPainterPath path(from);
            path.quadTo(QPointF((from.x() + to.x()) / 2, (from.y() + to.y()) / 2 + 12), to);
            p.drawPath(path);
        }
    }
    blur(paths, 6);
    composite(s.image(), paths, QPainter::CompositionMode_SourceOver);
    s.groundLight(QPointF(400, 475), 300, 70, hex(0xffb060), 0.4);
    // The tree comes after the paths and the pool of light, so both lie beneath it. With its foot
    // at 472 and a height of 300 the tip is at y = 172 and the star is centred 6 pixels higher.
    christmasTree(s, 400, 472, 300);
    s.lamp(150, 505, 130, hex(0xffcf80), 0.9);
    s.lamp(660, 500, 130, hex(0xffcf80), 0.9);
    s.flushLights(1.0, 0.9, 0.6);
}

void scene8Dawn(Scene &s) {
    s.setLightFromLeft(false);
    s.sky({{0.0, hex(0x0e1432)},
           {0.2, hex(0x232a55)},
           {0.4, hex(0x5a4f78)},
           {0.52, hex(0xb07a80)},
           {0.6, hex(0xe0a07a)}},
          {{600, 360, 260, 90, hex(0x805040), 0.7}});
    s.stars(120, 100, 0.5);
    s.clouds(150, 270, hex(0xb07a90), 0.1, 0.5);
    s.flushLights();
    const auto peaks = s.ridge(290, 80, 0.004, 5, 0.6, 81);
    s.mountains(peaks, 360, hex(0xf0b8a8), hex(0x6a6488), hex(0x3a3450), hex(0x9a7a94), 0.35, 0.3);
    const auto hills = s.ridge(350, 25, 0.004, 4, 0.2, 82);
    s.silhouette(hills, H, hex(0x3a3858), hex(0x4a4868));
    s.forest(hills, 0, W, 110, 10, 26, nightPine(0.5, hex(0x4a4868)), 3);
    s.fog(372, 12, hex(0xa08898), 0.45, 0.5);
    const auto field = s.ridge(400, 14, 0.003, 3, 0, 83);
    s.snowField(field, H, hex(0x8a88aa), hex(0xd6c0c4), hex(0x6a6a90), 0.25, 0.4);
    PineLook behind = nightPine(0.35, hex(0x4a4868));
    behind.snowLit = hex(0xe0c8cc);
    // This wood is painted before the cabin, which stands 40 pixels lower on the field and so
    // covers part of it.
    s.forest(field, 60, 500, 14, 50, 95, behind, 3);
    HousePlan cabin;
    cabin.x = 140;
    cabin.baseY = at(field, 250) + 40;
    cabin.gableW = 130;
    cabin.sideW = 160;
    cabin.wallH = 75;
    cabin.roofH = 70;
    cabin.logs = true;
    cabin.wall = hex(0x6a4432);
    cabin.wallSide = hex(0x4a3028);
    cabin.lantern = true;
    cabin.sideWindows = 2;
    s.house(cabin);
    PineLook look = nightPine(0.1, hex(0x4a4868));
    look.snowLit = hex(0xf0d8d4);
    look.snowShade = hex(0x8a88aa);
    s.pine(520, at(field, 520) + 40, 230, 95, look);
    s.pine(600, at(field, 600) + 60, 300, 120, look);
    s.pine(740, at(field, 740) + 80, 380, 150, look);
    s.pine(40, at(field, 40) + 50, 260, 100, look);
    s.flushLights();
}

void scene9River(Scene &s) {
    const Rgb hazeC = hex(0x46649a);
    s.sky(
        {{0.0, hex(0x07112a)}, {0.3, hex(0x142c5a)}, {0.52, hex(0x30548e)}, {0.65, hex(0x6680b0)}},
        {{420, 380, 300, 70, hex(0x4a3a5a), 0.45}});
    s.stars(260, 170, 0.55);
    s.clouds(210, 300, hex(0x3e5a8e), 0.05, 0.35);
    s.flushLights();
    const auto far = s.ridge(345, 60, 0.004, 5, 0.55, 91);
    s.mountains(far, 400, hex(0x86a0c8), hex(0x42608e), hex(0x2a3a5a), hazeC, 0.45, 0.45);
    s.fog(378, 10, hex(0x6a86b4), 0.35, 0.5);
    // The valley: slopes come down from both sides to the river.
    const auto wobble = s.ridge(0, 5, 0.02, 3, 0, 92);
    std::vector<double> banks(static_cast<std::size_t>(W));
    // The valley floor is at 392 between x = 400 and 450. The left side climbs by 90 to about 302
    // at the edge and the right side by 70 to about 322. The first smoothstep has its limits
    // reversed so that it grows towards the left.
    for (int x = 0; x < W; ++x)
        banks[static_cast<std::size_t>(x)] =
            392 - 90 * smoothstep(400, 0, x) - 70 * smoothstep(450, 800, x) + at(wobble, x);
    s.snowField(banks, H, hex(0x5a78a8), hex(0x8aa6d0), hex(0x3e5686), 0.4, 0.4);
    const PineLook slopeLook = nightPine(0.45, hazeC);
    s.forest(banks, -10, 360, 120, 8, 24, slopeLook, 2);
    s.forest(banks, 575, W + 10, 80, 8, 22, slopeLook, 2);
    // Woods further down the slopes, nearer and so a little larger.
    std::vector<double> lower(banks);
    // Moves the second tree line down the slopes by 18 pixels in the middle, 40 at the left edge
    // and about 32 at the right, so the strip between the two woods widens as the sides rise.
    for (int x = 0; x < W; ++x)
        lower[static_cast<std::size_t>(x)] +=
            18 + 22 * smoothstep(400, 0, x) + 14 * smoothstep(450, 800, x);
    s.forest(lower, -10, 300, 40, 16, 38, nightPine(0.35, hazeC), 2);
    s.forest(lower, 640, W + 10, 26, 16, 34, nightPine(0.35, hazeC), 2);
    // A hamlet on the far bank, windows lit for the evening.
    for (const auto &[hx, hw] :
         {std::pair{486.0, 10.0}, {505.0, 12.0}, {530.0, 9.0}, {548.0, 11.0}}) {
        HousePlan h;
        h.x = hx;
        h.baseY = at(banks, hx + hw) + 2;
        h.gableW = hw;
        h.sideW = hw * 1.3;
        h.wallH = hw * 0.7;
        h.roofH = hw * 0.55;
        h.haze = 0.5;
        h.hazeColor = hazeC;
        h.sideWindows = 1;
        h.door = false;
        h.lit = 1.0;
        s.house(h);
    }
    s.flushLights(1.0, 1.0, 0.6, 4, 20);
    // The river narrows into the distance; its width grows with the square of nearness.
    QPolygonF left, right;
    const Noise bankNoise(909);
    for (int i = 0; i <= 180; ++i) {
        // t runs from 0 at the far end to 1 at the viewer. The river goes from y = 392, 3 pixels
        // wide, to y = 604, 383 wide. The end lies 4 pixels below the picture, which keeps the
        // closing edge out of sight. At t = 0.5 it is at y = 467 and about 86 wide.
        const double t = i / 180.0;
        const double y = 392 + (H + 4 - 392) * std::pow(t, 1.5);
        const double cx = 430 + 130 * std::sin(t * 5.2 + 0.4) * t - 150 * t * t;
        const double w = 3 + 380 * std::pow(t, 2.2);
        // Ragged banks: drifts and overhangs push the edges in and out.
        const double ragged = 1.5 + 16 * t * t;
        // The push grows from 1.5 pixels far off to 17.5 close by. The right bank reads the noise
        // 40 units further along, so the two edges wander independently instead of in step.
        left << QPointF(cx - w / 2 + bankNoise.fbm(t * 9, 4) * ragged, y);
        right << QPointF(cx + w / 2 + bankNoise.fbm(t * 9 + 40, 4) * ragged, y);
    }
    QPainterPath river;
    river.moveTo(left.first());
    // The outline goes down the left bank and back up the right one in reverse. Adding the right
    // bank in its stored order would make the outline cross itself.
    for (const QPointF &p : left)
        river.lineTo(p);
    for (auto it = right.rbegin(); it != right.rend(); ++it)
        river.lineTo(*it);
    river.closeSubpath();
    // The waterline is the y of the river's first point. Bank edging follows at once, while the
    // near trees wait until the ice is done, so they are neither mirrored nor covered.
    s.ice(392, H, hex(0x1c3262), hex(0x8aa4d0), 0.65, 0.5, &river);
    iceBanks(s, river);
    s.bareTree(110, 570, 330, hex(0x121a2c), hex(0xb4c6e4), 11);
    s.bareTree(640, 500, 200, hex(0x18223a), hex(0xaabcdc), 7);
    s.pine(740, 640, 360, 140, nightPine(0.05, hazeC));
    s.pine(10, 650, 250, 100, nightPine(0.05, hazeC));
    s.flushLights();
}

void scene10Ridge(Scene &s) {
    s.sky({{0.0, hex(0x010208)}, {0.45, hex(0x050b1a)}, {0.75, hex(0x122038)}},
          {{250, 470, 380, 90, hex(0x16303a), 0.6}});
    s.stars(2000, 470, 1.0);
    s.milkyWay(QPointF(40, -20), QPointF(700, 470), 80, 0.45);
    s.flushLights();
    const auto far = s.ridge(440, 45, 0.004, 5, 0.5, 101);
    s.mountains(far, 520, hex(0x34445e), hex(0x18223a), hex(0x10182a), hex(0x1a2640), 0.45, 0.3);
    s.fog(470, 14, hex(0x1c2a44), 0.5, 0.5);
    // The ridge climbs to the right; its crest is a dense saw of pines against the stars.
    const auto bumps = s.ridge(0, 14, 0.006, 4, 0.2, 102);
    std::vector<double> crest(static_cast<std::size_t>(W));
    // The crest stays near 470 up to x = 120 and then climbs by 170 to about 300 at x = 760, with
    // the bumps on top.
    for (int x = 0; x < W; ++x)
        crest[static_cast<std::size_t>(x)] = 470 - 170 * smoothstep(120, 760, x) + at(bumps, x);
    s.snowField(crest, H, hex(0x1c2640), hex(0x3e4c70), hex(0x161e36), 0.45, 0.25);
    PineLook dark = nightPine(0.0, hex(0x10182a));
    dark.body = hex(0x101c22);
    dark.bodyDark = hex(0x060c10);
    dark.snow = 0.45;
    dark.snowLit = hex(0x7c8aaa);
    dark.snowShade = hex(0x34405c);
    s.forest(crest, 0, W, 110, 30, 110, dark, 6);
    std::vector<double> slope(crest);
    // A second tree line runs 60 pixels below the crest on the left and nearly 100 below on the
    // right. Its trees are larger and start at x = 300, so the wood gains depth where the ridge is
    // high.
    for (int x = 0; x < W; ++x)
        slope[static_cast<std::size_t>(x)] += 60 + 40 * smoothstep(0, 800, x);
    s.forest(slope, 300, W, 10, 90, 170, dark, 4);
    s.pine(60, 650, 400, 150, dark);
    s.pine(150, 640, 250, 95, dark);
    s.flushLights();
}

} // namespace

QImage paintScene(int number) {
    // Each number gets its own fixed seed, so a picture comes out the same on each run and editing
    // one scene leaves the others alone. Numbers outside 1 to 9 fall through to the ridge scene
    // but keep their own seed: 11 paints the same scene as 10 with different random detail.
    Scene s(W, H, 0x5C3E0000ULL + static_cast<unsigned>(number) * 7919ULL);
    switch (number) {
    case 1:
        scene1Village(s);
        break;
    case 2:
        scene2Forest(s);
        break;
    case 3:
        scene3Lake(s);
        break;
    case 4:
        scene4Moonfield(s);
        break;
    case 5:
        scene5Church(s);
        break;
    case 6:
        scene6Aurora(s);
        break;
    case 7:
        scene7Square(s);
        break;
    case 8:
        scene8Dawn(s);
        break;
    case 9:
        scene9River(s);
        break;
    default:
        scene10Ridge(s);
        break;
    }
    QImage img = s.finished(2.2, 0.35);
    // The corners are darkened on the finished image, after grain and vignette have been applied.
    overlayCare(img);
    return img;
}

QImage paintStart() {
    Scene s(W, H, 0x57A27ULL);
    const Rgb hazeC = hex(0x2e3c64);
    s.sky({{0.0, hex(0x060a1c)}, {0.3, hex(0x111a3a)}, {0.5, hex(0x24305a)}, {0.6, hex(0x3c4670)}},
          {{250, 380, 300, 120, hex(0x3a3040), 0.5}});
    s.stars(700, 300, 0.75);
    s.clouds(40, 150, hex(0x1e2848), 0.1, 0.5);
    s.flushLights();
    const auto far = s.ridge(340, 30, 0.004, 4, 0.4, 201);
    s.mountains(far, 400, hex(0x6e80a8), hex(0x3e4c74), hex(0x222c48), hazeC, 0.4, 0.25);
    s.forest(far, 0, W, 150, 8, 18, nightPine(0.5, hazeC), 3);
    s.fog(365, 14, hex(0x3c4a72), 0.45, 0.6);
    const auto mid = s.ridge(395, 15, 0.003, 3, 0, 202);
    s.snowField(mid, H, hex(0x5e6e96), hex(0x8898c0), hex(0x48567e), 0.35, 0);
    s.forest(mid, 0, W, 40, 30, 70, nightPine(0.3, hazeC), 3);
    s.flushLights();
    const auto ground = s.ridge(470, 10, 0.0025, 3, 0, 203);
    s.snowField(ground, H, hex(0x7484aa), hex(0xaab6d6), hex(0x56638c), 0.4, 0.5);
    HousePlan home;
    home.x = 70;
    home.baseY = 478;
    home.gableW = 130;
    home.sideW = 185;
    home.wallH = 95;
    home.roofH = 85;
    home.wall = hex(0x7a5446);
    home.wallSide = hex(0x52383a);
    home.sideWindows = 3;
    home.lantern = true;
    s.house(home);
    PineLook look = nightPine(0.0, hazeC);
    s.pine(440, 470, 190, 80, look);
    s.pine(770, 500, 260, 105, look);
    s.pine(-10, 620, 420, 170, look);
    // The house lights are bloomed before the carriage is drawn, so horse and cab stand in front
    // of that glow. The carriage's own lanterns need the second flush after it.
    s.flushLights();
    horseAndCarriage(s, 480, 548, 86);
    s.flushLights();
    QImage img = s.finished(2.0, 0.35);
    overlayCare(img);
    return img;
}

QImage paintPreview() {
    // Painted large with bold shapes, then scaled down so the tiny picture stays crisp.
    Scene s(W, H, 0x9E7E11ULL);
    s.setLightFromLeft(false);
    const Rgb hazeC = hex(0x5a5a80);
    s.sky({{0.0, hex(0x121a40)}, {0.3, hex(0x2c3264)}, {0.5, hex(0x7a6488)}, {0.58, hex(0xc08a88)}},
          {{560, 300, 260, 90, hex(0x704a50), 0.6}});
    s.stars(120, 120, 0.6);
    s.flushLights();
    const auto peaks = s.ridge(230, 130, 0.004, 5, 0.7, 301);
    s.mountains(peaks, 340, hex(0xe8bcc0), hex(0x545a84), hex(0x302c48), hazeC, 0.25, 0.3);
    s.fog(330, 14, hex(0x8a7a98), 0.5, 0.4);
    const auto field = s.ridge(350, 10, 0.003, 3, 0, 302);
    s.snowField(field, H, hex(0x8a8cb2), hex(0xd0c4d2), hex(0x60648e), 0.4, 0);
    s.forest(field, 0, 230, 20, 40, 90, nightPine(0.3, hazeC), 3);
    s.forest(field, 600, W, 20, 40, 90, nightPine(0.3, hazeC), 3);
    HousePlan cabin;
    cabin.x = 260;
    cabin.baseY = 440;
    cabin.gableW = 150;
    cabin.sideW = 180;
    cabin.wallH = 90;
    cabin.roofH = 85;
    cabin.logs = true;
    cabin.wall = hex(0x6a4432);
    cabin.wallSide = hex(0x4a3028);
    cabin.sideWindows = 2;
    s.house(cabin);
    QPainterPath stream;
    stream.moveTo(0, 470);
    stream.cubicTo(250, 455, 500, 500, 800, 480);
    stream.lineTo(800, 560);
    stream.cubicTo(500, 580, 250, 530, 0, 560);
    stream.closeSubpath();
    // The stream's upper edge peaks just under y = 467, so a waterline of 466 lies right above it.
    // The cabin, with its base at 440, is already painted and can show in the ice.
    s.ice(466, H, hex(0x3a4270), hex(0xb0b4d4), 0.5, 0.25, &stream);
    iceBanks(s, stream);
    PineLook look = nightPine(0.0, hazeC);
    look.snowLit = hex(0xf0dce0);
    s.pine(90, 520, 330, 140, look);
    s.pine(720, 540, 380, 150, look);
    s.pine(180, 470, 200, 80, look);
    // The bloom radii are larger than usual, 10 and 40, because the picture shrinks to about a
    // fifth of its size and a 10 pixel glow ends up about 2 pixels wide.
    s.flushLights(1.0, 1.0, 0.6, 10, 40);
    QImage big = s.finished(1.0, 0.3);
    // 800 / 153 and 600 / 115 are both about 5.2, so ignoring the aspect ratio gives exactly the
    // wanted size with hardly any distortion.
    return big.scaled(153, 115, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace picgen
