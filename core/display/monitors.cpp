// The plan of which monitor the saver takes and which ones it covers.
#include "display/monitors.hpp"

#include <algorithm>

namespace glimmer {

namespace {

// Picks monitors in two passes over the platform's list: the first settles the saver's own, the
// second, run only when the others are to be covered, collects the rest. Both skip entries without
// a positive width and height.
bool HasArea(const MonitorArea &m) { return m.width > 0 && m.height > 0; }

bool SameArea(const MonitorArea &a, const MonitorArea &b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

} // namespace

MonitorPlan PlanMonitors(const std::vector<MonitorArea> &monitors, bool cover_others) {
    MonitorPlan plan;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (!HasArea(monitors[i]))
            continue;
        // A primary replaces a fallback found earlier and ends the search.
        if (monitors[i].primary) {
            plan.saver = i;
            break;
        }
        if (!plan.saver)
            plan.saver = i;
    }
    if (!plan.saver || !cover_others)
        return plan;
    // Seeding the list with the saver's area keeps a mirror of it from getting a black window over
    // the saver.
    std::vector<MonitorArea> taken{monitors[*plan.saver]};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorArea &m = monitors[i];
        if (i == *plan.saver || !HasArea(m) ||
            std::any_of(taken.begin(), taken.end(),
                        [&](const MonitorArea &t) { return SameArea(t, m); }))
            continue;
        plan.covered.push_back(i);
        taken.push_back(m);
    }
    return plan;
}

} // namespace glimmer
