// The static preview on Qt, inside a screen-saver chooser's window: the built-in picture at its
// top-left corner, unscaled, over the default background.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "common/types.hpp"

namespace glimmer::qt {

class QtPreviewWindow {
  public:
    // Shows the preview inside the host window (another client's), at the host's size.
    QtPreviewWindow(const QImage &picture, WId host, Size size);
    ~QtPreviewWindow();
    QtPreviewWindow(const QtPreviewWindow &) = delete;
    QtPreviewWindow &operator=(const QtPreviewWindow &) = delete;

    Size ClientSize() const;
    void Resize(Size size);
    void Hide();

  private:
    // The host's stand-in, the preview's parent: declared first, it goes last.
    std::unique_ptr<QWindow> host_;
    std::unique_ptr<QWidget> widget_;
};

} // namespace glimmer::qt
