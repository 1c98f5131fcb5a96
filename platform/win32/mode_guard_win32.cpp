// The supervisor on Windows, outside the saver's process tree: an inherited pipe carries the
// saver's switch reports.
#include "mode_guard_win32.hpp"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "display/mode_guard.hpp"
#include "mode_record_win32.hpp"

namespace glimmer::win32 {

namespace {

// The environment names the role of a process of this program, the inherited read end of the
// report pipe and the saver's process id.
constexpr const char *kRoleVariable = "GLIMMERFALL_SUPERVISOR_ROLE";
constexpr const char *kReportsVariable = "GLIMMERFALL_MODE_REPORTS";
constexpr const char *kSaverVariable = "GLIMMERFALL_SAVER_PROCESS";
constexpr DWORD kBetweenWaitMs = 10000;
// Once the reports end, the saver's exit code is awaited this long, for the trace.
constexpr DWORD kSaverEndWaitMs = 5000;

// Reads a handle written as a decimal number. An inherited handle has the same value in the child
// as in the parent, so the number can be used as it stands. A missing or empty variable gives
// nullptr, which is how RunUnderModeGuard tells the parent from the child.
HANDLE InheritedHandle(const char *variable) {
    const char *text = std::getenv(variable);
    if (!text || !*text)
        return nullptr;
    const auto handle =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 10)));
    // Cleared once read, so that a program started from this process does not inherit the variable
    // and take itself for a guarded child.
    SetEnvironmentVariableA(variable, nullptr);
    return handle;
}

std::optional<Win32ModeRecord> DisplayRecord(const Trace &trace) {
    std::string why;
    auto record = Win32ModeRecord::InLocalAppData(why);
    if (!record)
        trace.Event<"display.record">({{"ok", false}, {"why", why}});
    return record;
}

// The saver's side: the record in the local application-data folder, then the pipe to the
// supervisor.
class PipeReporter final : public RecordFirstReporter {
  public:
    PipeReporter(HANDLE pipe, const Trace &trace)
        : RecordFirstReporter(GetCurrentProcessId(), trace), pipe_(pipe),
          record_(DisplayRecord(trace)) {}
    ~PipeReporter() override {
        if (pipe_)
            CloseHandle(pipe_);
    }
    PipeReporter(const PipeReporter &) = delete;
    PipeReporter &operator=(const PipeReporter &) = delete;

  private:
    ModeRecordFile *Record() override { return record_ ? &*record_ : nullptr; }
    trace::Field<"display.record"> RecordPlace() const override {
        return {"path", record_->Path()};
    }
    // A line is far below the pipe's buffer; a supervisor that is gone makes the write fail, and
    // the saver goes on.
    void Send(std::string_view message) override {
        DWORD written = 0;
        if (pipe_)
            WriteFile(pipe_, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    }

    HANDLE pipe_;
    std::optional<Win32ModeRecord> record_;
};

class Win32GuardedScreen final : public GuardedScreen {
  public:
    std::optional<std::string> CurrentConfiguration() override {
        return Win32DisplayModes::CurrentConfiguration();
    }
    bool Apply(const std::string &configuration) override {
        return Win32DisplayModes::ApplyConfiguration(configuration);
    }
};

// This program again with its command line and the inheritable handles, out of the caller's job
// where the job allows it (a job that ends its processes with it would end the supervisor too).
bool StartThisProgram(PROCESS_INFORMATION &process) {
    // Wide: the program's folder may hold letters outside the ANSI code page.
    wchar_t module[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4)
        return false;
    std::wstring command_line = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    for (const DWORD flags : {DWORD{CREATE_BREAKAWAY_FROM_JOB}, DWORD{0}})
        if (CreateProcessW(module, command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                           nullptr, &startup, &process))
            return true;
    return false;
}

// The go-between: starts the supervisor and answers with its process id (0: none).
DWORD StartSupervisor() {
    SetEnvironmentVariableA(kRoleVariable, "supervisor");
    PROCESS_INFORMATION supervisor{};
    if (!StartThisProgram(supervisor))
        return 0;
    CloseHandle(supervisor.hThread);
    CloseHandle(supervisor.hProcess);
    return supervisor.dwProcessId;
}

// The supervisor: reads the reports until they end, then gives the display back.
UINT Supervise(const Trace &trace) {
    const HANDLE reports = InheritedHandle(kReportsVariable);
    const char *saver_text = std::getenv(kSaverVariable);
    const DWORD saver_id = saver_text ? std::strtoul(saver_text, nullptr, 10) : 0;
    const HANDLE saver =
        saver_id ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, saver_id)
                 : nullptr;
    if (!reports)
        return 1;
    trace.Event<"display.supervisor">({{"started", true},
                                       {"pid", static_cast<long long>(GetCurrentProcessId())},
                                       {"saver", static_cast<long long>(saver_id)}});
    ReportStream received(RunLine(saver_id));
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reports, buffer, sizeof buffer, &got, nullptr) && got > 0)
        received.Receive({buffer, got});
    CloseHandle(reports);
    long long status = -1;
    if (saver) {
        DWORD exit_code = 0;
        if (WaitForSingleObject(saver, kSaverEndWaitMs) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(saver, &exit_code))
            status = exit_code;
        CloseHandle(saver);
    }
    auto record = DisplayRecord(trace);
    const SaverEnd end{record ? record->Read() : std::nullopt, RunLine(saver_id), status};
    Win32GuardedScreen screen;
    if (GiveDisplayBack(received.Ledger(), end, screen, trace) && record)
        record->RemoveIfHolding(received.Text());
    return 0;
}

} // namespace

