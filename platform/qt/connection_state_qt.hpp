// The Internet connection state on Qt, from QNetworkInformation.
#pragma once

#include "ports/system.hpp"

namespace glimmer::qt {

// Connected when the network information reports the Internet as reachable (Online; a local
// network alone or a captive portal does not count). Tries Qt's "glib" backend first (GIO's
// network monitor: NetworkManager when it runs, the kernel's routing table otherwise), then the
// platform default. When no backend loads the machine counts as not connected, so that a user is
// asked rather than a page opened unasked. Needs a QCoreApplication.
class QtConnectionState final : public ConnectionState {
  public:
    bool Connected() override;
};

} // namespace glimmer::qt
