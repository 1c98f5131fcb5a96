// Shared conversions, the random source and the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/convert.hpp"
#include "common/keys.hpp"
#include "common/once.hpp"
#include "common/paths.hpp"
#include "common/random.hpp"
#include "common/trace.hpp"
#include "fakes.hpp"

namespace glimmer {
namespace {

// The environment as the running program sees it; on Windows an empty value removes the name.
void SetEnvironment(const char *name, const char *value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}
// Outside Windows a removed name and an empty value are different states, and the file sink test
// below goes through both.
void UnsetEnvironment(const char *name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

// Ties go to the even neighbour: 150.5 falls to 150 while 151.5 rises to 152. Anything off the tie
// goes to the nearest integer, as 254.6 to 255 and -2.51 to -3.
TEST(CommonConvert, NearestIntGoesToEvenOnTies) {
    const struct {
        double in;
        int out;
    } cases[] = {{2.5, 2},     {3.5, 4},     {-0.5, 0},    {-1.5, -2}, {150.5, 150},
                 {151.5, 152}, {254.5, 254}, {254.6, 255}, {0.49, 0},  {-2.51, -3}};
    for (const auto &c : cases)
        EXPECT_EQ(NearestInt(c.in), c.out) << c.in;
    // A float argument must follow the same rule; both values are exact in binary, so they are
    // true ties.
    EXPECT_EQ(NearestInt(2.5f), 2);
    EXPECT_EQ(NearestInt(-0.5f), 0);
}

// An inch has 1440 twips, so pixels are twips * dpi / 1440, rounded. At 96 dpi a pixel is 15
// twips: 7 give 0.47 and so 0, 8 give 0.53 and so 1. At 120 dpi 4215 twips give 351.25, hence 351.
TEST(CommonConvert, TwipsToPixelsAtEachScale) {
    const struct {
        int twips, dpi, pixels;
    } cases[] = {
        {15, 96, 1},  {7, 96, 0},       {8, 96, 1},       {1440, 96, 96}, {4215, 96, 281},
        {15, 144, 2}, {1440, 144, 144}, {4215, 120, 351}, {-15, 96, -1},  {0, 192, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
    // Without a dpi the scale is that of 96: 300 / 15 = 20.
    EXPECT_EQ(TwipsToPixels(300), 20);
}

// Three rules meet here: ties round to even (+2.5 gives 2, 3.5 gives 4), numbers out of range stop
// at the nearest limit (40000 gives 32767), and text that is not wholly a plain decimal number
// gives nothing. Blanks around the number are allowed, blanks inside it are not, nor are
// hexadecimal or exponent forms. A point needs a digit on at least one side.
TEST(CommonConvert, TextToInt16) {
    const struct {
        const char *text;
        std::optional<std::int16_t> value;
    } cases[] = {
        {"12", 12},
        {" -3 ", -3},
        {"+2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {".5", 0},
        {"7.", 7},
        {"0", 0},
        {"32767", 32767},
        {"32768", 32767},
        {"40000", 32767},
        {"-32768", -32768},
        {"-40000", -32768},
        {"99999999999999999999999999", 32767},
        {"\t8", 8},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"2000x", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextToInt16(c.text), c.value) << '"' << c.text << '"';

    // Numbers beyond what a double holds: a long whole part is huge, a long fraction is tiny.
    const std::string zeros(400, '0');
    // A double ends near 1.8e308, so a one with 400 zeros overflows and must still clamp, while a
    // one after 400 decimal zeros underflows and must still count as 0. Leading zeros add no size:
    // 400 of them before 12 leave 12.
    const struct {
        std::string text;
        std::int16_t value;
    } long_cases[] = {
        {"0." + zeros + "1", 0},           {"-0." + zeros + "1", 0}, {"." + zeros + "7", 0},
        {zeros + "." + zeros + "1", 0},    {"1" + zeros, 32767},     {"-1" + zeros + ".5", -32768},
        {zeros + "12." + zeros + "9", 12},
    };
    for (const auto &c : long_cases)
        EXPECT_EQ(TextToInt16(c.text), c.value) << '"' << c.text << '"';
}

TEST(CommonConvert, ClampToInt32) {
    EXPECT_EQ(ClampToInt32(1e12), 2147483647);
    // The lowest int is written as a difference because 2147483648 does not fit an int literal.
    EXPECT_EQ(ClampToInt32(-1e12), -2147483647 - 1);
    // A tie again, between 4567 and 4568, and the even one wins.
    EXPECT_EQ(ClampToInt32(4567.5), 4568);
    // Wrap16 wraps where the conversions above clamp: 32867 - 65536 = -32669.
    EXPECT_EQ(Wrap16(32767 + 100), -32669);
}

// Of the letters only N, Q and S are keys of their own, in either case; every other letter,
// and a code that is no letter, is Other.
TEST(CommonKeys, OnlyNQAndSOfTheLettersAreTheSaversOwn) {
    const struct {
        char32_t letter;
        Key key;
    } cases[] = {
        {'N', Key::N},     {'n', Key::N},     {'Q', Key::Q},       {'q', Key::Q},
        {'S', Key::S},     {'s', Key::S},     {'A', Key::Other},   {'z', Key::Other},
        {'M', Key::Other}, {'O', Key::Other}, {'R', Key::Other},   {'T', Key::Other},
        {0, Key::Other},   {'5', Key::Other}, {0x43d, Key::Other}, // Cyrillic en
    };
    // The cast prints the code as a number; C++20 streams do not accept a char32_t.
    for (const auto &c : cases)
        EXPECT_EQ(KeyOfLetter(c.letter), c.key) << static_cast<unsigned>(c.letter);
}

// A non-empty environment value wins without being checked for existence. Otherwise the first
// existing candidate is taken, and when none exists the last one, so the result is a usable name
// for a message even then.
TEST(CommonPaths, DataFolderOrder) {
    const std::vector<std::string> candidates = {"/opt/gf/bin/../share/glimmerfall",
                                                 "/usr/share/glimmerfall"};
    const struct {
        std::optional<std::string_view> environment;
        std::vector<std::string> existing;
        std::string chosen;
    } cases[] = {
        {"/tests/data", {"/usr/share/glimmerfall"}, "/tests/data"},
        {"/nowhere", {}, "/nowhere"}, // named, it is used even when missing
        {"", {"/usr/share/glimmerfall"}, "/usr/share/glimmerfall"}, // set but empty: not named
        {std::nullopt,
         {"/opt/gf/bin/../share/glimmerfall", "/usr/share/glimmerfall"},
         "/opt/gf/bin/../share/glimmerfall"},
        {std::nullopt, {"/usr/share/glimmerfall"}, "/usr/share/glimmerfall"},
        {std::nullopt, {}, "/usr/share/glimmerfall"},
    };
    for (const auto &c : cases) {
        // Existence is looked up in the row's own list, so the outcome does not depend on the
        // disk. Paths compare as plain text: the ".." in the first candidate is not resolved.
        const auto exists = [&c](const std::string &folder) {
            return std::find(c.existing.begin(), c.existing.end(), folder) != c.existing.end();
        };
        // The unset rows print as (unset), which tells them from the row that is set but empty.
        EXPECT_EQ(ChooseDataFolder(c.environment, candidates, exists), c.chosen)
            << c.environment.value_or("(unset)");
    }
}

// Generators a and b share seed 42 but are read in different ways, one number at a time and as a
// block; both ways must yield the same sequence. Generator c has the neighbouring seed 43 and must
// not.
TEST(CommonFastRandom, SeededSequenceIsReproducibleAndInRange) {
    FastRandom a(42), b(42), c(43);
    std::vector<float> filled(1000);
    b.Fill(filled.data(), filled.size());
    bool differs = false;
    int buckets[10] = {};
    for (float f : filled) {
        const float r = a.Next();
        // Exact equality is meant: the same seed must give the same bits. An assertion that stops
        // the test also avoids a thousand repeated failures.
        ASSERT_EQ(r, f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        // Single numbers of two sequences may coincide, so one difference anywhere in the thousand
        // is enough.
        differs |= c.Next() != r;
    }
    EXPECT_TRUE(differs);
    FastRandom d(7);
    // A number such as 0.37 lands in bucket 3. The index stays within 0 to 9 only because Next()
    // stays below 1.
    for (int i = 0; i < 100000; ++i)
        ++buckets[static_cast<int>(d.Next() * 10)];
    // Chance alone spreads a bucket by about 95 (the square root of 100000 * 0.1 * 0.9), so 500 is
    // more than five times that. With a fixed seed the counts are the same on every run.
    for (int n : buckets) // uniform: each tenth gets about 10000
        EXPECT_NEAR(n, 10000, 500);
}

// A line is the time in seconds, the program, the event and then key=value fields, parted by
// blanks. Values that would break this form are quoted and escaped.
TEST(CommonTrace, WritesOneLinePerEventWithQuotedValues) {
    test::MemoryTraceSink sink;
    Trace trace(&sink, "glimmerfall");
    trace.Event<"snow.restart">({{"flakes", 2000}});
    trace.Event<"dialog.write">(
        {{"section", "Merry Christmas"}, {"key", ""}, {"value", "a\"b\\c\nd=e"}});
    ASSERT_EQ(sink.lines.size(), 2u);
    // Reading by blanks works for this line because its one value, 2000, needs no quotes.
    std::istringstream first(sink.lines[0]);
    double seconds = -1;
    std::string program, event, field;
    first >> seconds >> program >> event >> field;
    EXPECT_GE(seconds, 0);
    EXPECT_EQ(program, "glimmerfall");
    EXPECT_EQ(event, "snow.restart");
    EXPECT_EQ(field, "flakes=2000");
    // The line reaches the sink with its newline already on it.
    EXPECT_EQ(sink.lines[0].back(), '\n');
    // In the raw string \n is a backslash and an n: the line break inside the value must come out
    // escaped, or one event would spread over two lines. The empty key shows as a pair of quotes,
    // so it cannot be taken for a missing value.
    EXPECT_NE(sink.lines[1].find(R"( section="Merry Christmas" key="" value="a\"b\\c\nd=e")"),
              std::string::npos)
        << sink.lines[1];
    // A control character without a short escape is written as \x and two hexadecimal digits.
    EXPECT_EQ(Trace::QuoteValue(std::string_view("\x01", 1)), "\"\\x01\"");
}

// Fields may also be collected in a vector when they depend on the course of the program. Their
// type carries the event's name, so the list and the call must name the same event.
TEST(CommonTrace, FieldsGatheredAsTheProgramGoesAreWrittenInTheirOrder) {
    test::MemoryTraceSink sink;
    const Trace trace(&sink, "glimmerfall");
    std::vector<trace::Field<"display.guard">> fields;
    fields.push_back({"restore", false});
    fields.push_back({"why", "no-switch"});
    trace.Event<"display.guard">(fields);
    ASSERT_EQ(sink.lines.size(), 1u);
    // A bool is written as 0 or 1, and a hyphen alone does not call for quotes.
    EXPECT_NE(sink.lines[0].find(" glimmerfall display.guard restore=0 why=no-switch\n"),
              std::string::npos)
        << sink.lines[0];
}

// A Trace built without a sink is the disabled state, and callers may send events to it without
// asking Enabled() first.
TEST(CommonTrace, DisabledTraceWritesNothing) {
    Trace trace;
    EXPECT_FALSE(trace.Enabled());
    trace.Event<"snow.restart">({{"flakes", 1}}); // must not crash or write
}

// The platform's opener decides how the file is opened; here the standard library's.
std::FILE *OpenForAppending(const char *path) { return std::fopen(path, "a"); }

// The two blocks act as two runs of a program: each opens the sink, writes one line and lets go of
// it. Both lines must be in the file afterwards, in order, which shows that the second run did not
// truncate it.
TEST(CommonTrace, FileSinkAppendsAndEnvironmentChoosesIt) {
    const std::string path = ::testing::TempDir() + "trace_test.log";
    // The sink appends, so lines left by an earlier test run would be read back as l1 and l2.
    std::remove(path.c_str());
    SetEnvironment("GLIMMERFALL_TRACE", path.c_str());
    {
        auto sink = TraceSinkFromEnvironment(OpenForAppending);
        ASSERT_NE(sink, nullptr);
        Trace(sink.get(), "a").Event<"scene.builtin">();
    }
    {
        auto sink = TraceSinkFromEnvironment(OpenForAppending);
        Trace(sink.get(), "b").Event<"main.second_instance">();
    }
    std::ifstream in(path);
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_NE(l1.find(" a scene.builtin"), std::string::npos);
    EXPECT_NE(l2.find(" b main.second_instance"), std::string::npos);
    // An empty value means no trace, just as an unset name does.
    SetEnvironment("GLIMMERFALL_TRACE", "");
    EXPECT_EQ(TraceSinkFromEnvironment(OpenForAppending), nullptr);
    // A file that cannot be opened gives no sink at all, the same answer as when no trace is
    // wanted.
    SetEnvironment("GLIMMERFALL_TRACE", "/nonexistent-dir/x.log");
    EXPECT_EQ(TraceSinkFromEnvironment(OpenForAppending), nullptr);
    // This checks the unset case and also keeps the path from reaching later tests in this
    // process.
    UnsetEnvironment("GLIMMERFALL_TRACE");
    EXPECT_EQ(TraceSinkFromEnvironment(OpenForAppending), nullptr);
}

// What is done once runs the first time only.
TEST(CommonOnce, RunsItsActionTheFirstTimeOnly) {
    Once once;
    std::vector<int> ran;
    EXPECT_FALSE(once.Done());
    // The action is offered three times with i = 1, 2, 3; the list holding just 1 shows that the
    // first call ran and the later ones were dropped.
    for (int i = 1; i <= 3; ++i)
        once([&] { ran.push_back(i); });
    EXPECT_TRUE(once.Done());
    EXPECT_EQ(ran, std::vector<int>{1});
}

// N, Q and S act on every layout: a letter key's Latin letter, by its symbol on a Latin layout and
// by its place on a US keyboard where the layout has no Latin letters.
TEST(CommonKeys, TheLetterKeysOfEveryLayout) {
    constexpr std::uint32_t kCyrillicEn = 0x6ee, kGreekSigma = 0x7f2, kHebrewShin = 0xcf9;
    // Each map entry holds the key's symbol, its place on the keyboard and whether the layout has
    // Latin letters. A Latin symbol decides by itself, wherever the key lies: q at AC01 is Q, and
    // a at AD01 is not. With another symbol the place decides, but only when the flag is false, so
    // the Hebrew row with true gives Other and the Greek one at the same place gives S.
    const struct {
        const char *what;
        KeyMapEntry map;
        Key key;
    } cases[] = {
        {"S on a US layout", {'s', "AC02", true}, Key::S},
        {"Q on AZERTY, at A's place", {'q', "AC01", true}, Key::Q},
        {"A on AZERTY, at Q's place, is no Q", {'a', "AD01", true}, Key::Other},
        {"Cyrillic at N's place", {kCyrillicEn, "AB06", false}, Key::N},
        {"Greek at S's place", {kGreekSigma, "AC02", false}, Key::S},
        {"a Hebrew layout beside a Latin one: no place is asked",
         {kHebrewShin, "AC02", true},
         Key::Other},
        {"a capital from a keymap's first level", {'N', "AB06", false}, Key::N},
        {"a digit row place", {kCyrillicEn, "AE01", false}, Key::Other},
    };
    // The two functions are tested as a chain: the first finds the Latin letter, the second turns
    // it into a key, so a letter without a meaning also ends as Other.
    for (const auto &c : cases)
        EXPECT_EQ(KeyOfLetter(static_cast<char32_t>(LatinLetterKeyOf(c.map))), c.key) << c.what;
    EXPECT_TRUE(IsLatinLetterSymbol('a') && IsLatinLetterSymbol('Z'));
    // The characters @, [, ` and { stand directly before and after the two letter ranges and catch
    // a bound that is off by one. The last number has the low byte of 'a', so a test of that byte
    // alone would wrongly accept it.
    EXPECT_FALSE(IsLatinLetterSymbol('@') || IsLatinLetterSymbol('[') || IsLatinLetterSymbol('`') ||
                 IsLatinLetterSymbol('{') || IsLatinLetterSymbol(0x1000061));
}

// A lock file where no other user can make it first: the runtime folder, else the program's own
// folder in the user's cache, named for the machine.
TEST(CommonPaths, TheLockFileLivesWhereNoOtherUserCanMakeItFirst) {
    using F = LockFileFacts;
    // The facts are the runtime folder, whether it is fit for use, the cache folder, the home and
    // the machine's name. A folder must be absolute to be used. The order is the runtime folder,
    // the cache folder, then .cache in the home; with none of these the plan is empty. Outside the
    // runtime folder the file name carries the machine's name, and an empty name or one with a
    // slash, which would alter the path, becomes localhost.
    const struct {
        const char *what;
        LockFileFacts facts;
        LockFilePlan plan;
    } cases[] = {
        {"the runtime folder",
         F{"/run/user/1000", true, "/c", "/h", "box"},
         {"/run/user/1000/glimmerfall.lock", "", ""}},
        {"a runtime folder others may write to",
         F{"/tmp", false, "", "/h", "box"},
         {"/h/.cache/glimmerfall/glimmerfall-box.lock", "/h/.cache", "/h/.cache/glimmerfall"}},
        {"a relative runtime folder",
         F{"run", true, "", "/h", "box"},
         {"/h/.cache/glimmerfall/glimmerfall-box.lock", "/h/.cache", "/h/.cache/glimmerfall"}},
        {"the cache folder named",
         F{"", false, "/c", "/h", "box"},
         {"/c/glimmerfall/glimmerfall-box.lock", "/c", "/c/glimmerfall"}},
        {"a relative cache folder: the home's",
         F{"", false, "c", "/h", "box"},
         {"/h/.cache/glimmerfall/glimmerfall-box.lock", "/h/.cache", "/h/.cache/glimmerfall"}},
        {"no machine name",
         F{"", false, "/c", "/h", ""},
         {"/c/glimmerfall/glimmerfall-localhost.lock", "/c", "/c/glimmerfall"}},
        {"a machine name with a slash",
         F{"", false, "/c", "/h", "a/../b"},
         {"/c/glimmerfall/glimmerfall-localhost.lock", "/c", "/c/glimmerfall"}},
        {"no home and no cache folder", F{"", false, "", "", "box"}, {}},
        {"no home but a cache folder",
         F{"", false, "/c", "", "box"},
         {"/c/glimmerfall/glimmerfall-box.lock", "/c", "/c/glimmerfall"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlanLockFile("glimmerfall", c.facts), c.plan) << c.what;
    // The runtime folder needs no other fact. The program's name makes the file name, so two
    // programs do not share a lock.
    EXPECT_EQ(PlanLockFile("glimmerfall-music", {"/run/user/1", true, "", "", ""}).path,
              "/run/user/1/glimmerfall-music.lock");
}

// Each fault of a declaration list is found: one small list per fault, beside a sound one.
TEST(CommonTraceDeclaration, FaultsOfTheListAreFound) {
    using namespace trace;
    // This list comes close to the faults below without having one: y appears twice but for
    // different systems, and a.two carries a second name that no other event uses.
    constexpr EventSpec sound[] = {
        {"a.one", "A", Both, "when", {{"x"}, {"y", "", "", Linux}, {"y", "", "", Windows}}},
        {"a.two", "A", Linux, "when", {{"why", "", "`p` (the p); `q`"}}, "a.three"},
        {"b.one", "B", Windows, "when", {}},
    };
    EXPECT_EQ(DeclarationFault(sound), "");
    struct Case {
        std::vector<EventSpec> events;
        std::string_view fault;
    };
    // Some rows fail in a less obvious way. In the second, the clash is with the other event's
    // second name. In the third, table A resumes after B. A key for Linux beside the same key with
    // no system given overlaps on Linux. An unclosed parenthesis spoils the set even though a
    // value stands before it.
    const Case cases[] = {
        {{{"a.one", "A", Both, "when", {}}, {"a.one", "A", Both, "when", {}}},
         "an event is declared twice"},
        {{{"a.one", "A", Both, "when", {}}, {"a.two", "A", Both, "when", {}, "a.one"}},
         "an event is declared twice"},
        {{{"a.one", "A", Both, "when", {}},
          {"b.one", "B", Both, "when", {}},
          {"a.two", "A", Both, "when", {}}},
         "a table's events are not together"},
        {{{"a.one", "A", Both, "", {}}}, "an event has no name, table or moment"},
        {{{"a.one", "A", Both, "when", {{"x"}, {"x"}}}}, "a key is declared twice for one system"},
        {{{"a.one", "A", Both, "when", {{"x", "", "", Linux}, {"x"}}}},
         "a key is declared twice for one system"},
        {{{"a.one", "A", Linux, "when", {{"x", "", "", Windows}}}},
         "a field is declared where its event is not written"},
        {{{"a.one", "A", Both, "when", {{"why", "", "no value in backticks"}}}},
         "a closed set names no value"},
        {{{"a.one", "A", Both, "when", {{"why", "", "`p` (unclosed"}}}},
         "a closed set names no value"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeclarationFault(c.events), c.fault);
}

// Only text in backticks and outside parentheses is a value, so mouse is part of an explanation
// here. The match is on the whole value: butto is refused although button is declared, and so is
// the empty text.
TEST(CommonTraceDeclaration, ClosedSetsNameTheirValuesOutsideParentheses) {
    using trace::ValueDeclared;
    constexpr std::string_view set = "`key`, `button` (the user, not `mouse`); `no-input` (Linux)";
    for (std::string_view value : {"key", "button", "no-input"})
        EXPECT_TRUE(ValueDeclared(set, value)) << value;
    for (std::string_view value : {"mouse", "Linux", "the user", "", "butto"})
        EXPECT_FALSE(ValueDeclared(set, value)) << value;
    // The three are key, button and no-input; commas and semicolons both part them.
    EXPECT_EQ(trace::ValueCount(set), 3);
}

// A row of the table may hold two event names, and either leads to the same index. Names must
// match in full, so snow.pause gives -1 beside snow.paused.
TEST(CommonTraceDeclaration, EventsAreFoundByEitherNameOfTheirRow) {
    EXPECT_GE(trace::EventRow("snow.paused"), 0);
    EXPECT_EQ(trace::EventRow("snow.paused"), trace::EventRow("snow.resumed"));
    EXPECT_EQ(trace::EventRow("snow.pause"), -1);
    const trace::EventSpec &damaged = trace::kEvents[trace::EventRow("settings.damaged")];
    // One key, declared for each system with its own meaning.
    const int linux_why = trace::FieldIndex(damaged, "why", trace::Linux);
    const int windows_why = trace::FieldIndex(damaged, "why", trace::Windows);
    ASSERT_GE(linux_why, 0);
    ASSERT_GE(windows_why, 0);
    EXPECT_NE(linux_why, windows_why);
    // A field exists only for the systems it is declared for, and -1 says that this one is not
    // there on Windows.
    EXPECT_EQ(trace::FieldIndex(damaged, "file", trace::Windows), -1);
    // Declared once for both systems, bytes has a single index, unlike why above.
    EXPECT_EQ(trace::FieldIndex(damaged, "bytes", trace::Windows),
              trace::FieldIndex(damaged, "bytes", trace::Linux));
}

#if defined(GLIMMERFALL_TRACE_CHECKS) && !defined(_WIN32)
// What only the running program knows is checked as it runs, in the builds that run the tests:
// a value outside its field's closed set, or a key given twice, ends the program with the reason.
TEST(CommonTraceChecks, AnUndeclaredValueOrARepeatedKeyEndsTheProgram) {
    // In this style the death test runs the test program anew for the child instead of going on
    // from a bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Kept in strings, these values are known only at run time, which is where the checks tested
    // here apply.
    const std::string vanished = "vanished", closed = "closed";
    // This trace has no sink, so the checks must act even when nothing would be written.
    const Trace silent;
    EXPECT_DEATH(silent.Event<"saver.end">({{"cause", vanished}}),
                 "trace: saver.end cause=vanished: the value is not one of those declared");
    EXPECT_DEATH(silent.Event<"feedback.end">({{"by", 1}}),
                 "trace: feedback.end by=1: the value is not one of those declared");
    // The message names the second flakes, the one that repeats the key, and not the first.
    EXPECT_DEATH(silent.Event<"snow.restart">({{"flakes", 1}, {"flakes", 2}}),
                 "trace: snow.restart flakes=2: the key is given twice");
    // Declared values pass, and fields of any value where no set is declared.
    test::MemoryTraceSink sink;
    const Trace trace(&sink, "glimmerfall");
    trace.Event<"saver.end">({{"cause", closed}});
    // The value vanished, fatal as a cause above, passes here because these fields declare no
    // closed set.
    trace.Event<"settings.kept">({{"file", vanished}, {"why", vanished}});
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find(" saver.end cause=closed\n"), std::string::npos);
}
#endif

} // namespace
} // namespace glimmer
