// The settings table, the saver's reading rules and the first-run initialisation.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "settings/registry_value.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer {
namespace {

using test::MapStore;

// What a saver start on an empty store must read afterwards: the defaults, written out by hand.
const struct {
    // The section is part of a setting's identity, so each row names it: songs up to 15 sit under
    // "Music1" and later ones under "Music2", and SoundOff lives beside the first group.
    const char *section;
    const char *key;
    std::int16_t value;
} kDefaults[] = {
    {"Settings", "BG1", 1},      {"Settings", "BG10", 1},   {"Settings", "CkRotate", 1},
    {"Settings", "RotateBG", 1}, {"Settings", "Wind", 3},   {"Settings", "Weight", 5},
    {"Settings", "Intense", 6},  {"Settings", "Random", 5}, {"Settings", "Flakes", 2000},
    {"Music1", "Music1", 1},     {"Music1", "Music7", 1},   {"Music1", "Music8", 0},
    {"Music1", "Music15", 0},    {"Music2", "Music16", 0},  {"Music2", "Music30", 0},
    {"Music1", "SoundOff", 0},   {"System", "ShowMsg", 0},  {"System", "FontSize", 20},
    {"System", "MouseSen", 4},   {"System", "CountD", 0},   {"System", "Calendar", 0},
    {"System", "FontCD", 14},    {"Settings", "SetReg", 2},
};

// Reads the result back through ReadSaverInt16 and ReadSaverText, the same rules a running saver
// uses, so a default stored in a form those rules misread would fail here as well as a wrong one.
TEST(Settings, EmptyStoreIsInitialisedWithTheDefaultsMarkerLast) {
    MapStore store;
    test::MemoryTraceSink sink;
    // Without this the rest would prove little: a store that already counted as initialised would
    // pass the next check even if SetRegistry wrote no marker.
    ASSERT_TRUE(NeedsInitialisation(store));
    SetRegistry(store, Trace(&sink, "t"));
    EXPECT_FALSE(NeedsInitialisation(store));

    for (const auto &d : kDefaults)
        EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed(d.section, d.key)), d.value)
            << d.section << "/" << d.key;
    // Songs 1 to 7 start switched on and 8 to 30 off. The loop also crosses from song 15 to 16,
    // where SongSection moves to the second section.
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed(SongSection(n), SongKey(n))),
                  n <= 7 ? 1 : 0)
            << n;
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed("Settings", SceneKey(n))), 1) << n;
    EXPECT_EQ(ReadSaverText(store, test::SettingNamed("System", "Message")), "Merry Christmas");

    // Every key the saver reads was written, each once, and the marker after all of them.
    ASSERT_FALSE(store.writes.empty());
    // The marker must come last because NeedsInitialisation looks at it: if a run stops part way,
    // no marker is there and the next start writes the defaults again.
    EXPECT_EQ(store.writes.back().key, "SetReg");
    EXPECT_EQ(store.writes.back().value, "2");
    // A key written twice would add an entry to the write log but not to the stored values, so
    // equal sizes mean no key was repeated.
    EXPECT_EQ(store.writes.size(), store.values.size());
    // Ten scenes, seven other "Settings" values, thirty songs, SoundOff, seven "System" values
    // including Message, and the marker: 56 in all. A setting added to the table has to be added
    // to this sum.
    EXPECT_EQ(store.values.size(), 10u + 7u + 30u + 1u + 7u + 1u); // scenes, settings, songs...
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("settings.initialised"), std::string::npos);
}

