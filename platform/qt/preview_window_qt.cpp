// The static preview on Qt.
#include "preview_window_qt.hpp"

#include <QLabel>
#include <QPixmap>
#include <QWindow>

namespace glimmer::qt {

// Embeds a plain widget showing the picture in another client's window, by wrapping that window as
// a QWindow and making it the widget's native parent.
QtPreviewWindow::QtPreviewWindow(const QImage &picture, WId host, Size size)
    : widget_(std::make_unique<QWidget>()) {
    widget_->setWindowTitle("Preview");
    auto *label = new QLabel(widget_.get());
    label->setPixmap(QPixmap::fromImage(picture));
    label->setGeometry(0, 0, 153, 115);
    widget_->winId(); // a native window, to put inside the host
    host_.reset(QWindow::fromWinId(host));
    // Needs the handle that winId() created. Done before show(), so that the preview does not
    // first appear as a top-level window.
    widget_->windowHandle()->setParent(host_.get());
    widget_->setGeometry(0, 0, size.width, size.height);
    widget_->show();
}

QtPreviewWindow::~QtPreviewWindow() = default;

Size QtPreviewWindow::ClientSize() const { return {widget_->width(), widget_->height()}; }

void QtPreviewWindow::Resize(Size size) { widget_->resize(size.width, size.height); }

void QtPreviewWindow::Hide() { widget_->hide(); }

} // namespace glimmer::qt
