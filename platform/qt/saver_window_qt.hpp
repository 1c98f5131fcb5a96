// The saver window on Qt: a borderless window covering the screen (or filling a screen-saver
// daemon's window), with its persistent image (picture and labels) and its screen image (what the
// user sees, snow included).
#pragma once

#include <QImage>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "keyboard_x11.hpp"
#include "ports/window.hpp"
#include "saver_canvas_qt.hpp"
#include "scenes/scenes.hpp"
#include "shared_image_x11.hpp"
#include "startup/mode_rules.hpp"

namespace glimmer {
class SaverWindow;
}

namespace glimmer::qt {

class QtSaverWindow final : public QWidget, public Window, public SaverView, public PixelSurface {
  public:
    // The mode's rules say where the window goes, whether input reaches it, and how the picture
    // lies on it.
    // The built-in picture is read only when the window is first laid out without a scene
    // picture: with a scene enabled, as by default, it is never shown.
    QtSaverWindow(std::function<QImage()> builtin_picture, const ModeRules &rules);

    // Where the window's input and its end go.
    void Attach(SaverWindow *core, std::function<void()> end_program);
    // From now on no event of the window reaches the core.
    void Detach() { core_ = nullptr; }
    // Covers the screen the window is on, following that screen's size when it changes.
    void CoverScreen();
    // Makes the window a child of another client's window, filling it; the caller follows the
    // host's size.
    void EmbedIn(QWindow *host, Size size);
    // Resizes the window to a size in the window system's pixels (a host window's, for one).
    void ResizeToDevicePixels(Size size);
    // Calls into the core from an event; what the snow paints, the core presents.
    void Dispatch(const std::function<void(SaverWindow &)> &call);

    // Window
    void Show() override;
    void SetPointerShown(bool shown) override;
    // In device pixels: at a device pixel ratio above 1 the images are as large as the monitor's
    // mode, so that one flake is one pixel of the monitor and the picture is not scaled.
    Size ClientSize() const override { return {DeviceSize().width(), DeviceSize().height()}; }
    QSize DeviceSize() const;
    void ProcessPendingEvents() override;
    PixelSurface *DrawingSurface() override { return this; }
    void EndProgram() override;
    bool ScreenPoweredDown() override;

    // PixelSurface: the screen image. Presented rectangles go straight to the window from memory
    // shared with the X server where it allows, else through the window's backing store.
    PixelBuffer Pixels() override;
    void Present(const std::vector<PixelRect> &rects) override;
    PresentCover Cover() const override { return PresentCover::Cells; }

    // SaverView
    bool SetPicture(const std::string &path) override;
    void SetLabel(LabelId id, const LabelState &state) override;

    const QImage &ScreenImage() const { return screen_; }
    // How many characters of label text the window has drawn so far (for tests and benchmarks).
    std::uint64_t LabelCharactersDrawn() const { return canvas_.LabelCharactersDrawn(); }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Rectangles held for the backing store beyond this many: the whole image is copied instead.
    static constexpr std::size_t kMostUnpainted = 1 << 14;
    // Takes what the persistent image changed; the screen gets it at the next paint.
    void TakeCanvasDamage();
    // Moves the screen image into memory shared with the X server, once the window is shown,
    // where the server allows it.
    void ShareScreenImage();
    // Between the widget's coordinates and the images' device pixels.
    QRegion ToDevice(const QRegion &logical) const;
    QRegion ToLogical(const QRegion &device) const;

    SaverWindow *core_ = nullptr;
    QScreen *followed_screen_ = nullptr;
    QMetaObject::Connection screen_follow_;
    std::function<void()> end_program_;
    const WindowPlacement placement_;
    bool shown_once_ = false;
    QtSaverCanvas canvas_; // the persistent image: picture and labels
    bool resize_pending_ = false;
    QImage screen_;
    QRegion pending_;  // where the screen image still lacks a change of the persistent one
    QRegion unsynced_; // where the window's backing store may differ from the screen image
    // Where the core presented the screen image since the last paint, without a shared image.
    std::vector<PixelRect> unpainted_;
    bool unpainted_all_ = false;
    // With it, the written pixels go to the window straight from the screen image, not through
    // a repaint of the window and its backing store.
    std::unique_ptr<x11::X11SharedImage> shared_;
    bool share_tried_ = false;
};

} // namespace glimmer::qt
