// The supervising parent on Windows: an inherited pipe carries the child's switch reports.
#include "mode_guard_win32.hpp"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "display/mode_guard.hpp"
#include "mode_record_win32.hpp"

namespace glimmer::win32 {

namespace {

// Name the inherited handles of the report pipe and of the parent in the child's environment.
constexpr const char *kReportsVariable = "GLIMMERFALL_MODE_REPORTS";
constexpr const char *kSupervisorVariable = "GLIMMERFALL_SUPERVISOR";

HANDLE InheritedHandle(const char *variable) {
    const char *text = std::getenv(variable);
    if (!text || !*text)
        return nullptr;
    const auto handle =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 10)));
    SetEnvironmentVariableA(variable, nullptr);
    return handle;
}

std::optional<ModeRecord> DisplayRecord(const Trace &trace) {
    std::string why;
    auto record = ModeRecord::InLocalAppData(why);
    if (!record)
        trace.Event("display.record", {{"ok", false}, {"why", why}});
    return record;
}

// Each line goes to the record first, then to the supervisor: the record outlives both.
class PipeReporter final : public ModeSwitchReporter {
  public:
    PipeReporter(HANDLE pipe, const Trace &trace) : pipe_(pipe), trace_(trace) {}
    ~PipeReporter() override {
        if (pipe_)
            CloseHandle(pipe_);
    }
    PipeReporter(const PipeReporter &) = delete;
    PipeReporter &operator=(const PipeReporter &) = delete;
    // A line is far below the pipe's buffer; a supervisor that is gone makes the write fail, and
    // the saver goes on.
    void Report(std::string_view line) override {
        std::string message(line);
        message += '\n';
        text_ += message;
        if (record_ && !record_->Write(text_) && !record_failed_) {
            record_failed_ = true;
            trace_.Event("display.record", {{"ok", false}, {"path", record_->Path()}});
        }
        DWORD written = 0;
        if (pipe_)
            WriteFile(pipe_, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    }

  private:
    HANDLE pipe_;
    const Trace &trace_;
    std::optional<ModeRecord> record_ = DisplayRecord(trace_);
    std::string text_;
    bool record_failed_ = false;
};

// True when the display is settled: nothing is left to put back.
bool GiveDisplayBack(const ModeSwitchLedger &ledger, DWORD exit_code, const Trace &trace) {
    const auto status = static_cast<long long>(exit_code);
    if (!ledger.Original()) {
        trace.Event("display.guard",
                    {{"status", status}, {"restore", false}, {"why", "no-switch"}});
        return true;
    }
    const auto now = Win32DisplayModes::CurrentConfiguration();
    if (!now) {
        trace.Event("display.guard",
                    {{"status", status}, {"restore", false}, {"why", "no-screen"}});
        return false;
    }
    const auto original = ledger.RestoreNeeded(*now);
    if (!original) {
        const bool back = ConfigurationKey(*now) == ConfigurationKey(*ledger.Original());
        trace.Event("display.guard", {{"status", status},
                                      {"restore", false},
                                      {"why", back ? "in-force" : "changed"},
                                      {"now", ConfigurationKey(*now)}});
        return true;
    }
    const bool ok = Win32DisplayModes::ApplyConfiguration(*original);
    trace.Event(
        "display.guard",
        {{"status", status}, {"restore", true}, {"ok", ok}, {"mode", ConfigurationKey(*original)}});
    return ok;
}

} // namespace

int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *, HANDLE)> &saver_main,
                      const Trace &trace) {
    // The child: the parent named the write end of the pipe.
    if (const HANDLE handle = InheritedHandle(kReportsVariable)) {
        const HANDLE supervisor = InheritedHandle(kSupervisorVariable);
        PipeReporter reporter(handle, trace);
        return saver_main(&reporter, supervisor);
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reports = nullptr, child_end = nullptr;
    if (!CreatePipe(&reports, &child_end, &inheritable, 0)) {
        PipeReporter reporter(nullptr, trace);
        return saver_main(&reporter, nullptr);
    }
    SetHandleInformation(reports, HANDLE_FLAG_INHERIT, 0);

    char module[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    const std::string handle_text = std::to_string(reinterpret_cast<std::uintptr_t>(child_end));
    SetEnvironmentVariableA(kReportsVariable, handle_text.c_str());
    // The child waits on this one to learn that its supervisor has gone.
    HANDLE self = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                        SYNCHRONIZE, TRUE, 0))
        SetEnvironmentVariableA(kSupervisorVariable,
                                std::to_string(reinterpret_cast<std::uintptr_t>(self)).c_str());
    std::string command_line = GetCommandLineA();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = length > 0 && length < sizeof module &&
                         CreateProcessA(module, command_line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableA(kReportsVariable, nullptr);
    SetEnvironmentVariableA(kSupervisorVariable, nullptr);
    if (self)
        CloseHandle(self);
    CloseHandle(child_end); // the child holds the only write end now: its end closes the pipe
    if (!started) {
        CloseHandle(reports);
        trace.Event("display.guard", {{"started", false}});
        PipeReporter reporter(nullptr, trace);
        return saver_main(&reporter, nullptr);
    }
    CloseHandle(child.hThread);

    ModeSwitchLedger ledger;
    std::string text, partial;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reports, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
        partial.append(buffer, got);
        for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
            ledger.Take(std::string_view(partial).substr(0, end));
            partial.erase(0, end + 1);
        }
    }
    CloseHandle(reports);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exit_code = 1;
    GetExitCodeProcess(child.hProcess, &exit_code);
    CloseHandle(child.hProcess);
    if (GiveDisplayBack(ledger, exit_code, trace))
        if (auto record = DisplayRecord(trace))
            record->RemoveIfHolding(text);
    return static_cast<int>(exit_code);
}

void RepairLeftMode(const Trace &trace) {
    std::string why;
    auto record = ModeRecord::InLocalAppData(why);
    const auto text = record ? record->Read() : std::nullopt;
    if (!text)
        return;
    const auto now = Win32DisplayModes::CurrentConfiguration();
    if (!now) {
        trace.Event("display.repair", {{"restore", false}, {"why", "no-screen"}});
        return;
    }
    const LeftModeDecision decision = DecideLeftMode(*text, *now);
    if (!decision.restore) {
        trace.Event("display.repair", {{"restore", false}, {"why", decision.why}});
        record->Remove();
        return;
    }
    const bool ok = Win32DisplayModes::ApplyConfiguration(*decision.restore);
    trace.Event("display.repair", {{"restore", true},
                                   {"ok", ok},
                                   {"from", ConfigurationKey(*now)},
                                   {"to", ConfigurationKey(*decision.restore)}});
    if (ok)
        record->Remove();
}

} // namespace glimmer::win32
