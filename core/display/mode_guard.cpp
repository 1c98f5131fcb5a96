// The supervisor's account of the saver's display-mode switches.
#include "display/mode_guard.hpp"

#include <vector>

namespace glimmer {

// Follows mode switches as tab-separated text lines and works out from them whether an earlier
// configuration must go back on the screen. Lines pass through Take into a ledger that keeps the
// configuration before the first switch, the last settled one and a switch still unanswered.
// RestoreNeeded weighs these against what the screen shows, comparing keys only but handing back
// the full text. GiveDisplayBack asks a ledger filled as the reports arrived, while RepairLeftMode
// fills a fresh one from a stored record.
std::string_view ConfigurationKey(std::string_view configuration) {
    // Without a ';' find gives npos, and substr then takes the whole text as the key.
    return configuration.substr(0, configuration.find(';'));
}

namespace {

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Read as unsigned char, because a negative char would make b >> 4 a negative index into
    // kDigits.
    for (const unsigned char b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::optional<std::string> FromHex(std::string_view text) {
    // The loop below reads digits in pairs, so an odd length would take it past the end.
    if (text.size() % 2 != 0)
        return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    // Empty text gives an empty record, not a failure; upper-case digits are refused. "4f" becomes
    // 4 << 4 | 15, the byte 79.
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace

// Key "k", primary byte 01 and a monitor "m" with byte ff give "k;01;m=ff". Names go in as they
// are, so a name must hold no ';', which would split its part on reading.
std::string ConfigurationText(std::string_view key, const MonitorRecords &records) {
    std::string text(key);
    text += ';';
    text += Hex(records.primary);
    for (const auto &[name, record] : records.others)
        text += ";" + name + "=" + Hex(record);
    return text;
}

std::optional<MonitorRecords> ReadMonitorRecords(std::string_view configuration) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = configuration.find(';', start);
        // For the last part end is npos; end - start is then still at least the length left, and
        // substr stops at the end of the text.
        parts.push_back(configuration.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // parts[0] is the key and is not looked at here.
    auto primary = parts.size() < 2 ? std::nullopt : FromHex(parts[1]);
    if (!primary)
        return std::nullopt;
    MonitorRecords records{std::move(*primary), {}};
    for (std::size_t i = 2; i < parts.size(); ++i) {
        // The last '=' divides the part, since hex never contains one: "a=b=0f" reads as monitor
        // "a=b" with record 0f.
        const auto equals = parts[i].rfind('=');
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        auto record = FromHex(parts[i].substr(equals + 1));
        if (!record)
            return std::nullopt;
        records.others.emplace_back(parts[i].substr(0, equals), std::move(*record));
    }
    return records;
}

std::string ModeSwitchLedger::StartingLine(std::string_view from, std::string_view to) {
    std::string line = "switch\t";
    line += from;
    line += '\t';
    line += to;
    return line;
}

std::string ModeSwitchLedger::FinishedLine(bool ok) { return ok ? "switched\t1" : "switched\t0"; }

bool ModeSwitchLedger::Take(std::string_view line) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos)
        return false;
    const std::string_view verb = line.substr(0, tab), rest = line.substr(tab + 1);
    if (verb == "switch") {
        const auto second = rest.find('\t');
        // Exactly one tab may stand between the two configurations. The npos test must come first,
        // because npos + 1 wraps round to 0.
        if (second == std::string_view::npos || rest.find('\t', second + 1) != rest.npos)
            return false;
        SwitchStarting(std::string(rest.substr(0, second)), std::string(rest.substr(second + 1)));
        return true;
    }
    if (verb == "switched" && (rest == "0" || rest == "1")) {
        SwitchFinished(rest == "1");
        return true;
    }
    return false;
}

void ModeSwitchLedger::SwitchStarting(std::string from, std::string to) {
    // Only the first switch sets this: after A to B and B to C it is still A. The copy must be
    // made before from is moved away below.
    if (!original_)
        original_ = from;
    pending_from_ = std::move(from);
    pending_to_ = std::move(to);
}

void ModeSwitchLedger::SwitchFinished(bool ok) {
    // An answer with no switch pending leaves the settled configuration as it was.
    if (!pending_to_)
        return;
    // A refused switch leaves the screen on the side it came from. The resets below are needed
    // because a moved-from optional still counts as holding a value, and RestoreNeeded would take
    // the switch for pending.
    settled_ = ok ? std::move(pending_to_) : std::move(pending_from_);
    pending_from_.reset();
    pending_to_.reset();
}

// With original A and settled B, a screen showing B gives A back; one showing A or C gives
// nothing.
std::optional<std::string> ModeSwitchLedger::RestoreNeeded(std::string_view now) const {
    if (!original_)
        return std::nullopt;
    const std::string_view key = ConfigurationKey(now);
    if (key == ConfigurationKey(*original_))
        return std::nullopt;
    const auto shows = [&](const std::optional<std::string> &c) {
        return c && ConfigurationKey(*c) == key;
    };
    // Killed in the middle of a switch, the saver may have left either side of it.
    const bool saver_left_it =
        pending_to_ ? shows(pending_to_) || shows(pending_from_) : shows(settled_);
    if (!saver_left_it)
        return std::nullopt;
    return original_;
}

// The line end belongs to the text: GiveDisplayBack compares by prefix, and without it the line of
// run 12 would also match a record of run 123.
std::string RunLine(long long saver) { return "run\t" + std::to_string(saver) + "\n"; }

std::string ModeRecordName(std::string_view display) {
    // Only a dot after the last colon starts the screen number, so dots in a host name stay:
    // "a.b:0.1" is cut to "a.b:0".
    const auto colon = display.rfind(':');
    if (colon != std::string_view::npos) {
        const auto dot = display.find('.', colon);
        if (dot != std::string_view::npos)
            display = display.substr(0, dot);
    }
    std::string name = "glimmerfall-display-";
    for (const char c : display) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ':' || c == '.' || c == '_' || c == '-';
        name += plain ? c : '_';
    }
    return name + ".record";
}

void RecordFirstReporter::Report(std::string_view line) {
    std::string message(line);
    message += '\n';
    text_ += message;
    // Each write hands over the run line and every report so far, so a later write that succeeds
    // also carries the lines of one that failed. The flag silences only the trace; writing is
    // tried again each time.
    ModeRecordFile *record = Record();
    if (record && !record->Write(text_) && !record_failed_) {
        record_failed_ = true;
        trace_.Event<"display.record">({{"ok", false}, RecordPlace()});
    }
    Send(message);
}

void ReportStream::Receive(std::string_view bytes) {
    text_ += bytes;
    partial_ += bytes;
    // A line cut between two pieces waits in partial_ until its line end arrives; one piece may
    // also complete several lines.
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        ledger_.Take(std::string_view(partial_).substr(0, end));
        partial_.erase(0, end + 1);
    }
}

