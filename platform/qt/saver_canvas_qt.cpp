// The saver window's persistent image.
#include "saver_canvas_qt.hpp"

#include <QPainter>
#include <algorithm>

#include "fonts_qt.hpp"
#include "picture_file_qt.hpp"

namespace glimmer::qt {

namespace {

constexpr int kDotsPerMeterAt96Dpi = 3780; // so that points map to pixels as at 96 dpi
constexpr ColorValue kSystemLabelText = MakeColor(0, 0, 0); // as the system's labels show text

} // namespace

QtSaverCanvas::QtSaverCanvas(std::function<QImage()> builtin_picture, PictureFit fit)
    : fit_(fit), builtin_picture_(std::move(builtin_picture)) {}

void QtSaverCanvas::Resize(QSize size) {
    image_ = QImage(size, QImage::Format_RGB32);
    image_.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
    image_.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    PlacePicture();
    Recompose(QRect(QPoint(), size));
}

bool QtSaverCanvas::SetPicture(const std::string &path) {
    QImage image = ReadPicture(path); // the path's own bytes: a folder name need not be UTF-8
    if (image.isNull())
        return false;
    builtin_picture_ = nullptr;
    picture_ = std::move(image);
    PlacePicture();
    Recompose(QRect(QPoint(), image_.size()));
    return true;
}

void QtSaverCanvas::SetLabel(LabelId id, const LabelState &state) {
    labels_[static_cast<std::size_t>(id)] = state;
    drawn_text_[static_cast<std::size_t>(id)].reset();
    Recompose(LabelRect(OverlayLayoutOf(id)));
}

QRegion QtSaverCanvas::TakeDamage() { return std::exchange(damage_, QRegion()); }

void QtSaverCanvas::PlacePicture() {
    if (image_.isNull())
        return; // laid out once the size is known
    if (builtin_picture_) {
        picture_ = builtin_picture_().convertToFormat(QImage::Format_RGB32);
        builtin_picture_ = nullptr;
    }
    const Size window{image_.width(), image_.height()};
    overlay_scale_ = OverlayScaleFor(window, fit_);
    for (auto &drawn : drawn_text_)
        drawn.reset(); // laid out again at the new size
    const PixelRect at = PicturePlacement({picture_.width(), picture_.height()}, window, fit_);
    if (picture_.isNull() || (at.left == 0 && at.top == 0 && at.width == picture_.width() &&
                              at.height == picture_.height())) {
        placed_picture_ = picture_;
        return;
    }
    // Scaled once here, not at every repaint: the clock's label changes every second.
    placed_picture_ =
        picture_.scaled(at.width, at.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .copy(-at.left, -at.top, window.width, window.height);
}

QRect QtSaverCanvas::LabelRect(const OverlayLayout &layout) const {
    const PixelRect r = OverlayRect(layout, overlay_scale_);
    return QRect(r.left, r.top, r.width, r.height);
}

const QString &QtSaverCanvas::DrawnText(const OverlayDraw &draw, const QFont &font) {
    auto &drawn = drawn_text_[static_cast<std::size_t>(draw.id)];
    if (!drawn) {
        QString text =
            QString::fromUtf8(draw.text.data(), static_cast<qsizetype>(draw.text.size()));
        // The core has taken out the ASCII controls; the C1 controls of Unicode (U+0080 to
        // U+009F) would show as boxes, and the system's label shows them no more than those.
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != '\n'; });
        drawn = VisibleLabelText(text, font, QSize(draw.rect.width, draw.rect.height));
    }
    return *drawn;
}

void QtSaverCanvas::Recompose(const QRegion &damaged) {
    if (image_.isNull())
        return;
    // Only the damaged area is drawn again: the clock's label changes every second.
    QPainter painter(&image_);
    painter.setClipRegion(damaged);
    painter.fillRect(
        damaged.boundingRect(),
        QColor(RedOf(kWindowBackColor), GreenOf(kWindowBackColor), BlueOf(kWindowBackColor)));
    if (!placed_picture_.isNull())
        painter.drawImage(0, 0, placed_picture_);
    // In the core's order; a label outside the damage is not drawn at all, and of one inside only
    // what its rectangle shows.
    for (const OverlayDraw &draw : OverlayDrawList(labels_, overlay_scale_, kSystemLabelText)) {
        const QRect rect(draw.rect.left, draw.rect.top, draw.rect.width, draw.rect.height);
        if (!damaged.intersects(rect))
            continue;
        const QFont font = ClassicFont("Tahoma", draw.font_points, draw.bold);
        const QString &text = DrawnText(draw, font);
        painter.setFont(font);
        painter.setPen(QColor(RedOf(draw.color), GreenOf(draw.color), BlueOf(draw.color)));
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(rect,
                         Qt::TextWordWrap | Qt::AlignTop |
                             (draw.centred ? Qt::AlignHCenter : Qt::AlignLeft),
                         text);
        painter.restore();
        label_characters_drawn_ += static_cast<std::uint64_t>(text.size());
    }
    damage_ += damaged.intersected(QRect(QPoint(), image_.size()));
}

} // namespace glimmer::qt
