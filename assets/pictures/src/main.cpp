// Paints every built-in picture of Glimmerfall and writes them into the source tree.
#include "formats.h"
#include "icons.h"
#include "scenes.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace picgen;

namespace {

// Paints the scenes, bitmaps and icons, writes them below the repository root given as the only
// argument, and then builds two documentation sheets from them. One Writer handles all output; it
// carries on after a failure but remembers it, and that memory decides the exit code. The sheets
// load their pictures back from disk through the same Writer, so they show what was really stored
// and must come after the files they use.
class Writer {
  public:
    explicit Writer(QString root) : root_(std::move(root)) {}

    // A failure clears ok_ and nothing sets it again, so one bad file makes the whole run fail
    // while the later files are still attempted.
    void bytes(const QString &rel, const QByteArray &data) {
        if (!writeFile(root_ + "/" + rel, data)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(rel));
            ok_ = false;
            return;
        }
        std::printf("%-28s %9lld bytes\n", qPrintable(rel), static_cast<long long>(data.size()));
    }
    // Encodes in memory first, so a picture that cannot be encoded leaves the file on disk
    // untouched. A quality of -1 leaves the choice to the format's handler.
    void encoded(const QString &rel, const QImage &img, const char *format, int quality = -1) {
        QByteArray data;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        QImageWriter w(&buf, format);
        w.setQuality(quality);
        if (!w.write(img)) {
            std::fprintf(stderr, "cannot encode %s: %s\n", qPrintable(rel),
                         qPrintable(w.errorString()));
            ok_ = false;
            return;
        }
        bytes(rel, data);
    }
    // Gives a null image when the file cannot be read, and does not clear ok_.
    QImage load(const QString &rel) const { return QImage(root_ + "/" + rel); }
    bool ok() const { return ok_; }

  private:
    QString root_;
    bool ok_ = true;
};