// Lets the store accept a given number of writes and then refuse. Whatever the point of failure,
// the result must not be ok, the marker must be absent and the trace must say not_stored.
TEST(Settings, InitialisationThatCannotBeStoredIsNeverTracedAsDone) {
    // Taken from the table so that the last case still stops exactly at the marker when settings
    // are added. With 56 entries it stores 55 and refuses the 56th.
    const int keys = static_cast<int>(SettingsTable().size());
    const struct {
        int fail_after; // writes stored before the store starts refusing
        int stored;
        // Tells a marker that was attempted and refused from one that was never attempted. Both
        // leave the store without it, but SetRegistry should try it only once the defaults before
        // it are stored.
        bool marker_tried;
    } cases[] = {
        {0, 0, false},              // nothing can be stored
        {10, 10, false},            // the disk fills part way: the marker is not written
        {keys - 1, keys - 1, true}, // every default but the marker itself
    };
    for (const auto &c : cases) {
        MapStore store;
        store.fail = {StoreFault::DiskFull, "No space left on device"};
        store.fail_after = c.fail_after;
        test::MemoryTraceSink sink;
        const Initialisation result = SetRegistry(store, Trace(&sink, "t"));
        EXPECT_FALSE(result.ok()) << c.fail_after;
        // The count covers the whole table, marker included, however few writes succeeded, so keys
        // and stored together show how far the run got.
        EXPECT_EQ(result.keys, keys);
        EXPECT_EQ(result.stored, c.stored) << c.fail_after;
        EXPECT_EQ(result.first_failure.fault, StoreFault::DiskFull);
        EXPECT_EQ(store.Read("Settings", "SetReg"), std::nullopt) << c.fail_after;
        // The emptiness check comes first because back() on an empty list is undefined behaviour.
        const bool marker_tried = !store.refused.empty() && store.refused.back().key == "SetReg";
        EXPECT_EQ(marker_tried, c.marker_tried) << c.fail_after;
        EXPECT_TRUE(NeedsInitialisation(store)) << "the next start initialises again";
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0].find("settings.initialised"), std::string::npos) << sink.lines[0];
        // For the second case the line reads keys=56 stored=10, followed by the fault as a word
        // and the store's own message in quotes.
        EXPECT_NE(sink.lines[0].find("settings.not_stored keys=" + std::to_string(keys) +
                                     " stored=" + std::to_string(c.stored) +
                                     " why=disk-full detail=\"No space left on device\""),
                  std::string::npos)
            << sink.lines[0];
    }
}

// RunSettingsStore sits in front of another store. A refused write is kept in memory and wins over
// the disk until a later write of that setting succeeds; other reads go through to the disk.
TEST(Settings, RunStoreKeepsWhatCouldNotBeStoredForTheRun) {
    MapStore disk;
    disk.Set("System", "Message", "on disk");
    RunSettingsStore run(disk);
    EXPECT_EQ(run.Read("System", "Message"), "on disk");
    EXPECT_EQ(run.Location(), disk.Location());

    disk.fail = {StoreFault::ReadOnly, "Read-only file system"};
    // The caller still gets the disk's refusal, fault and detail unchanged, although the value is
    // kept. Success here would hide that the setting will be lost when the run ends.
    const StoreWrite refused = run.Write("System", "Message", "in memory");
    EXPECT_EQ(refused.fault, StoreFault::ReadOnly);
    EXPECT_EQ(refused.detail, "Read-only file system");
    EXPECT_EQ(run.Read("System", "Message"), "in memory");
    EXPECT_EQ(disk.Read("System", "Message"), "on disk");
    // A kept value answers for its own section and key alone; a setting that is neither kept nor
    // on disk stays absent instead of turning into an empty text.
    EXPECT_EQ(run.Read("System", "FontSize"), std::nullopt);
    EXPECT_EQ(run.Read("Settings", "Message"), std::nullopt); // the same key of another section

    // Once the store takes writes again, a stored value is read from it.
    disk.fail = {};
    // This success has to drop the value kept earlier. If "in memory" stayed behind, it would go
    // on hiding whatever the disk holds.
    EXPECT_TRUE(run.Write("System", "Message", "stored").ok());
    // Changes the disk behind the wrapper's back, which shows that the last read fetches the value
    // again and does not return a remembered copy of "stored".
    disk.Set("System", "Message", "changed by another program");
    EXPECT_EQ(run.Read("System", "Message"), "changed by another program");
}

// SetRegistry does not merge: valid user values are replaced too. So it belongs behind a
// NeedsInitialisation check, since calling it on a store in use loses the user's settings.
TEST(Settings, InitialisationOverwritesEveryUserValue) {
    MapStore store;
    // A value that reads perfectly well as -7, so getting 3 afterwards proves it was overwritten
    // and not merely replaced by a fallback while reading.
    store.Set("Settings", "Wind", "-7");
    store.Set("System", "Message", "Hello");
    store.Set("Settings", "SetReg", "1");
    SetRegistry(store, Trace());
    EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed("Settings", "Wind")), 3);
    EXPECT_EQ(ReadSaverText(store, test::SettingNamed("System", "Message")), "Merry Christmas");
}

