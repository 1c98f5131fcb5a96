// The Linux connection state when Qt has no network information backend to load.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkInformation>

#include "connection_state_qt.hpp"

namespace glimmer::qt {
namespace {

// Without a backend nothing is known about the network: the machine must count as offline, so
// that the feedback prompt asks before opening a page. (Reachable and unreachable networks are
// covered by the feedback program's integration test, which controls the network itself.)
TEST(QtConnectionState, WithNoBackendCountsAsNotConnected) {
    int argc = 1;
    char name[] = "qt_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QCoreApplication::setLibraryPaths({});
    ASSERT_TRUE(QNetworkInformation::availableBackends().isEmpty()) << "plugins still found";
    QtConnectionState connection;
    EXPECT_FALSE(connection.Connected());
}

} // namespace
} // namespace glimmer::qt
