// Several monitors: which one the saver takes, which ones are covered for the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace glimmer {

// One monitor as the platform lists it: its area in the desktop's coordinates.
struct MonitorArea {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool primary = false;
    friend bool operator==(const MonitorArea &, const MonitorArea &) = default;
};

struct MonitorPlan {
    // The monitor whose mode the saver switches and whose area its window covers; nothing when
    // the platform lists no monitor with an area.
    std::optional<std::size_t> saver;
    // The monitors that get a black window, in the platform's order: every other monitor with an
    // area of its own. A mirror of an area already covered gets none.
    std::vector<std::size_t> covered;
    friend bool operator==(const MonitorPlan &, const MonitorPlan &) = default;
};

// The saver takes the primary monitor, else the first one with an area (as the display-mode
// switch takes the primary output, else the first lit one). With cover_others false only the
// saver's monitor is named.
MonitorPlan PlanMonitors(const std::vector<MonitorArea> &monitors, bool cover_others);

} // namespace glimmer