// The marker is compared as a number, not as text: "2.4" rounds to 2 and the blanks around " 2 "
// are ignored. Any other number, higher or lower, asks for initialisation. Unreadable text must
// not fall back to the key's default as other settings do, because that default is 2 and "junk"
// would then pass as initialised.
TEST(Settings, MarkerDecidesInitialisation) {
    const struct {
        // No value means the key is not in the store at all, which is a different case from a
        // marker stored as empty text.
        std::optional<std::string> marker;
        bool needs;
    } cases[] = {{std::nullopt, true},
                 {"1", true},
                 {"3", true},
                 {"0", true},
                 {"2", false},
                 {"2.4", false},
                 {" 2 ", false},
                 // A marker that is no number is not 2: the store was never initialised.
                 {"", true},
                 {" ", true},
                 {"junk", true},
                 {"2x", true},
                 {"two", true}};
    for (const auto &c : cases) {
        MapStore store;
        if (c.marker)
            store.Set("Settings", "SetReg", *c.marker);
        EXPECT_EQ(NeedsInitialisation(store), c.needs) << c.marker.value_or("<absent>");
    }
}

// Once the marker is there, a missing key reads as 1 and not as its default. The keys are chosen
// so the two differ: Wind defaults to 3, Flakes to 2000, Music20 to 0 and Message to a greeting.
TEST(Settings, InitialisedStoreReadsMissingKeysAsOne) {
    MapStore store;
    store.Set("Settings", "SetReg", "2");
    EXPECT_FALSE(NeedsInitialisation(store));
    EXPECT_EQ(ReadSaverText(store, test::SettingNamed("System", "Message")), "1");
    EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed("Settings", "Wind")), 1);
    EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed("Music2", "Music20")), 1);
    EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed("Settings", "Flakes")), 1);
}

// Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Numbers outside 16 bits stop
// at the nearest limit: 40000 gives 32767, where plain wrapping would give -25536. Text that is no
// number gives the key's default, unlike a missing key, which gives 1.
TEST(Settings, StoredTextReadAsInteger) {
    const struct {
        const char *key;
        const char *text;
        std::int16_t value;
    } cases[] = {
        {"Wind", "-3", -3},
        {"Wind", "2.5", 2},
        {"Wind", "3.5", 4},
        {"Flakes", "40000", 32767},
        {"Flakes", "-99999", -32768},
        // Empty or not a number: the value initialisation writes for that key.
        {"Wind", "", 3},
        {"Wind", "east", 3},
        {"Flakes", "lots", 2000},
        {"RotateBG", "x", 1},
        {"Random", " ", 5},
    };
    for (const auto &c : cases) {
        MapStore store;
        store.Set("Settings", c.key, c.text);
        EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed("Settings", c.key)), c.value)
            << c.key << "=" << c.text;
    }
}

// Songs 15 and 16 are the two sides of the section border. The number in the key keeps counting
// across it and does not restart at 1.
TEST(Settings, SeriesKeysAndSections) {
    EXPECT_EQ(SongSection(15), "Music1");
    EXPECT_EQ(SongKey(15), "Music15");
    EXPECT_EQ(SongSection(16), "Music2");
    EXPECT_EQ(SongKey(16), "Music16");
    EXPECT_EQ(SceneKey(10), "BG10");
    // Stops the test on null, since the next line dereferences the result.
    ASSERT_NE(FindSetting("Music1", "SoundOff"), nullptr);
    // The optional separates a setting that has a text here, even an empty one, from a setting
    // such as SetReg that has none.
    EXPECT_EQ(FindSetting("Music1", "SoundOff")->missing_dialog, "");
    EXPECT_EQ(FindSetting("Settings", "SetReg")->missing_dialog, std::nullopt);
    // Both halves of the name must fit together: each of these keys exists, but in the other music
    // section, and the lookup answers null instead of finding it by key alone.
    EXPECT_EQ(FindSetting("Music2", "Music1"), nullptr);
    EXPECT_EQ(FindSetting("Music1", "Music16"), nullptr);
}