QFont labelFont(int pixels) {
    QFont f("DejaVu Sans");
    // Pixels rather than points keep the labels the same size whatever the resolution.
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

// A number in a dark rounded badge, readable on any picture.
void badge(QPainter &p, QPointF at, const QString &text) {
    p.setFont(labelFont(18));
    // The width is estimated at 12 pixels a character plus 18 for the margins, so "10" gets 42
    // pixels.
    const QRectF box(at, QSizeF(18 + 12 * text.size(), 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(box, 8, 8);
    p.setPen(QColor(255, 236, 160));
    p.drawText(box, Qt::AlignCenter, text);
}

QImage contactSheet(const Writer &w) {
    const int cw = 320, ch = 240, gap = 10;
    // Five columns and two rows with a gap on every side make 1660 x 510, which the ten scenes
    // fill exactly.
    QImage sheet(gap + 5 * (cw + gap), gap + 2 * (ch + gap), QImage::Format_RGB32);
    sheet.fill(QColor(0x10, 0x14, 0x22));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < kSceneCount; ++i) {
        const QImage scene = w.load(QString("data/BMP/scene%1.jpg").arg(i + 1));
        // Scenes run row by row: i = 7 lands in column 2 of row 1, at (670, 260).
        const QPointF at(gap + (i % 5) * (cw + gap), gap + (i / 5) * (ch + gap));
        p.drawImage(QRectF(at, QSizeF(cw, ch)),
                    scene.scaled(cw, ch, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        badge(p, at + QPointF(8, 8), QString::number(i + 1));
    }
    return sheet;
}

QImage builtinSheet(const Writer &w) {
    QImage sheet(1000, 470, QImage::Format_RGB32);
    sheet.fill(QColor(0x10, 0x14, 0x22));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage start = w.load("resources/start.bmp");
    p.drawImage(QRectF(15, 15, 560, 420),
                start.scaled(560, 420, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    badge(p, QPointF(23, 23), "start.bmp");
    const QImage preview = w.load("resources/preview.bmp");
    // Exactly twice 153 x 115, so the fast transformation shows each pixel as a clean 2 x 2 block
    // instead of blurring it.
    p.drawImage(QRectF(595, 15, 306, 230),
                preview.scaled(306, 230, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    p.drawImage(QPointF(595 + 306 + 15, 15), preview.copy(0, 0, 153, 115).scaled(70, 53));
    badge(p, QPointF(603, 23), "preview.bmp");
    p.setFont(labelFont(13));
    p.setPen(QColor(0xb0, 0xb8, 0xd0));
    p.drawText(QPointF(595, 268), "Icons, actual size and enlarged");
    double x = 595;
    for (const char *name :
         {"glimmerfall-16", "glimmerfall-32", "glimmerfall-48", "feedback-16", "feedback-32"}) {
        const QImage icon = w.load(QString("resources/%1.png").arg(name));
        p.drawImage(QPointF(x, 282), icon);
        const int big = icon.width() <= 16 ? 48 : (icon.width() <= 32 ? 64 : 96);
        p.drawImage(QRectF(x, 340, big, big), icon);
        // Steps by the enlarged width, the wider of the two drawings, so neither overlaps its
        // neighbour: x runs 595, 657, 735, 845, 907.
        x += big + 14;
    }
    return sheet;
}

} // namespace

int main(int argc, char **argv) {
    // Offscreen: the generator paints text for the contact sheets but never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so the variable above has to
    // be set first, and the fonts used later need the object to exist.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REPO_ROOT\n", argv[0]);
        return 2;
    }
    Writer w(QString::fromLocal8Bit(argv[1]));

    for (int i = 1; i <= kSceneCount; ++i) {
        const QImage scene = paintScene(i);
        w.encoded(QString("data/BMP/scene%1.jpg").arg(i), scene, "jpeg", 90);
        // Scaled from the painted scene, not from the JPEG, so the thumbnail carries no
        // compression loss.
        w.bytes(QString("resources/thumb%1.bmp").arg(i),
                encodeBmp24(scene.scaled(50, 38, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    w.bytes("resources/start.bmp", encodeBmp24(paintStart()));
    w.bytes("resources/preview.bmp", encodeBmp24(paintPreview()));

    std::vector<QImage> appIcons, feedback;
    for (int size : {16, 32, 48}) {
        appIcons.push_back(paintAppIcon(size));
        w.encoded(QString("resources/glimmerfall-%1.png").arg(size), appIcons.back(), "png");
    }
    // The desktop's icon theme (hicolor) takes the sizes it has, from 16 to 256 pixels; Windows'
    // Explorer and the installer's pages take up to 256 pixels from the .ico.
    for (int size : {24, 64, 128, 256}) {
        const QImage icon = paintAppIcon(size);
        w.encoded(QString("resources/glimmerfall-%1.png").arg(size), icon, "png");
        // 128 is left out of the .ico and exists as a PNG only.
        if (size != 128)
            appIcons.push_back(icon);
    }
    // The two loops leave 16, 32, 48, 24, 64, 256; encodeIco keeps the order it is given, so the
    // smallest-first order has to be made here.
    std::sort(appIcons.begin(), appIcons.end(),
              [](const QImage &a, const QImage &b) { return a.width() < b.width(); });
    for (int size : {16, 32}) {
        feedback.push_back(paintFeedbackIcon(size));
        w.encoded(QString("resources/feedback-%1.png").arg(size), feedback.back(), "png");
    }
    // These sizes go into the .ico only, and follow 16 and 32 in rising order, so no sort is
    // needed.
    for (int size : {48, 256})
        feedback.push_back(paintFeedbackIcon(size));
    w.bytes("resources/glimmerfall.ico", encodeIco(appIcons));
    w.bytes("resources/feedback.ico", encodeIco(feedback));

    w.encoded("docs/pictures/scenes.png", contactSheet(w), "png");
    w.encoded("docs/pictures/builtin.png", builtinSheet(w), "png");
    return w.ok() ? 0 : 1;
}
