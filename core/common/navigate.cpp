// Opening a web address in the user's browser.
#include "common/navigate.hpp"

namespace glimmer {

void Navigate(ShellOpen &shell, const Trace &trace, std::string_view WebPageURL) {
    const bool opened = shell.Open(WebPageURL);
    trace.Event<"address.opened">({{"url", WebPageURL}, {"ok", opened}});
}

} // namespace glimmer