// Each named setting is the one stored under its own section and key, and the series run in
// order: scene N is "Settings"/"BGN", song N "Music1"/"MusicN" up to 15, then "Music2".
TEST(Settings, NamedSettingsAreTheirSectionAndKey) {
    const struct {
        Setting setting;
        const char *section, *key;
    } cases[] = {
        {Setting::Music1, "Music1", "Music1"},       {SongSetting(1), "Music1", "Music1"},
        {SongSetting(15), "Music1", "Music15"},      {SongSetting(16), "Music2", "Music16"},
        {SongSetting(30), "Music2", "Music30"},      {Setting::SoundOff, "Music1", "SoundOff"},
        {SceneSetting(1), "Settings", "BG1"},        {SceneSetting(10), "Settings", "BG10"},
        {Setting::CkRotate, "Settings", "CkRotate"}, {Setting::Wind, "Settings", "Wind"},
        {Setting::Message, "System", "Message"},     {Setting::MouseSen, "System", "MouseSen"},
        {Setting::SetReg, "Settings", "SetReg"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Spec(c.setting).section, c.section) << c.key;
        EXPECT_EQ(Spec(c.setting).key, c.key);
        // Compares addresses, not contents: lookup by name and lookup by Setting must lead to the
        // same table entry.
        EXPECT_EQ(FindSetting(c.section, c.key), &Spec(c.setting)) << c.key;
    }
    // Each entry's own Setting must lead back to that very entry. Two entries sharing a Setting,
    // or one out of step with the lookup, would fail here.
    for (const SettingSpec &spec : SettingsTable())
        EXPECT_EQ(&Spec(spec.setting), &spec) << spec.key;
    EXPECT_EQ(&SettingsTable().back(), &Spec(Setting::SetReg)); // written last
}

// What the Windows store makes of the values a user or another program may leave in the registry.
TEST(Settings, RegistryValuesReadAsTextOnlyWhenTheyAreShortStrings) {
    using namespace std::string_literals;
    // One byte short of the limit, which leaves room for the terminating zero. The limit counts
    // stored bytes: this text plus a zero just fits, as does the same length filled with a digit,
    // while one byte more is refused as "length".
    const std::string longest(kLongestRegistryValue - 1, '7');
    const struct {
        std::uint32_t type;
        // Held as a std::string built from s literals, because a plain literal would be cut at its
        // first zero. Some are split in two so that \0 does not swallow the digits after it:
        // "\034" would be a single octal escape.
        std::string bytes;
        std::string text;
        // Null when the value is usable, otherwise the word for what is wrong with it. The text is
        // then empty, so a caller has to look here to tell damage from a string that really is
        // empty.
        const char *damaged;
    } cases[] = {
        {kRegSz, "2000\0"s, "2000", nullptr},
        {kRegSz, "2000"s, "2000", nullptr}, // stored without its terminating zero
        {kRegSz,
         "12\0"
         "34\0"s,
         "12", nullptr}, // a zero inside ends it
        {kRegSz, ""s, "", nullptr},
        {kRegSz, "\0"s, "", nullptr},
        {kRegSz, longest + '\0', longest, nullptr}, // the longest a setting may be
        {kRegSz, longest + '7', longest + '7', nullptr},
        {kRegSz, longest + "7\0"s, "", "length"},
        {kRegExpandSz, "1\0"s, "", "type"},
        {kRegMultiSz,
         "1\0"
         "2\0\0"s,
         "", "type"},
        {kRegDword, "\x01\0\0\0"s, "", "type"},
        {kRegQword, std::string(8, '\0'), "", "type"},
        {kRegBinary, "1"s, "", "type"},
        {kRegNone, ""s, "", "type"},
        {0x80000001u, "1\0"s, "", "type"},
    };
    for (const auto &c : cases) {
        // Names the type and size in the failure message of every check in this pass, as the bytes
        // themselves may hold zeros.
        SCOPED_TRACE(std::string(RegistryTypeName(c.type)) + " of " +
                     std::to_string(c.bytes.size()) + " bytes");
        const RegistryValueText value = ReadRegistryValue(c.type, c.bytes);
        EXPECT_EQ(value.text, c.text);
        // EXPECT_STREQ accepts two null pointers as equal and treats null and "" as different,
        // which is what the damaged field needs.
        EXPECT_STREQ(value.damaged, c.damaged);
        // The verdict depends on type and byte count alone, so it can be had without the bytes,
        // and it must agree with what ReadRegistryValue reports.
        EXPECT_STREQ(RegistryValueProblem(c.type, c.bytes.size()), c.damaged);
    }
    EXPECT_STREQ(RegistryTypeName(kRegDword), "REG_DWORD");
    EXPECT_STREQ(RegistryTypeName(0x80000001u), "other");
}

