// The Internet connection state on Qt, from QNetworkInformation.
#include "connection_state_qt.hpp"

#include <QNetworkInformation>

namespace glimmer::qt {

bool QtConnectionState::Connected() {
    // The default backend on Debian 12 (NetworkManager over D-Bus) fails to load without
    // NetworkManager; GIO's monitor covers that case and the plain routing table too.
    if (QNetworkInformation::instance() == nullptr &&
        !QNetworkInformation::loadBackendByName(u"glib") &&
        !QNetworkInformation::loadDefaultBackend())
        return false;
    return QNetworkInformation::instance()->reachability() ==
           QNetworkInformation::Reachability::Online;
}

} // namespace glimmer::qt