int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *, HANDLE)> &saver_main,
                      const Trace &trace) {
    const std::string role = std::getenv(kRoleVariable) ? std::getenv(kRoleVariable) : "";
    if (role == "between")
        ExitProcess(StartSupervisor());
    if (role == "supervisor")
        ExitProcess(Supervise(trace));

    // The saver: the read end goes to the supervisor, the write end stays here alone, so that
    // the reports end when this process does, however it ends.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reports = nullptr, saver_end = nullptr;
    if (!CreatePipe(&reports, &saver_end, &inheritable, 0)) {
        trace.Event<"display.supervisor">({{"started", false}, {"why", "pipe"}});
        PipeReporter reporter(nullptr, trace);
        return saver_main(&reporter, nullptr);
    }
    SetHandleInformation(saver_end, HANDLE_FLAG_INHERIT, 0);
    SetEnvironmentVariableA(kReportsVariable,
                            std::to_string(reinterpret_cast<std::uintptr_t>(reports)).c_str());
    SetEnvironmentVariableA(kSaverVariable, std::to_string(GetCurrentProcessId()).c_str());
    SetEnvironmentVariableA(kRoleVariable, "between");
    PROCESS_INFORMATION between{};
    const bool spawned = StartThisProgram(between);
    SetEnvironmentVariableA(kRoleVariable, nullptr);
    SetEnvironmentVariableA(kSaverVariable, nullptr);
    SetEnvironmentVariableA(kReportsVariable, nullptr);
    CloseHandle(reports);
    // The go-between answers with the supervisor's process id and ends: the supervisor then
    // belongs to no tree of this process.
    HANDLE supervisor = nullptr;
    if (spawned) {
        DWORD id = 0;
        if (WaitForSingleObject(between.hProcess, kBetweenWaitMs) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(between.hProcess, &id) && id != 0)
            supervisor = OpenProcess(SYNCHRONIZE, FALSE, id);
        CloseHandle(between.hProcess);
        CloseHandle(between.hThread);
    }
    if (!supervisor)
        trace.Event<"display.supervisor">({{"started", false}});
    PipeReporter reporter(saver_end, trace);
    const int result = saver_main(&reporter, supervisor);
    if (supervisor)
        CloseHandle(supervisor);
    return result;
}

void RepairLeftMode(const Trace &trace) {
    std::string why;
    auto record = Win32ModeRecord::InLocalAppData(why);
    Win32GuardedScreen screen;
    glimmer::RepairLeftMode(record ? &*record : nullptr, screen, trace);
}

} // namespace glimmer::win32
