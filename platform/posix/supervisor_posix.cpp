// The supervisor in a session of its own, and the saver's side of the reports it reads.
#include "supervisor_posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace glimmer::posix {

namespace {

constexpr char kReady = 'R';

constexpr int kReadyWaitMs = 5000;

// The saver's side: the record in the runtime folder, then the socket to the supervisor.
class RecordingReporter final : public RecordFirstReporter {
  public:
    RecordingReporter(PosixModeRecord *record, int socket, const Trace &trace)
        : RecordFirstReporter(getpid(), trace), record_(record), socket_(socket) {}

  private:
    ModeRecordFile *Record() override { return record_; }
    trace::Field<"display.record"> RecordPlace() const override {
        return {"name", record_->Name()};
    }
    // A line is far below the socket's buffer; a supervisor that is gone costs no SIGPIPE.
    void Send(std::string_view message) override {
        if (socket_ < 0)
            return;
        const char *at = message.data();
        std::size_t left = message.size();
        while (left > 0) {
            const ssize_t sent = send(socket_, at, left, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return;
            at += sent;
            left -= static_cast<std::size_t>(sent);
        }
    }

    PosixModeRecord *record_;
    int socket_;
};

// Signals that end or stop a process by default and may reach the supervisor by its own id.
constexpr int kIgnored[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN,
                            SIGTTOU, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL};

[[noreturn]] void Supervise(int socket, pid_t saver, std::optional<PosixModeRecord> &record,
                            GuardedScreen &screen, const Trace &trace) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int s : kIgnored)
        sigaction(s, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the terminal, and no folder kept busy.
    if (const int null = open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    [[maybe_unused]] const int in_root = chdir("/");
    trace.Event<"display.supervisor">(
        {{"started", true}, {"pid", static_cast<long long>(getpid())}});
    const char ready = kReady;
    while (send(socket, &ready, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }

    ReportStream reports(RunLine(saver));
    char buffer[4096];
    for (;;) {
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reports.Receive({buffer, static_cast<std::size_t>(got)});
    }
    close(socket);
    const SaverEnd end{record ? record->Read() : std::nullopt, RunLine(saver), std::nullopt};
    if (GiveDisplayBack(reports.Ledger(), end, screen, trace) && record)
        record->RemoveIfHolding(reports.Text());
    _exit(0);
}

// Waits for the supervisor's first byte: by then it is in its own session.
bool SupervisorReady(int socket) {
    pollfd wait{socket, POLLIN, 0};
    for (;;) {
        const int ready = poll(&wait, 1, kReadyWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char byte = 0;
        const ssize_t got = recv(socket, &byte, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        return got == 1 && byte == kReady;
    }
}

} // namespace

int RunSupervised(const std::function<int(ModeSwitchReporter *)> &saver_main,
                  std::optional<PosixModeRecord> record, GuardedScreen &screen,
                  const Trace &trace) {
    PosixModeRecord *kept = record ? &*record : nullptr;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        trace.Event<"display.supervisor">({{"started", false}, {"why", "socketpair"}});
        RecordingReporter reporter(kept, -1, trace);
        return saver_main(&reporter);
    }
    // The go-between forks the supervisor and ends at once: the supervisor is nobody's child in
    // the saver's job, and leaves no process behind for the saver to wait for.
    const pid_t saver = getpid();
    const pid_t between = fork();
    if (between == 0) {
        close(sockets[1]);
        if (setsid() < 0)
            _exit(1);
        const pid_t supervisor = fork();
        if (supervisor == 0)
            Supervise(sockets[0], saver, record, screen, trace);
        _exit(supervisor < 0 ? 1 : 0);
    }
    close(sockets[0]);
    if (between > 0)
        while (waitpid(between, nullptr, 0) < 0 && errno == EINTR) {
        }
    const bool started = between > 0 && SupervisorReady(sockets[1]);
    if (!started) {
        close(sockets[1]);
        sockets[1] = -1;
        trace.Event<"display.supervisor">({{"started", false}});
    }
    RecordingReporter reporter(kept, sockets[1], trace);
    // The supervisor's end of the reports closes with this process, however it ends.
    return saver_main(&reporter);
}

} // namespace glimmer::posix
