// The command line: switch, host handle and the single-instance decision.
#include <gtest/gtest.h>

#include "startup/command_line.hpp"

namespace glimmer {
namespace {

TEST(CommandLine, SwitchModeAndHostHandle) {
    const struct {
        const char *raw;
        const char *switch_text;
        StartMode mode;
        std::int32_t host;
    } cases[] = {
        {"  /S  ", "/s", StartMode::FullScreen, 0},
        {"", "", StartMode::FullScreen, 0},
        {"/s", "/s", StartMode::FullScreen, 0},
        {"/s:123", "/s", StartMode::FullScreen, 123},
        {"/sx", "/s", StartMode::FullScreen, 0},
        {"/s 1234", "/s", StartMode::FullScreen, 1234},
        {"/p 1234", "/p", StartMode::Preview, 1234},
        {"/P:4567", "/p", StartMode::Preview, 4567},
        {"/p", "/p", StartMode::Preview, 0},
        {"/p 12.5", "/p", StartMode::Preview, 12},
        {"/p 13.5", "/p", StartMode::Preview, 14},
        {"/p -7", "/p", StartMode::Preview, -7},
        {"/p 99999999999", "/p", StartMode::Preview, 2147483647},
        {"/p12ab3", "/p", StartMode::Preview, 3},
        {"/c:1234", "/c", StartMode::Configure, 0},
        {"/c", "/c", StartMode::Configure, 0},
        {"/a", "/a", StartMode::Password, 0},
        {"/A 99", "/a", StartMode::Password, 0},
        {"/x", "/x", StartMode::None, 0},
        {"-s", "-s", StartMode::None, 0},
        {"s", "s", StartMode::None, 0},
        {"\t/s\t", "/s", StartMode::FullScreen, 0},
    };
    for (const auto &c : cases) {
        const StartRequest r = ParseCommandLine(c.raw);
        EXPECT_EQ(r.switch_text, c.switch_text) << '"' << c.raw << '"';
        EXPECT_EQ(r.mode, c.mode) << '"' << c.raw << '"';
        EXPECT_EQ(r.host_handle, c.host) << '"' << c.raw << '"';
    }
}

TEST(CommandLine, LongestNumericTail) {
    EXPECT_EQ(HostHandleOf("/p 1234"), 1234);
    EXPECT_EQ(HostHandleOf("/p +8"), 8);
    EXPECT_EQ(HostHandleOf("/p 1.5.2"), 5); // ".5.2" fails, "5.2" reads as 5
    EXPECT_EQ(HostHandleOf("/s"), std::nullopt);
    EXPECT_EQ(HostHandleOf(""), std::nullopt);
    EXPECT_EQ(HostHandleOf("/p- 5"), 5);
    EXPECT_EQ(HostHandleOf("/p+-5"), -5);
    EXPECT_EQ(HostHandleOf("/p..5"), 0);
    EXPECT_EQ(HostHandleOf("/p 7."), 7);
    EXPECT_EQ(HostHandleOf("/p 5 "), std::nullopt);
    EXPECT_EQ(HostHandleOf("/p 5x"), std::nullopt);

    // The longest command line the system passes (2 MB) is read in one pass, not one per
    // trailing part: blanks or digits that lead nowhere, and a number at the end of them.
    const std::string blanks(2 << 20, ' '), digits(2 << 20, '7');
    EXPECT_EQ(HostHandleOf("/p" + blanks + "x"), std::nullopt);
    EXPECT_EQ(HostHandleOf("/p" + digits + "x"), std::nullopt);
    EXPECT_EQ(HostHandleOf("/p" + blanks + "-42"), -42);
    EXPECT_EQ(HostHandleOf("/p" + digits), 2147483647);
    EXPECT_EQ(ParseCommandLine("/p" + blanks + "12.5" + blanks + "x").host_handle, 0);
}

TEST(CommandLine, JoinsArguments) {
    const char *args[] = {"/p", "4567"};
    EXPECT_EQ(JoinArguments(args), "/p 4567");
    EXPECT_EQ(JoinArguments({}), "");
}

TEST(CommandLine, SecondInstanceEndsOnlyWhenAllThreeHold) {
    const struct {
        const char *sw;
        bool display_properties, other_running, ends;
    } cases[] = {
        {"/s", false, true, true}, {"/s", true, true, false},  {"/s", false, false, false},
        {"", false, true, false},  {"/p", false, true, false}, {"/c", false, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EndsAsSecondInstance(c.sw, c.display_properties, c.other_running), c.ends)
            << c.sw << c.display_properties << c.other_running;
}

} // namespace
} // namespace glimmer
