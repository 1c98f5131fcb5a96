// The saver window's persistent image.
#include "saver_canvas_qt.hpp"

#include <QPainter>
#include <algorithm>

#include "fonts_qt.hpp"
#include "picture_file_qt.hpp"

namespace glimmer::qt {

namespace {

constexpr QRgb kBackColor = 0xFF000080;    // dark blue, RGB 0, 0, 128
constexpr int kDotsPerMeterAt96Dpi = 3780; // so that points map to pixels as at 96 dpi
constexpr double kLargestFontPoints = 720; // beyond this a label shows nothing useful anyway

QColor LabelColor(ColorValue c) {
    if (c < 0)
        return QColor(0, 0, 0); // the system's label text colour
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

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
    auto &label = labels_[static_cast<std::size_t>(id)];
    if (label == state)
        return;
    label = state;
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

QFont QtSaverCanvas::LabelFont(const OverlayLayout &layout, const LabelState &label) const {
    const double points = label.font_points > 0 ? std::min(label.font_points, kLargestFontPoints)
                                                : layout.font_points;
    return ClassicFont("Tahoma", points * overlay_scale_.font, layout.bold);
}

const QString &QtSaverCanvas::DrawnText(const OverlayLayout &layout) {
    const auto index = static_cast<std::size_t>(layout.id);
    auto &drawn = drawn_text_[index];
    if (!drawn) {
        const LabelState &label = labels_[index];
        QString text = QString::fromStdString(label.text);
        // The core has taken out the ASCII controls; the C1 controls of Unicode (U+0080 to
        // U+009F) would show as boxes, and the system's label shows them no more than those.
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != '\n'; });
        drawn = VisibleLabelText(text, LabelFont(layout, label), LabelRect(layout).size());
    }
    return *drawn;
}

void QtSaverCanvas::Recompose(const QRegion &damaged) {
    if (image_.isNull())
        return;
    // Only the damaged area is drawn again: the clock's label changes every second.
    QPainter painter(&image_);
    painter.setClipRegion(damaged);
    painter.fillRect(damaged.boundingRect(), QColor::fromRgb(kBackColor));
    if (!placed_picture_.isNull())
        painter.drawImage(0, 0, placed_picture_);
    // Shadows first, fronts over them; a label outside the damage is not drawn at all, and of one
    // inside only what its rectangle shows.
    for (const bool front : {false, true}) {
        for (const OverlayLayout &layout : OverlayLayouts()) {
            const LabelState &label = labels_[static_cast<std::size_t>(layout.id)];
            if (layout.front != front || !label.visible || label.text.empty())
                continue;
            const QRect rect = LabelRect(layout);
            if (!damaged.intersects(rect))
                continue;
            const QString &text = DrawnText(layout);
            painter.setFont(LabelFont(layout, label));
            painter.setPen(LabelColor(layout.color));
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
            painter.drawText(rect,
                             Qt::TextWordWrap | Qt::AlignTop |
                                 (layout.centred ? Qt::AlignHCenter : Qt::AlignLeft),
                             text);
            painter.restore();
            label_characters_drawn_ += static_cast<std::uint64_t>(text.size());
        }
    }
    damage_ += damaged.intersected(QRect(QPoint(), image_.size()));
}

} // namespace glimmer::qt