bool GiveDisplayBack(const ModeSwitchLedger &ledger, const SaverEnd &end, GuardedScreen &screen,
                     const Trace &trace) {
    std::vector<trace::Field<"display.guard">> fields;
    if (end.status)
        fields.push_back({"status", *end.status});
    const auto verdict = [&](std::initializer_list<trace::Field<"display.guard">> more) {
        fields.insert(fields.end(), more);
        trace.Event<"display.guard">(fields);
    };
    if (!ledger.Original()) {
        verdict({{"restore", false}, {"why", "no-switch"}});
        return true;
    }
    // A newer run that has written its record since owns the display now: it repaired what this
    // saver left, before its own switch, and whatever the screen shows is that run's.
    if (end.record && end.record->starts_with("run\t") && !end.record->starts_with(end.run_line)) {
        verdict({{"restore", false}, {"why", "newer-run"}});
        return false;
    }
    const std::optional<std::string> now = screen.CurrentConfiguration();
    if (!now) {
        verdict({{"restore", false}, {"why", "no-screen"}});
        return false;
    }
    const std::optional<std::string> original = ledger.RestoreNeeded(*now);
    if (!original) {
        const bool back = ConfigurationKey(*now) == ConfigurationKey(*ledger.Original());
        verdict({{"restore", false},
                 {"why", back ? "in-force" : "changed"},
                 {"now", ConfigurationKey(*now)}});
        return true;
    }
    const bool ok = screen.Apply(*original);
    verdict({{"restore", true}, {"ok", ok}, {"mode", ConfigurationKey(*original)}});
    return ok;
}

LeftModeDecision DecideLeftMode(std::string_view record, std::string_view now) {
    ModeSwitchLedger ledger;
    while (!record.empty()) {
        const auto end = record.find('\n');
        // A last line without a line end is taken too, as substr accepts npos for the length. The
        // run line and blank lines are passed over by Take.
        ledger.Take(record.substr(0, end));
        record = end == std::string_view::npos ? std::string_view() : record.substr(end + 1);
    }
    if (!ledger.Original())
        return {std::nullopt, "no-switch"};
    if (auto restore = ledger.RestoreNeeded(now))
        return {std::move(restore), "left"};
    const bool back = ConfigurationKey(now) == ConfigurationKey(*ledger.Original());
    return {std::nullopt, back ? "in-force" : "changed"};
}

bool RepairLeftMode(std::string_view record, const std::optional<std::string> &now,
                    const std::function<bool(const std::string &)> &apply, const Trace &trace) {
    if (!now) {
        trace.Event<"display.repair">({{"restore", false}, {"why", "no-screen"}});
        // False keeps the record, so that a later start can try again.
        return false;
    }
    const LeftModeDecision decision = DecideLeftMode(record, *now);
    if (!decision.restore) {
        trace.Event<"display.repair">({{"restore", false}, {"why", decision.why}});
        return true;
    }
    const bool ok = apply(*decision.restore);
    trace.Event<"display.repair">({{"restore", true},
                                   {"ok", ok},
                                   {"from", ConfigurationKey(*now)},
                                   {"to", ConfigurationKey(*decision.restore)}});
    return ok;
}

bool RepairLeftMode(std::string_view record, GuardedScreen &screen, const Trace &trace) {
    return RepairLeftMode(
        record, screen.CurrentConfiguration(),
        [&screen](const std::string &configuration) { return screen.Apply(configuration); }, trace);
}

void ModeRecordFile::RemoveIfHolding(std::string_view text) {
    // The whole text must match, so a record that holds anything else is left in place.
    if (const auto now = Read(); now && *now == text)
        Remove();
}

void RepairLeftMode(ModeRecordFile *record, GuardedScreen &screen, const Trace &trace) {
    const auto text = record ? record->Read() : std::nullopt;
    // Without a record text is empty, so the null pointer is never reached here.
    if (text && RepairLeftMode(*text, screen, trace))
        record->Remove();
}

} // namespace glimmer
