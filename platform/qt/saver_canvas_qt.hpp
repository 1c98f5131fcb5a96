// The saver window's persistent image, for a window that is not a Qt widget: the background
// picture laid on the window as the mode's rules say, and the overlay labels over it.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ports/window.hpp"
#include "scenes/scenes.hpp"
#include "startup/mode_rules.hpp"

namespace glimmer::qt {

class QtSaverCanvas {
  public:
    // The built-in picture is read only when the canvas is first laid out without a scene
    // picture.
    QtSaverCanvas(std::function<QImage()> builtin_picture, PictureFit fit);

    // A new size in device pixels: everything is drawn afresh.
    void Resize(QSize size);
    // False, and the previous picture kept, when the file is missing or cannot be decoded.
    bool SetPicture(const std::string &path);
    void SetLabel(LabelId id, const LabelState &state);

    const QImage &Image() const { return image_; }
    // Where the image changed since the last call; the caller puts it on the screen.
    QRegion TakeDamage();
    // Characters of label text drawn so far: a label is laid out only where it was damaged, and
    // only what its rectangle shows.
    std::uint64_t LabelCharactersDrawn() const { return label_characters_drawn_; }

  private:
    void PlacePicture();
    QRect LabelRect(const OverlayLayout &layout) const;
    // The part of a label's text that its rectangle shows, laid out once per text and size.
    const QString &DrawnText(const OverlayDraw &draw, const QFont &font);
    void Recompose(const QRegion &damaged);

    const PictureFit fit_;
    std::function<QImage()> builtin_picture_;
    QImage picture_;
    QImage placed_picture_;
    OverlayScale overlay_scale_;
    QImage image_;
    QRegion damage_;
    std::array<LabelState, kLabelCount> labels_{};
    // What each label's rectangle shows of its text; empty until it is first drawn.
    std::array<std::optional<QString>, kLabelCount> drawn_text_{};
    std::uint64_t label_characters_drawn_ = 0;
};

} // namespace glimmer::qt