TEST(Settings, ReadSettingFallsBackOnlyWhenAbsent) {
    MapStore store;
    EXPECT_EQ(ReadSetting(store, "System", "Message", "dflt"), "dflt");
    // An empty text is a stored value: the fallback must not replace it, or a user could never
    // clear a message.
    WriteSetting(store, "System", "Message", "");
    EXPECT_EQ(ReadSetting(store, "System", "Message", "dflt"), "");
    EXPECT_EQ(ReadSetting(store, "Settings", "Message", "dflt"), "dflt");
}

// What the Linux store finds in its file's place, and what it makes of it.
TEST(SettingsFile, WhichFilesAreReadAndWhyOthersAreNot) {
    const std::int64_t largest = kLargestSettingsFile;
    const std::string ours = "[Settings]\nFlakes=5000\n";
    const struct {
        const char *what;
        // In order: whether something is there, whether it is a link, whether a regular file can
        // be opened there, and its size in bytes.
        SettingsFileFacts facts;
        std::string text;
        // No value means the saver may go on with this path, which covers both a usable file and
        // one that does not exist yet.
        std::optional<std::string_view> why;
        // Whether the contents were asked for. A file that is missing, unreadable or already too
        // large by its facts must be settled without reading it.
        bool read;
    } cases[] = {
        {"nothing there yet", {false, false, false, 0}, "", std::nullopt, false},
        {"the saver's file", {true, false, true, 24}, ours, std::nullopt, true},
        {"an empty file", {true, false, true, 0}, "", std::nullopt, true},
        {"a link to the saver's file", {true, true, true, 24}, ours, std::nullopt, true},
        {"a link to another program's INI file",
         {true, true, true, 30},
         "[core]\nbare = false\n",
         "not-ours",
         true},
        {"a link to an empty file", {true, true, true, 0}, "", "not-ours", true},
        {"another program's INI file, not through a link",
         {true, false, true, 30},
         "[core]\nbare = false\n",
         std::nullopt,
         true},
        {"a section named in another case",
         {true, true, true, 12},
         "[settings]\n",
         "not-ours",
         true},
        {"a link to a file of the music sections only",
         {true, true, true, 12},
         "[Music2]\n",
         std::nullopt,
         true},
        {"no regular file can be opened", {true, false, false, 0}, "", "unreadable", false},
        {"a link to nothing", {true, true, false, 0}, "", "unreadable", false},
        {"binary", {true, false, true, 4}, std::string("[S]\0", 4), "not-ini", true},
        {"text that is no INI", {true, false, true, 16}, "[Settings]\njunk\n", "not-ini", true},
        {"as large as a settings file can be",
         {true, false, true, largest},
         std::string(kLargestSettingsFile, ';'),
         std::nullopt,
         true},
        {"one byte more: left unread", {true, false, true, largest + 1}, "", "too-large", false},
        {"grown while it was read",
         {true, false, true, largest},
         std::string(kLargestSettingsFile + 1, ';'),
         "too-large",
         true},
    };
    for (const auto &c : cases) {
        bool read = false;
        // The contents come through a callback so the facts are judged first. The length is
        // checked again on the text returned, because a file within the limit when measured may
        // have grown since. The demand for one of the saver's own section names, in exact case,
        // applies to files reached through a link.
        const auto why = SettingsFileUnusable(c.facts, [&] {
            read = true;
            return c.text;
        });
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(read, c.read) << c.what;
    }
}

