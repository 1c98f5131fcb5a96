// The X connection Qt opened for the application.
#include "x11_connection_qt.hpp"

#include <QGuiApplication>

namespace glimmer::qt {

x11::X11Connection AppX11Connection() {
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return {};
    return {x11->display(), x11->connection()};
}

} // namespace glimmer::qt
