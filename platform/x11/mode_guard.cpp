// The supervising parent: forwards signals, reads the child's switch reports, restores at its end.
#include "mode_guard.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "display/mode_guard.hpp"
#include "randr_screen.hpp"

namespace glimmer::x11 {

namespace {

// Child's half of the report channel: each switch line goes down the socket with a newline as its
// end mark, which ReadReports uses in the parent to cut the byte stream back into lines for the
// ledger. The descriptor is borrowed, not closed here.
class SocketReporter final : public ModeSwitchReporter {
  public:
    explicit SocketReporter(int fd) : fd_(fd) {}
    // A line is far below the socket's buffer; a supervisor that is gone costs no SIGPIPE.
    void Report(std::string_view line) override {
        std::string message(line);
        message += '\n';
        const char *at = message.data();
        std::size_t left = message.size();
        // send may take only part of the message, so the loop moves on by what was taken. An
        // interrupted call sent nothing and is repeated with the same bytes.
        while (left > 0) {
            const ssize_t sent = send(fd_, at, left, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            // A failed send drops the rest of the line silently; Report has no way to tell its
            // caller.
            if (sent <= 0)
                return;
            at += sent;
            left -= static_cast<std::size_t>(sent);
        }
    }

  private:
    int fd_;
};

// Nothing means the socket may still deliver later; End means it is closed or broken and must not
// be polled again.
enum class Received { Data, Nothing, End };

// Feeds the whole lines read from fd to the ledger.
Received ReadReports(int fd, std::string &partial, ModeSwitchLedger &ledger, bool wait) {
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK ? Received::Nothing
                                                                         : Received::End;
    if (got == 0)
        return Received::End;
    // A read can stop in the middle of a line, so the tail stays in partial for the next call:
    // "ab\ncd" hands over "ab" and keeps "cd".
    partial.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
        // The view points into partial, so the ledger must take the line before it is erased.
        ledger.Take(std::string_view(partial).substr(0, end));
        partial.erase(0, end + 1);
    }
    return Received::Data;
}

// Uses the shell's convention for signals: a child ended by SIGKILL (9) gives 137.
int ExitCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

// Runs after the child has ended, when the ledger is complete. Each way out leaves one trace event
// telling whether a restore was tried and, if not, why.
void GiveDisplayBack(const ModeSwitchLedger &ledger, int exit_code, const Trace &trace) {
    if (!ledger.Original()) {
        trace.Event("display.guard",
                    {{"status", exit_code}, {"restore", false}, {"why", "no-switch"}});
        return;
    }
    const auto screen = RandrScreen::Open();
    const auto now = screen ? screen->CurrentConfiguration() : std::nullopt;
    if (!now) {
        trace.Event("display.guard",
                    {{"status", exit_code}, {"restore", false}, {"why", "no-screen"}});
        return;
    }
    const auto original = ledger.RestoreNeeded(*now);
    if (!original) {
        // No restore is needed for two different reasons: the original is already in force, or the
        // screen shows something else that must be left alone.
        const bool back = ConfigurationKey(*now) == ConfigurationKey(*ledger.Original());
        trace.Event(
            "display.guard",
            {{"status", exit_code}, {"restore", false}, {"why", back ? "in-force" : "changed"}});
        return;
    }
    const bool ok = screen->Apply(*original);
    trace.Event("display.guard", {{"status", exit_code}, {"restore", true}, {"ok", ok}});
}

} // namespace

int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *)> &saver_main,
                      const Trace &trace) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return saver_main(nullptr);

    // These signals are blocked before the fork, so one that arrives before signalfd exists stays
    // pending instead of being lost or ending the parent.
    sigset_t watched, previous;
    sigemptyset(&watched);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&watched, s);
    // An inherited "ignore" on SIGCHLD would reap the child before we could see how it ended.
    struct sigaction old_chld {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &dfl, &old_chld);
    sigprocmask(SIG_BLOCK, &watched, &previous);

    const pid_t child = fork();
    if (child < 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        sigaction(SIGCHLD, &old_chld, nullptr);
        close(sockets[0]);
        close(sockets[1]);
        return saver_main(nullptr);
    }
    // The child inherits the parent's signal setup and undoes it before the saver runs; otherwise
    // SIGTERM would stay blocked in it. Exiting here keeps it out of the parent's code below.
    if (child == 0) {
        close(sockets[0]);
        sigaction(SIGCHLD, &old_chld, nullptr);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        SocketReporter reporter(sockets[1]);
        std::exit(saver_main(&reporter));
    }

    // While the parent holds a copy of the child's end, recv could never report the end of the
    // stream.
    close(sockets[1]);
    const int signals = signalfd(-1, &watched, SFD_CLOEXEC);
    ModeSwitchLedger ledger;
    std::string partial;
    bool reports_open = true;
    int status = 0;
    for (bool child_running = true; child_running;) {
        // poll skips a negative descriptor. A closed socket left in the set would report a hang-up
        // at once every time and make the loop spin.
        pollfd waits[2] = {{reports_open ? sockets[0] : -1, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Without poll, wait for the child alone; its reports are read at the end.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (waits[0].revents & (POLLIN | POLLHUP | POLLERR))
            reports_open = ReadReports(sockets[0], partial, ledger, true) != Received::End;
        if (waits[1].revents & POLLIN) {
            signalfd_siginfo info;
            if (read(signals, &info, sizeof info) != sizeof info)
                continue;
            if (info.ssi_signo == SIGCHLD) {
                // SIGCHLD also comes when a child merely stops; WNOHANG then returns 0 and the
                // loop goes on.
                if (waitpid(child, &status, WNOHANG) == child)
                    child_running = false;
            } else {
                kill(child, static_cast<int>(info.ssi_signo));
            }
        }
    }
    // Whatever the child sent before it ended is in the socket now; take it without waiting (a
    // grandchild may hold the child's end open).
    while (reports_open && ReadReports(sockets[0], partial, ledger, false) == Received::Data) {
    }
    close(sockets[0]);
    if (signals >= 0)
        close(signals);

    const int exit_code = ExitCode(status);
    GiveDisplayBack(ledger, exit_code, trace);
    // The signals stay blocked until the display has been handled, so a late SIGTERM cannot cut
    // the restore short.
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    sigaction(SIGCHLD, &old_chld, nullptr);
    return exit_code;
}

} // namespace glimmer::x11