// The stamp follows ".damaged-", and the attempt number is added from the second attempt on, so a
// name already taken within the same second leads to a new one.
TEST(SettingsFile, ADamagedFileGoesAsideUnderANameOfItsOwn) {
    EXPECT_EQ(SetAsideName("/h/.config/Glimmerfall/GlimmerQ.ini", "20270103-004500", 1),
              "/h/.config/Glimmerfall/GlimmerQ.ini.damaged-20270103-004500");
    EXPECT_EQ(SetAsideName("/h/GlimmerQ.ini", "20270103-004500", 2),
              "/h/GlimmerQ.ini.damaged-20270103-004500-2");
    EXPECT_EQ(SetAsideName("/h/GlimmerQ.ini", "20270103-004500", 11),
              "/h/GlimmerQ.ini.damaged-20270103-004500-11");
}

// A write counts as landed when a file exists afterwards and is not the one that stood there
// before. An access error also rules it out, but only if the state was clean beforehand; otherwise
// the error may be an old one.
TEST(SettingsFile, AWriteLandsOnlyWhereANewFileStandsInTheOldOnesPlace) {
    const struct {
        SettingsWriteFacts facts;
        bool landed;
    } cases[] = {
        {{.clean_before = true, .exists_after = true}, true},
        {{.clean_before = true, .exists_after = true, .same_file_after = true}, false},
        {{.clean_before = true, .exists_after = false}, false},
        {{.clean_before = true, .access_error = true, .exists_after = true}, false},
        // An error left from an earlier read says nothing of this write.
        {{.clean_before = false, .access_error = true, .exists_after = true}, true},
        {{.clean_before = false,
          .access_error = true,
          .exists_after = true,
          .same_file_after = true},
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsWriteLanded(c.facts), c.landed)
            << c.facts.clean_before << c.facts.access_error << c.facts.exists_after
            << c.facts.same_file_after;
}

TEST(SettingsFile, ADamagedFileIsSetAsideOnceOrLeftAloneForTheRun) {
    const struct {
        const char *what;
        StoreFault move_fault; // what the move answers
        const char *move_detail;
        const char *traced;
        // A failed move is reported as Damaged whatever stopped it, read-only or full disk alike;
        // the reason survives in the detail and in the trace.
        StoreFault fault;
        int moves_after_three_writes;
    } cases[] = {
        {"moved aside", StoreFault::None, "",
         "settings.set_aside file=/s.ini copy=/s.ini.damaged-1", StoreFault::None, 3},
        {"cannot be moved", StoreFault::ReadOnly, "Read-only file system",
         "settings.kept file=/s.ini why=\"Read-only file system\"", StoreFault::Damaged, 1},
        {"the disk is full", StoreFault::DiskFull, "No space left on device",
         "settings.kept file=/s.ini why=\"No space left on device\"", StoreFault::Damaged, 1},
    };
    for (const auto &c : cases) {
        test::MemoryTraceSink sink;
        const Trace trace(&sink, "t");
        // Shared by all calls for one store and empty at first. A failed move is remembered here,
        // and later calls return that answer without moving or tracing again.
        StoreWrite left_alone;
        int moves = 0;
        // Counts its calls and puts the count in the copy's name, so the first move yields the
        // "-1" that the expected trace line shows. It fills in the name even when it then reports
        // a failure.
        const auto move = [&](std::string &copy) {
            ++moves;
            copy = "/s.ini.damaged-" + std::to_string(moves);
            return StoreWrite{c.move_fault, c.move_detail};
        };
        const StoreWrite first = SetDamagedFileAside(left_alone, "/s.ini", move, trace);
        EXPECT_EQ(first.fault, c.fault) << c.what;
        EXPECT_EQ(first.detail, c.move_detail) << c.what;
        ASSERT_EQ(sink.lines.size(), 1u) << c.what;
        EXPECT_NE(sink.lines[0].find(c.traced), std::string::npos) << sink.lines[0];
        // A store that moved its file aside makes a new one and asks no more; this one is asked
        // twice more to show what a store left alone gets.
        for (int n = 0; n < 2; ++n) {
            const StoreWrite later = SetDamagedFileAside(left_alone, "/s.ini", move, trace);
            EXPECT_EQ(later.fault, c.fault) << c.what;
        }
        EXPECT_EQ(moves, c.moves_after_three_writes) << c.what;
        // Each successful move is traced, giving three lines, while a file left alone is traced
        // once and not again at every later write.
        EXPECT_EQ(sink.lines.size(), c.fault == StoreFault::None ? 3u : 1u) << c.what;
    }
}

} // namespace
} // namespace glimmer
