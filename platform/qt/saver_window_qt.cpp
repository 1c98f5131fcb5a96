// The saver window on Qt.
#include "saver_window_qt.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtMath>
#include <cstring>
#include <malloc.h>
#include <string_view>

#include "keys_qt.hpp"
#include "power_x11.hpp"
#include "saver/saver_window.hpp"
#include "scenes/scenes.hpp"
#include "x11_connection_qt.hpp"

namespace glimmer::qt {

namespace {} // namespace

QtSaverWindow::QtSaverWindow(std::function<QImage()> builtin_picture, const ModeRules &rules)
    : placement_(rules.placement), canvas_(std::move(builtin_picture), rules.fit) {
    Qt::WindowFlags flags = Qt::Window;
    if (placement_ != WindowPlacement::OwnWindow)
        flags |= Qt::FramelessWindowHint;
    switch (placement_) {
    case WindowPlacement::CoverScreenOnTop:
        flags |= Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint;
        break;
    case WindowPlacement::CoverRootBelow:
        flags |= Qt::WindowStaysOnBottomHint;
        break;
    case WindowPlacement::CoverScreen:
    case WindowPlacement::InsideHost:
    case WindowPlacement::OwnWindow:
        break;
    }
    if (InputPassesThrough(rules)) {
        flags |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    setWindowFlags(flags);
    const std::string_view title = SaverWindowTitle(placement_);
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(rules.input_acts);
    setFocusPolicy(rules.input_acts ? Qt::StrongFocus : Qt::NoFocus);
}

void QtSaverWindow::Attach(SaverWindow *core, std::function<void()> end_program) {
    core_ = core;
    end_program_ = std::move(end_program);
}

void QtSaverWindow::CoverScreen() {
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setGeometry(screen->geometry());
    // A display-mode switch reaches Qt later, as a change of the screen's geometry.
    if (followed_screen_ != screen) {
        disconnect(screen_follow_);
        screen_follow_ = connect(screen, &QScreen::geometryChanged, this,
                                 [this](const QRect &g) { setGeometry(g); });
        followed_screen_ = screen;
    }
}

void QtSaverWindow::EmbedIn(QWindow *host, Size size) {
    winId(); // a native window, to put inside the host
    windowHandle()->setParent(host);
    move(0, 0);
    ResizeToDevicePixels(size);
}

void QtSaverWindow::ResizeToDevicePixels(Size size) {
    const qreal ratio = devicePixelRatioF();
    resize(qCeil(size.width / ratio), qCeil(size.height / ratio));
}

void QtSaverWindow::Dispatch(const std::function<void(SaverWindow &)> &call) {
    if (!core_)
        return;
    ShareScreenImage();
    call(*core_);
}

void QtSaverWindow::ShareScreenImage() {
    if (share_tried_ || !isVisible() || !windowHandle() || devicePixelRatio() != 1)
        return;
    share_tried_ = true;
    shared_ = x11::X11SharedImage::Create(AppX11Connection().xcb, winId(),
                                          {screen_.width(), screen_.height()});
    if (!shared_)
        return;
    QImage image(reinterpret_cast<uchar *>(shared_->Pixels()), screen_.width(), screen_.height(),
                 shared_->Stride() * 4, QImage::Format_RGB32);
    QPainter copy(&image);
    copy.setCompositionMode(QPainter::CompositionMode_Source);
    copy.drawImage(0, 0, screen_);
    copy.end();
    screen_ = image;
    // The screen image's first home is free now; give its pages back rather than keep them in
    // the heap.
    malloc_trim(0);
    unpainted_.clear();
    unpainted_all_ = false;
    // The backing store is no longer kept up to date with the snow: wherever the window system
    // shows it again, the screen image is put back over it.
    windowHandle()->installEventFilter(this);
    update();
}

PixelBuffer QtSaverWindow::Pixels() {
    if (shared_)
        return WholeImage(shared_->Pixels(), shared_->Stride(),
                          {screen_.width(), screen_.height()});
    if (screen_.isNull())
        return {};
    return WholeImage(screen_.bits(), static_cast<std::int32_t>(screen_.bytesPerLine() / 4),
                      {screen_.width(), screen_.height()});
}

void QtSaverWindow::Present(const std::vector<PixelRect> &rects) {
    if (shared_) {
        shared_->Present(rects);
        return;
    }
    // The backing store takes them at the next paint.
    update();
    if (unpainted_all_)
        return;
    if (unpainted_.size() + rects.size() > kMostUnpainted) {
        unpainted_all_ = true;
        unpainted_.clear();
        return;
    }
    unpainted_.insert(unpainted_.end(), rects.begin(), rects.end());
}

bool QtSaverWindow::eventFilter(QObject *watched, QEvent *event) {
    if (shared_ && event->type() == QEvent::Expose)
        QTimer::singleShot(0, this, [this] {
            if (shared_)
                shared_->Present({PixelRect{0, 0, screen_.width(), screen_.height()}});
        });
    return QWidget::eventFilter(watched, event);
}

void QtSaverWindow::Show() {
    switch (placement_) {
    case WindowPlacement::CoverScreenOnTop:
    case WindowPlacement::CoverScreen:
        CoverScreen(); // maximized: with no window manager, Qt would leave it small
        show();
        raise();
        activateWindow();
        break;
    case WindowPlacement::CoverRootBelow:
        CoverScreen();
        show();
        break;
    case WindowPlacement::InsideHost:
        show(); // already filling its host
        break;
    case WindowPlacement::OwnWindow:
        if (!shown_once_)
            resize(800, 600); // the saver's own size, to start with
        shown_once_ = true;
        show();
        break;
    }
}

void QtSaverWindow::SetPointerShown(bool shown) {
    if (!shown)
        setCursor(Qt::BlankCursor);
    else
        unsetCursor();
}

void QtSaverWindow::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void QtSaverWindow::EndProgram() {
    if (end_program_)
        end_program_();
}

bool QtSaverWindow::ScreenPoweredDown() { return x11::X11MonitorsPoweredDown(AppX11Connection()); }

bool QtSaverWindow::SetPicture(const std::string &path) {
    if (!canvas_.SetPicture(path))
        return false;
    TakeCanvasDamage();
    return true;
}

void QtSaverWindow::SetLabel(LabelId id, const LabelState &state) {
    canvas_.SetLabel(id, state);
    TakeCanvasDamage();
}

void QtSaverWindow::TakeCanvasDamage() {
    const QRegion damaged = canvas_.TakeDamage();
    if (damaged.isEmpty())
        return;
    pending_ += damaged;
    update(ToLogical(damaged));
}

QSize QtSaverWindow::DeviceSize() const {
    return QSize(qRound(width() * devicePixelRatioF()), qRound(height() * devicePixelRatioF()));
}

QRegion QtSaverWindow::ToDevice(const QRegion &logical) const {
    const qreal ratio = devicePixelRatioF();
    QRegion device;
    for (const QRect &r : logical) {
        const int left = qFloor(r.x() * ratio), top = qFloor(r.y() * ratio);
        device += QRect(left, top, qCeil((r.x() + r.width()) * ratio) - left,
                        qCeil((r.y() + r.height()) * ratio) - top);
    }
    return device.intersected(QRect(QPoint(), DeviceSize()));
}

QRegion QtSaverWindow::ToLogical(const QRegion &device) const {
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1)
        return device;
    QRegion logical;
    for (const QRect &r : device) {
        const int left = qFloor(r.x() / ratio), top = qFloor(r.y() / ratio);
        logical += QRect(left, top, qCeil((r.x() + r.width()) / ratio) - left,
                         qCeil((r.y() + r.height()) / ratio) - top);
    }
    return logical;
}

void QtSaverWindow::resizeEvent(QResizeEvent *) {
    // The images hold the window's device pixels: at a ratio of 2 a window of 400 x 300 covers
    // an 800 x 600 mode, and its images are 800 x 600.
    screen_ = QImage(DeviceSize(), QImage::Format_RGB32);
    shared_.reset(); // after the screen image has let go of its memory
    share_tried_ = false;
    unpainted_.clear();
    unpainted_all_ = false;
    unsynced_ = QRect(QPoint(), DeviceSize());
    canvas_.Resize(DeviceSize()); // the picture laid out and drawn afresh at the new size
    TakeCanvasDamage();
    // The core hears of the new size once the resizing has settled, outside this event.
    if (core_ && !resize_pending_) {
        resize_pending_ = true;
        QTimer::singleShot(0, this, [this] {
            resize_pending_ = false;
            Dispatch([](SaverWindow &core) { core.OnResized(); });
        });
    }
}

void QtSaverWindow::paintEvent(QPaintEvent *event) {
    if (!pending_.isEmpty()) {
        // A repaint puts the persistent image back where it changed, wiping the flakes there, as
        // a real window's repaint does.
        QPainter restore(&screen_);
        restore.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : pending_)
            restore.drawImage(r, canvas_.Image(), r);
        unsynced_ += pending_;
        pending_ = QRegion();
    }
    QPainter painter(this);
    // The images are in device pixels; the painter places them in the widget's coordinates,
    // which at a ratio of 1 are the same.
    const qreal ratio = devicePixelRatioF();
    const auto at = [ratio](const QRect &r) {
        return QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio);
    };
    const QRegion exposed = ToDevice(event->region());
    if (shared_) {
        // The snow reaches the window by another way (Present): the backing store gets only what
        // the window system asks to repaint.
        for (const QRect &r : exposed)
            painter.drawImage(at(r), screen_, r);
        return;
    }
    // The window's backing store keeps what was painted before (the window paints opaquely), so
    // it lacks only what changed since: the pixels the snow wrote, and the unsynced areas. Those
    // alone are copied, instead of the whole screen image every step.
    QPaintDevice *device = painter.paintEngine()->paintDevice();
    auto *store =
        device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    const bool direct = store && store->size() == screen_.size() &&
                        (store->format() == QImage::Format_RGB32 ||
                         store->format() == QImage::Format_ARGB32_Premultiplied) &&
                        !unpainted_all_;
    if (!direct) {
        for (const QRect &r : exposed)
            painter.drawImage(at(r), screen_, r);
        unsynced_ -= exposed;
        unpainted_.clear();
        unpainted_all_ = false;
        return;
    }
    const QRegion copy = unsynced_.intersected(exposed);
    for (const QRect &r : copy)
        painter.drawImage(at(r), screen_, r);
    unsynced_ -= copy;
    for (const PixelRect &r : unpainted_)
        for (int y = r.top; y < r.top + r.height; ++y)
            std::memcpy(store->scanLine(y) + 4 * r.left, screen_.constScanLine(y) + 4 * r.left,
                        4 * static_cast<std::size_t>(r.width));
    unpainted_.clear();
}

void QtSaverWindow::keyReleaseEvent(QKeyEvent *event) {
    // A held key repeats its press alone (the X server is asked for that when the window is
    // made); where a server still sends a release before each repeat, Qt marks what it can tell.
    if (event->isAutoRepeat())
        return;
    std::optional<Key> key = KeyOfQtKey(event->key());
    if (!key) // no code of Qt's for it: the Latin letter it stands for, if any
        key = KeyOfLetter(static_cast<char32_t>(
            x11::LatinLetterKeyOf(x11::X11KeyMapOf(AppX11Connection(), event->nativeScanCode()))));
    Dispatch([key = *key](SaverWindow &core) { core.OnKeyUp(key); });
}

void QtSaverWindow::mouseReleaseEvent(QMouseEvent *) {
    Dispatch([](SaverWindow &core) { core.OnMouseUp(); });
}

void QtSaverWindow::mouseMoveEvent(QMouseEvent *) {
    Dispatch([](SaverWindow &core) { core.OnMouseMove(); });
}

void QtSaverWindow::closeEvent(QCloseEvent *event) {
    event->ignore();
    Dispatch([](SaverWindow &core) { core.OnClosedFromOutside("closed"); });
}

} // namespace glimmer::qt
