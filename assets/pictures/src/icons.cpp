// Window icons: a snowflake for the screen saver and a speech bubble for the feedback window.
#include "icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

namespace picgen {

namespace {

// Paints the two window icons as vector shapes on a canvas eight times the wanted size and then
// shrinks it, so edges come out smooth at 16 pixels too. Measures given as a multiple of n scale
// with the icon, while those given in px are counted in pixels of the finished icon. Both painters
// share the snowflake and the final shrinking step. Small sizes take simpler branches, as fine
// detail would blur away.
constexpr int kSupersample = 8;

// Draws a six-armed snowflake centred at `c`; small icons get fewer, bolder side branches.
void snowflake(QPainter &p, QPointF c, double radius, double stroke, int branches) {
    p.setPen(QPen(QColor(255, 255, 255), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int arm = 0; arm < 6; ++arm) {
        // The first arm points straight up, as y grows downwards, and the others follow at 60
        // degree steps.
        const double a = -std::numbers::pi / 2 + arm * std::numbers::pi / 3;
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(c, c + dir * radius);
        for (int b = 1; b <= branches; ++b) {
            // Side branches sit at 0.72 of the arm when there is one, and at 0.54 and 0.78 when
            // there are two. The next line shortens the outer one, from 0.32 to 0.22 of the
            // radius.
            const double t = 0.3 + 0.55 * b / (branches + 0.3);
            const QPointF base = c + dir * radius * t;
            const double len = radius * (0.42 - 0.1 * b);
            for (double side : {-1.0, 1.0}) {
                const double ba = a + side * std::numbers::pi / 3.2;
                p.drawLine(base, base + QPointF(std::cos(ba), std::sin(ba)) * len);
            }
        }
    }
}

QImage downsample(const QImage &big, int size) {
    return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage paintAppIcon(int size) {
    const int n = size * kSupersample;
    const double px = kSupersample; // one output pixel
    QImage big(n, n, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half an output pixel, so that the one-pixel outline, drawn centred on this edge, is
    // not cut off by the image border.
    const QRectF tile(px * 0.5, px * 0.5, n - px, n - px);
    QRadialGradient bg(QPointF(n * 0.4, n * 0.32), n * 0.85);
    bg.setColorAt(0, QColor(0x3a, 0x66, 0xb8));
    bg.setColorAt(0.55, QColor(0x1a, 0x34, 0x78));
    bg.setColorAt(1, QColor(0x0a, 0x14, 0x38));
    p.setPen(size <= 16 ? Qt::NoPen : QPen(QColor(0x08, 0x10, 0x2a), px));
    p.setBrush(bg);
    p.drawRoundedRect(tile, n * 0.22, n * 0.22);
    // A soft glow behind the flake.
    QRadialGradient glow(QPointF(n / 2.0, n / 2.0), n * 0.45);
    glow.setColorAt(0, QColor(190, 220, 255, 110));
    glow.setColorAt(1, QColor(190, 220, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(n / 2.0, n / 2.0), n * 0.45, n * 0.45);
    // Past 48 pixels the flake's lines grow with the icon, so that it keeps its weight.
    const double stroke = size <= 16   ? 1.5 * px
                          : size <= 32 ? 1.8 * px
                          : size <= 48 ? 2.3 * px
                                       : 2.3 * px * size / 48.0;
    // At 128 pixels the stroke is 2.3 * 128 / 48, about 6.1 output pixels, against 2.3 at size 48.
    snowflake(p, QPointF(n / 2.0, n / 2.0), n * 0.38, stroke, size <= 32 ? 1 : 2);
    // The painter has to let go of the image before it is scaled.
    p.end();
    return downsample(big, size);
}

QImage paintFeedbackIcon(int size) {
    const int n = size * kSupersample;
    const double px = kSupersample;
    QImage big(n, n, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    const QRectF body(px * 0.6, px * 1.0, n - px * 1.2, n * 0.7);
    bubble.addRoundedRect(body, n * 0.2, n * 0.2);
    QPainterPath tail;
    // The tail starts one output pixel inside the body, so the two overlap and united() yields a
    // single outline without a line across the joint.
    tail.moveTo(n * 0.26, body.bottom() - px);
    tail.lineTo(n * 0.18, n - px * 0.6);
    tail.lineTo(n * 0.5, body.bottom() - px);
    tail.closeSubpath();
    bubble = bubble.united(tail);
    QLinearGradient g(0, 0, 0, n);
    g.setColorAt(0, QColor(0x4c, 0x86, 0xd8));
    g.setColorAt(1, QColor(0x1a, 0x3a, 0x84));
    p.setPen(QPen(QColor(0x0c, 0x1c, 0x48), px));
    p.setBrush(g);
    p.drawPath(bubble);
    if (size <= 16) {
        // Three dots read better than a flake at 16 pixels.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Centres lie at 0.3, 0.5 and 0.7 of the width. At size 16 they are 3.2 output pixels
        // apart with a radius of 1.1, which leaves a gap of one pixel.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(n * (0.3 + 0.2 * i), body.center().y()), px * 1.1, px * 1.1);
    } else {
        snowflake(p, body.center(), body.height() * 0.36, 2.0 * px, 1);
    }
    p.end();
    return downsample(big, size);
}

} // namespace picgen
