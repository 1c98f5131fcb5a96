// The configuration dialog: its load, what each control writes, its texts and its control table.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "common/convert.hpp"
#include "common/maker.hpp"
#include "fakes.hpp"
#include "settings/settings_schema.hpp"
#include "setup/setup_dialog.hpp"

namespace glimmer::setup {
namespace {

using test::MapStore;
using test::RecordingBoxes;
using test::RecordingShell;

// Records what the window was told to show, by control name.
class RecordingView : public SetupView {
  public:
    // Every value is kept as text, a check state as "0" or "1" and a bar's position in decimal, so
    // one map serves all kinds of control and a test can compare what is shown directly with what
    // is stored. A later call for the same control replaces the earlier one.
    void ShowCheck(const ControlSpec &c, int state) override {
        shown[c.name] = std::to_string(state);
    }
    void ShowBarValue(const ControlSpec &c, int value) override {
        shown[c.name] = std::to_string(value);
    }
    void ShowText(const ControlSpec &c, std::string_view text) override {
        shown[c.name] = std::string(text);
    }
    // Reading a name through operator[] adds an empty entry when the control was not shown, so a
    // comparison with "" passes both for an empty text and for a control the dialog did not touch.
    std::map<std::string, std::string> shown;
};

// Joins a dialog to an in-memory store, recorded message boxes, a recorded shell, a recorded view
// and a trace kept in memory. A test fills the store first, calls Load, acts on dialog_ as the
// window would, and then looks at the recorders. Tests that need several starting states build
// their own store, view and dialog for each case and borrow only the shared fakes.
class SetupTest : public ::testing::Test {
  protected:
    // Members are built in the order of their declaration, not of this list: sink_ must stay above
    // trace_, and the fakes and trace_ above dialog_, or a constructor would be handed an object
    // that does not exist yet. Destruction runs the other way, so the dialog goes first.
    SetupTest() : trace_(&sink_, "glimmerfall"), dialog_(store_, boxes_, shell_, trace_) {
        dialog_.SetView(&view_);
    }
    // Keeps the order and the repeats of the writes, so a test can check each step of a drag or of
    // typing and not just the last value. An empty result means the key was not written since the
    // list was last cleared.
    std::vector<std::string> WritesOf(std::string_view section, std::string_view key) const {
        std::vector<std::string> out;
        for (const auto &w : store_.writes)
            if (w.section == section && w.key == key)
                out.push_back(w.value);
        return out;
    }
    // The placeholder tells a missing key from one that stores an empty text, which is a valid
    // value for a text box.
    std::string Stored(std::string_view section, std::string_view key) {
        return store_.Read(section, key).value_or("<absent>");
    }

    MapStore store_;
    RecordingBoxes boxes_;
    RecordingShell shell_{false}; // no browser: nothing may be reported
    RecordingView view_;
    test::MemoryTraceSink sink_;
    Trace trace_;
    SetupDialog dialog_;
};

// The marker "2" keeps the first-use initialisation from running. Without it the store would be
// filled with first-run values and no key would be missing when the load reads it.
TEST_F(SetupTest, LoadOnAnInitialisedStoreWritesTheDialogDefaultsOfMissingKeysInLoadOrder) {
    store_.Set("Settings", "SetReg", "2");
    dialog_.Load();

    // The list comes to 10 + 7 + 30 + 7 = 54 keys, in the order in which the load must write them.
    // The comparison below is of whole vectors, so an extra, missing or swapped write fails.
    std::vector<std::string> expected_keys;
    for (int n = 1; n <= 10; ++n)
        expected_keys.push_back("Settings/BG" + std::to_string(n));
    for (const char *k : {"CkRotate", "RotateBG", "Wind", "Weight", "Intense", "Random", "Flakes"})
        expected_keys.push_back(std::string("Settings/") + k);
    // The numbers run on across the two sections: 15 gives Music1/Music15 and 16 gives
    // Music2/Music16, not Music2/Music1.
    for (int n = 1; n <= 30; ++n)
        expected_keys.push_back((n <= 15 ? "Music1/Music" : "Music2/Music") + std::to_string(n));
    for (const char *k :
         {"ShowMsg", "FontSize", "Message", "MouseSen", "CountD", "Calendar", "FontCD"})
        expected_keys.push_back(std::string("System/") + k);
    std::vector<std::string> written_keys;
    for (const auto &w : store_.writes) {
        written_keys.push_back(w.section + "/" + w.key);
        // The default "1" of a missing key is written back, but mouse sensitivity starts at 2.
        EXPECT_EQ(w.value, w.key == "MouseSen" ? "2" : "1") << w.key;
    }
    EXPECT_EQ(written_keys, expected_keys); // "SoundOff" is shown, never written, on load
    EXPECT_EQ(Stored("Music1", "SoundOff"), "<absent>");
    EXPECT_EQ(dialog_.Text("cboSoundOff"), "");
    EXPECT_EQ(Stored("Settings", "SetReg"), "2");

    // Every echo box shows its bar's value.
    for (const auto &[bar, echo] : {std::pair{"hsbWind", "txtWind"},
                                    {"hsbMouseS", "txtMouseS"},
                                    {"hsbRotate", "txtRotate"},
                                    {"hsbIntensity", "txtIntensity"}})
        EXPECT_EQ(view_.shown[echo], std::to_string(dialog_.BarValue(bar))) << echo;
    // The default "1" is below the lowest value this bar can take, so both the echo box and the
    // store get 2.
    EXPECT_EQ(view_.shown["txtMouseS"], "2");

    // Each write is traced with its section, key, value and outcome.
    EXPECT_EQ(sink_.lines.size(), store_.writes.size());
    // BG1 is first in the load order, so its line must be the first one traced.
    EXPECT_NE(sink_.lines[0].find("dialog.write section=Settings key=BG1 value=1 ok=1"),
              std::string::npos);
    EXPECT_TRUE(boxes_.shown.empty());
}

// Each case runs a whole first start on a store of its own. The reference for what must be written
// comes from running SetRegistry on an empty store, so the test follows the saver's initialisation
// when that changes, apart from the few first-run values spelled out below.
TEST_F(SetupTest, FirstUseInitialisesTheStoreAsTheSaverWouldThenLoads) {
    // Any marker but 2 means the saver has not initialised the store yet: its first start would
    // replace every value, so the dialog initialises first and the user's changes survive it.
    const struct {
        // An empty optional stands for a store without the marker key, which is a different state
        // from a marker holding some other text.
        std::optional<const char *> marker;
        bool initialises;
    } cases[] = {{std::nullopt, true}, {"1", true}, {"3", true}, {"0", true}, {"2", false}};
    for (const auto &c : cases) {
        MapStore store;
        // This value shows which way the dialog went: initialising replaces it with the first-run
        // 3, and a plain load leaves -7, which is inside the bar's range.
        store.Set("Settings", "Wind", "-7");
        if (c.marker)
            store.Set("Settings", "SetReg", *c.marker);
        test::MemoryTraceSink sink;
        const Trace trace(&sink, "glimmerfall");
        RecordingView view;
        SetupDialog dialog(store, boxes_, shell_, trace);
        dialog.SetView(&view);
        dialog.Load();
        const std::string what = c.marker.value_or("<absent>");
        // The marker is dereferenced only in the branch that does not initialise, and that is the
        // "2" case alone, so the case without a marker does not reach it.
        EXPECT_EQ(store.Read("Settings", "SetReg"), c.initialises ? "2" : *c.marker) << what;
        EXPECT_EQ(dialog.BarValue("hsbWind"), c.initialises ? 3 : -7) << what;
        if (!c.initialises) {
            for (const auto &w : store.writes)
                EXPECT_NE(w.key, "SetReg");
            continue;
        }
        // The saver's initialisation, marker last, before the dialog writes anything back.
        MapStore saver_first_start;
        // The key and value of each write made here must reappear, in the same order, at the start
        // of the dialog's own writes.
        SetRegistry(saver_first_start, Trace());
        const std::size_t init_writes = saver_first_start.writes.size();
        // The load writes back what it read after initialising, so there must be strictly more
        // writes. It is an ASSERT because the loop below indexes store.writes up to init_writes.
        ASSERT_GT(store.writes.size(), init_writes);
        for (std::size_t i = 0; i < init_writes; ++i) {
            EXPECT_EQ(store.writes[i].key, saver_first_start.writes[i].key) << i;
            EXPECT_EQ(store.writes[i].value, saver_first_start.writes[i].value) << i;
        }
        // Once the initialisation has set the marker, the load's own writes must leave it alone.
        for (std::size_t i = init_writes; i < store.writes.size(); ++i)
            EXPECT_NE(store.writes[i].key, "SetReg");
        EXPECT_NE(sink.lines[0].find("settings.initialised keys=56"), std::string::npos);
        // The whole initialisation is traced as one line, and each write after it as a line of its
        // own, hence 1 plus the writes that are not part of the initialisation.
        EXPECT_EQ(sink.lines.size(), 1 + store.writes.size() - init_writes);

        // It shows the first-run values.
        const std::pair<const char *, const char *> first_run[] = {
            {"txtNumFlakes", "2000"}, {"hsbWind", "3"},    {"txtWind", "3"},
            {"hsbWeight", "5"},       {"hsbMouseS", "4"},  {"txtMessage", "Merry Christmas"},
            {"txtFontSizeMsg", "20"}, {"txtFSCD", "14"},   {"cboSoundOff", "Never"},
            {"chkMidi(6)", "1"},      {"chkMidi(7)", "0"}, {"chkShowMessage", "0"}};
        // A bar and its echo box are separate entries in the view, so hsbWind and txtWind are both
        // listed to show that the load updates the two of them.
        for (const auto &[control, value] : first_run)
            EXPECT_EQ(view.shown[control], value) << control;

        // A change made now is what the saver reads at its first start: it initialises nothing.
        dialog.TextChanged("txtNumFlakes", "1234");
        // Both halves matter: the marker says the saver will not initialise again, and the saver's
        // own reader turns the typed text into the number 1234.
        EXPECT_FALSE(NeedsInitialisation(store));
        EXPECT_EQ(ReadSaverInt16(store, test::SettingNamed("Settings", "Flakes")), 1234);
    }
}

// The failure is set before the load, so the load's writes fail with one cause. The test then goes
// through a failure of the same cause, a success, a failure of another cause and a repeat of that
// one, counting boxes and trace lines on the way.
TEST_F(SetupTest, AFailedWriteIsToldOncePerCauseAndTracedEachTime) {
    store_.Set("Settings", "SetReg", "2");
    // A stored value shows that reading still works while writing fails: the dialog must show 700,
    // not a default.
    store_.Set("Settings", "Flakes", "700");
    store_.fail = {StoreFault::DiskFull, "No space left on device"};
    dialog_.Load();
    EXPECT_TRUE(boxes_.shown.empty()) << "not before the dialog is on the screen";
    EXPECT_EQ(dialog_.Text("txtNumFlakes"), "700");
    // Shown releases the message that the load held back. Many writes failed, but there is one
    // box, and it names the first of them, BG1.
    dialog_.Shown();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    const auto &box = boxes_.shown[0];
    EXPECT_EQ(box.title, kNotSavedTitle);
    EXPECT_EQ(box.icon, MessageIcon::Exclamation);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.text, "The setting \"BG1\" (section \"Settings\") could not be saved: the "
                        "disk is full (No space left on device).\r\n\r\nThe settings are kept in "
                        "/home/user/.config/GlimmerQ.ini.\r\n\r\nMake room on the disk, then make "
                        "the change again. Until then, changes made here last only until the "
                        "dialog closes.");

    // Later failures of the same cause are traced only; each write says whether it was stored.
    sink_.lines.clear();
    // The typed text stays in the dialog although it was not stored, as the message promised: it
    // lasts until the dialog closes.
    dialog_.TextChanged("txtNumFlakes", "2500");
    EXPECT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(dialog_.Text("txtNumFlakes"), "2500");
    store_.fail = {};
    dialog_.TextChanged("txtNumFlakes", "25");
    store_.fail = {StoreFault::ReadOnly, "Read-only file system"};
    dialog_.CheckClicked("chkCalendar", 1); // another cause is told at once
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_TRUE(boxes_.shown[1].text.starts_with(
        "The setting \"Calendar\" (section \"System\") could not be saved: the settings are "
        "read-only (Read-only file system)."))
        << boxes_.shown[1].text;
    // This is the second read-only failure, so it adds a trace line but no box.
    dialog_.ComboChosen("480");
    EXPECT_EQ(boxes_.shown.size(), 2u);
    // Four changes give five lines, because the box for the new cause is traced too, right after
    // the write that led to it. The disk-full box is not in the list, since the lines were cleared
    // after it was shown.
    const std::vector<std::string> expected = {
        "dialog.write section=Settings key=Flakes value=2500 ok=0 why=disk-full "
        "detail=\"No space left on device\"",
        "dialog.write section=Settings key=Flakes value=25 ok=1",
        "dialog.write section=System key=Calendar value=1 ok=0 why=read-only "
        "detail=\"Read-only file system\"",
        "dialog.message title=\"Settings not saved\" why=read-only",
        "dialog.write section=Music1 key=SoundOff value=480 ok=0 why=read-only "
        "detail=\"Read-only file system\"",
    };
    // The size is asserted first so that the loop cannot index past the end of the lines.
    ASSERT_EQ(sink_.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(sink_.lines[i].find(expected[i]), std::string::npos) << sink_.lines[i];
    // Of the four changes only "25" was made while the store took writes, so it is the one value
    // that got through; the 2500 before it is gone.
    EXPECT_EQ(Stored("Settings", "Flakes"), "25");
    EXPECT_EQ(Stored("System", "Calendar"), "<absent>");
}

// Writing the load's values as one batch and later changes singly are two separate paths to the
// store, and both must end in the same trace lines.
TEST_F(SetupTest, TheLoadsWritesAreOneBatchAndLaterChangesAreWrittenAtOnce) {
    store_.Set("Settings", "SetReg", "2");
    dialog_.Load();
    ASSERT_EQ(store_.batches.size(), 1u);
    EXPECT_FALSE(store_.in_batch);
    // The fake counts the writes of each batch, so equality with all recorded writes shows that
    // the load wrote nothing outside the batch.
    EXPECT_EQ(store_.batches[0], static_cast<int>(store_.writes.size())) << "every load write";
    // The load order has 55 controls and 54 of them are written back. The combo box for "SoundOff"
    // is loaded and shown, but its value is left as it is in the store.
    EXPECT_EQ(store_.batches[0], static_cast<int>(LoadOrder().size()) - 1); // all but the combo
    // Each write is traced once the batch is stored.
    EXPECT_EQ(std::count_if(sink_.lines.begin(), sink_.lines.end(),
                            [](const std::string &l) {
                                return l.find("dialog.write ") != std::string::npos &&
                                       l.find(" ok=1") != std::string::npos;
                            }),
              store_.batches[0]);
    dialog_.CheckClicked("chkCalendar", 1);
    EXPECT_EQ(store_.batches.size(), 1u) << "a change is written at once, in no batch";
    EXPECT_EQ(store_.writes.back().key, "Calendar");
}

// A load normally writes back what it read. If the store could read only the start of a value,
// that would cut the stored value short, so the dialog must compare the length it got with the
// length held and skip the write when they differ.
TEST_F(SetupTest, ALoadNeverStoresAShorterPartOfAValueReadInPart) {
    store_.Set("Settings", "SetReg", "2");
    store_.Set("System", "Message", "Hello");
    store_.Set("Settings", "Flakes", "700");
    // The number is the full length of the value in the store. "Hello" has 5 characters and 12 are
    // held, so writing it back would lose the other 7.
    store_.held_in_part[{"System", "Message"}] = 12; // "Hello; world"
    // "700" has 3 characters and 3 are held: nothing is missing, so this key is written back like
    // the others. A check on the mere presence of a held length would wrongly skip it.
    store_.held_in_part[{"Settings", "Flakes"}] = 3; // read whole after all
    dialog_.Load();
    EXPECT_EQ(dialog_.Text("txtMessage"), "Hello") << "shown as read";
    EXPECT_TRUE(WritesOf("System", "Message").empty());
    EXPECT_EQ(WritesOf("Settings", "Flakes"), std::vector<std::string>{"700"});
    bool traced = false;
    // The line may come anywhere among those of the other writes, so the loop collects a match
    // instead of relying on a position.
    for (const std::string &line : sink_.lines)
        traced |= line.find("dialog.not_written section=System key=Message value=Hello "
                            "held=12") != std::string::npos;
    EXPECT_TRUE(traced);
    // What the user types afterwards is theirs to store.
    dialog_.TextChanged("txtMessage", "Hi");
    // The earlier refusal applies to the load only. There is exactly one write, the user's own.
    EXPECT_EQ(WritesOf("System", "Message"), std::vector<std::string>{"Hi"});
}

// No marker is set, so the dialog tries to initialise and fails. The user must still see the
// first-run values, which here cannot come from the store because it stays empty.
TEST_F(SetupTest, FirstUseOnAStoreThatTakesNoWritesShowsTheFirstRunValues) {
    store_.fail = {StoreFault::ReadOnly, "Read-only file system"};
    dialog_.Load();
    dialog_.Shown();
    EXPECT_TRUE(store_.values.empty());
    EXPECT_EQ(dialog_.Text("txtNumFlakes"), "2000");
    EXPECT_EQ(dialog_.Text("txtMessage"), "Merry Christmas");
    EXPECT_EQ(dialog_.BarValue("hsbWind"), 3);
    // The failed initialisation and the failed writes of the load after it share one cause, so
    // they share one box, and its text is about the first-run settings and not about a single key.
    ASSERT_EQ(boxes_.shown.size(), 1u); // one cause, told once
    EXPECT_TRUE(boxes_.shown[0].text.starts_with(
        "The saver's first-run settings could not be saved: the settings are read-only"))
        << boxes_.shown[0].text;
    // The line gives both counts, 56 keys to write and 0 stored, and it takes the place of the
    // line for a successful initialisation, which the loop below rules out.
    EXPECT_NE(sink_.lines[0].find("settings.not_stored keys=56 stored=0 why=read-only"),
              std::string::npos);
    for (const std::string &line : sink_.lines)
        EXPECT_EQ(line.find("settings.initialised"), std::string::npos) << line;
}

// Loading must change nothing when every stored value is one its control can show: what is written
// back equals what was read, key by key.
TEST_F(SetupTest, LoadOnTheSaverDefaultsShowsThemAndWritesBackWhatItRead) {
    SetRegistry(store_, Trace());
    // This has to be a copy. A reference would follow the load's changes and the comparison would
    // hold whatever was written.
    const auto before = store_.values;
    // The initialisation's writes are dropped so that the loop below sees those of the load alone.
    store_.writes.clear();
    dialog_.Load();

    EXPECT_EQ(store_.values, before);
    // at() throws for a key the initialisation did not set, so a load that writes an unexpected
    // key fails here as well.
    for (const auto &w : store_.writes)
        EXPECT_EQ(w.value, before.at({w.section, w.key})) << w.key;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dialog_.CheckState("chkBG(" + std::to_string(i) + ")"), 1);
    // The first seven tunes, chkMidi(0) to chkMidi(6), are on at first and the other 23 are off.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(dialog_.CheckState("chkMidi(" + std::to_string(i) + ")"), i < 7 ? 1 : 0) << i;
    EXPECT_EQ(dialog_.CheckState("chkRotate"), 1);
    const std::pair<const char *, int> bars[] = {{"hsbRotate", 1}, {"hsbWind", 3},
                                                 {"hsbWeight", 5}, {"hsbIntensity", 6},
                                                 {"hsbRandom", 5}, {"hsbMouseS", 4}};
    for (const auto &[bar, value] : bars) {
        EXPECT_EQ(dialog_.BarValue(bar), value) << bar;
        // The echo box is looked up in the control table, so this also fails if a bar is tied to
        // the wrong one.
        EXPECT_EQ(dialog_.Text(FindControl(bar)->echo), std::to_string(value)) << bar;
    }
    EXPECT_EQ(dialog_.Text("txtNumFlakes"), "2000");
    EXPECT_EQ(dialog_.Text("cboSoundOff"), "Never");
    EXPECT_EQ(dialog_.CheckState("chkShowMessage"), 0);
    EXPECT_EQ(dialog_.Text("txtMessage"), "Merry Christmas");
    EXPECT_EQ(dialog_.Text("txtFontSizeMsg"), "20");
    EXPECT_EQ(dialog_.CheckState("chkCount"), 0);
    EXPECT_EQ(dialog_.Text("txtFSCD"), "14");
    EXPECT_EQ(dialog_.CheckState("chkCalendar"), 0);
}

// The load corrects a value its control cannot hold, and since it writes back what it shows, the
// corrected value replaces the stored one. Text boxes take any text, so theirs comes back
// unchanged, blanks included.
TEST_F(SetupTest, StoredValuesTheControlsCannotShowAreShownAndWrittenInRange) {
    const struct {
        // "written" is the text expected in the store and in the view alike. Bars keep to their
        // range, so Wind 15 gives 10 and -99 gives -10, while text that is no number gives the low
        // end. 2.5 gives 2, yet 0.6 ticks a check box, so fractions are not simply cut off. A
        // check box takes 5 and -1 as 0.
        const char *section, *key, *stored, *control, *written;
    } cases[] = {
        {"Settings", "Wind", "15", "hsbWind", "10"},
        {"Settings", "Wind", "-99", "hsbWind", "-10"},
        {"Settings", "Wind", "2.5", "hsbWind", "2"},
        {"Settings", "Wind", "windy", "hsbWind", "-10"},
        {"Settings", "Wind", "", "hsbWind", "-10"},
        {"Settings", "Intense", "100000", "hsbIntensity", "100"},
        {"System", "MouseSen", "0", "hsbMouseS", "2"},
        {"Settings", "BG4", "5", "chkBG(3)", "0"},
        {"Settings", "BG4", "-1", "chkBG(3)", "0"},
        {"Settings", "BG4", "yes", "chkBG(3)", "0"},
        {"Settings", "BG4", " 1 ", "chkBG(3)", "1"},
        {"Settings", "BG4", "0.6", "chkBG(3)", "1"},
        {"Settings", "Flakes", "", "txtNumFlakes", ""},
        {"Settings", "Flakes", "lots", "txtNumFlakes", "lots"},
        {"System", "Message", " Hi, there ", "txtMessage", " Hi, there "},
    };
    for (const auto &c : cases) {
        MapStore store;
        store.Set("Settings", "SetReg", "2");
        store.Set(c.section, c.key, c.stored);
        RecordingView view;
        SetupDialog dialog(store, boxes_, shell_, trace_);
        dialog.SetView(&view);
        dialog.Load();
        EXPECT_EQ(store.Read(c.section, c.key), c.written) << c.key << "=" << c.stored;
        EXPECT_EQ(view.shown[c.control], c.written) << c.key << "=" << c.stored;
        // Of the controls in these cases only the bars have an echo box; for the others the name
        // is empty and there is nothing more to compare.
        if (const std::string echo = FindControl(c.control)->echo; !echo.empty()) {
            EXPECT_EQ(view.shown[echo], c.written) << c.key << "=" << c.stored;
        }
    }
}

// The stored 0 and the list entry "Never" are the same setting. The comparison is by number, so
// "0.0" and " 0" count as zero, but without rounding: "0.4" is shown as it stands. An empty or
// missing value is not zero either and leaves the box empty.
TEST_F(SetupTest, SoundOffOpensAsNeverOnlyForZero) {
    const struct {
        std::optional<const char *> stored;
        const char *shown;
    } cases[] = {{"0", "Never"},   {"0.0", "Never"}, {" 0", "Never"}, {"45", "45"},
                 {"7", "7"},       {"0.4", "0.4"},   {"", ""},        {std::nullopt, ""},
                 {"soon", "soon"}, {"480", "480"}};
    for (const auto &c : cases) {
        MapStore store;
        store.Set("Settings", "SetReg", "2");
        if (c.stored)
            store.Set("Music1", "SoundOff", *c.stored);
        RecordingView view;
        SetupDialog dialog(store, boxes_, shell_, trace_);
        dialog.SetView(&view);
        dialog.Load();
        EXPECT_EQ(view.shown["cboSoundOff"], c.shown) << c.stored.value_or("<absent>");
        // Showing "Never" for "0.0" must not rewrite the stored text, so the load keeps its hands
        // off this key in every case.
        for (const auto &w : store.writes)
            EXPECT_NE(w.key, "SoundOff");
    }
}

// Calls the dialog as a window would, once for each kind of control, and checks the store after
// each call, so a value kept back until the dialog closes would fail.
TEST_F(SetupTest, EachControlWritesItsKeyAtOnce) {
    // No marker is set, so this load also initialises the store. Both sets of writes are then
    // cleared to leave only those of the controls.
    dialog_.Load();
    store_.writes.clear();

    dialog_.CheckClicked("chkBG(2)", 0);
    EXPECT_EQ(Stored("Settings", "BG3"), "0");
    // Control indexes start at 0 and keys at 1, so index 14 is Music15, the last key of its
    // section, and index 15 is Music16, the first of the next.
    dialog_.CheckClicked("chkMidi(14)", 0);
    EXPECT_EQ(Stored("Music1", "Music15"), "0");
    dialog_.CheckClicked("chkMidi(15)", 0);
    EXPECT_EQ(Stored("Music2", "Music16"), "0");
    // These two look for a key written to the wrong side of the section boundary, which the checks
    // above would not notice.
    EXPECT_EQ(Stored("Music1", "Music16"), "<absent>");
    EXPECT_EQ(Stored("Music2", "Music15"), "<absent>");
    dialog_.CheckClicked("chkCalendar", 0);
    EXPECT_EQ(Stored("System", "Calendar"), "0");

    // The choice is translated on its way to the store, "Never" to "0", while the dialog goes on
    // showing the word. Other entries are stored as they are.
    dialog_.ComboChosen("Never");
    EXPECT_EQ(Stored("Music1", "SoundOff"), "0");
    EXPECT_EQ(dialog_.Text("cboSoundOff"), "Never");
    dialog_.ComboChosen("480");
    EXPECT_EQ(Stored("Music1", "SoundOff"), "480");
    dialog_.ComboEdited("12");
    EXPECT_EQ(Stored("Music1", "SoundOff"), "480") << "typing in the edit field stores nothing";

    // A drag reports every position; each is stored and echoed in turn.
    for (int v : {7, 8, 9, 10})
        dialog_.BarChanged("hsbIntensity", v);
    EXPECT_EQ(WritesOf("Settings", "Intense"), (std::vector<std::string>{"7", "8", "9", "10"}));
    EXPECT_EQ(view_.shown["txtIntensity"], "10");
    dialog_.BarChanged("hsbWind", -10);
    EXPECT_EQ(Stored("Settings", "Wind"), "-10");

    // Each keystroke is stored as it comes, the empty text between two numbers included. Nothing
    // is checked or converted here.
    for (const char *text : {"", "2", "25", "250", "2500"})
        dialog_.TextChanged("txtNumFlakes", text);
    EXPECT_EQ(WritesOf("Settings", "Flakes"),
              (std::vector<std::string>{"", "2", "25", "250", "2500"}));
    dialog_.TextChanged("txtMessage", "");
    EXPECT_EQ(Stored("System", "Message"), "");
}

// How a scroll bar's moves become values: steps of 1, the thumb's place, the ends, always in
// range, and a move that goes nowhere writes nothing.
TEST_F(SetupTest, AScrollBarMovesByOneToTheThumbOrToItsEnds) {
    dialog_.Load();
    const setup::ControlSpec &bar = *setup::FindControl("hsbWind");
    // The range is -10 to 10, so the middle is 0: a step back writes -1 and a step on writes 1.
    const int low = bar.minimum, high = bar.maximum, mid = (low + high) / 2;
    const struct {
        // The move counts from the position the window passes in, not from the value the dialog
        // holds. In the first case the dialog holds 3 after the load, yet a step back from 0 must
        // write -1 and not 2.
        int position;
        setup::BarMove move;
        // Only a move to the thumb's place uses this number. The other cases pass 0, which is
        // neither end of the range, so a move that used it by mistake would show.
        int to;
        std::optional<int> written;
    } cases[] = {
        {mid, setup::BarMove::Back, 0, mid - 1},      {mid, setup::BarMove::On, 0, mid + 1},
        {low, setup::BarMove::Back, 0, std::nullopt}, // already at its start
        {high, setup::BarMove::On, 0, std::nullopt},  {low, setup::BarMove::Last, 0, high},
        {high, setup::BarMove::First, 0, low},        {low, setup::BarMove::First, 0, std::nullopt},
        {mid, setup::BarMove::To, low + 1, low + 1},  {mid, setup::BarMove::To, mid, std::nullopt},
        {mid, setup::BarMove::To, high + 50, high}, // kept in range
        {mid, setup::BarMove::To, low - 50, low},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " to " + std::to_string(c.to));
        // The cases share one dialog and store, so the list is cleared to show the writes of this
        // move alone.
        store_.writes.clear();
        dialog_.BarMoved("hsbWind", c.position, c.move, c.to);
        EXPECT_EQ(WritesOf("Settings", "Wind"),
                  c.written ? std::vector<std::string>{std::to_string(*c.written)}
                            : std::vector<std::string>{});
    }
}

// A text box that reports the text it already holds (a selection moved) changes nothing.
TEST_F(SetupTest, ATextBoxReportingItsOwnTextWritesNothing) {
    dialog_.Load();
    dialog_.TextChanged("txtMessage", "Snow");
    store_.writes.clear();
    // TextReported compares the text with what the dialog holds and passes on only a difference.
    // TextChanged above does not have to be called again for the text to count as held.
    dialog_.TextReported("txtMessage", "Snow");
    EXPECT_TRUE(store_.writes.empty());
    dialog_.TextReported("txtMessage", "Snow!");
    EXPECT_EQ(WritesOf("System", "Message"), (std::vector<std::string>{"Snow!"}));
}

// Twips to pixels at 96 and at 144 dots per inch.
const TwipsToPx kAt96 = [](int twips) { return TwipsToPixels(twips); };
// An inch is 1440 twips, so a pixel is 10 twips at 144 dots per inch and 15 at 96. A left of 150
// twips is thus 15 pixels here and 10 there.
const TwipsToPx kAt144 = [](int twips) { return NearestInt(twips / 10.0); };

// A width and height of 0 in the table mean that the size comes from the caption. A label takes
// the size of its text; a check box adds its box and the gaps, which grow with the resolution.
TEST(SetupLayout, AControlWithoutATableSizeFitsItsCaption) {
    // Sets only the fields the fitting needs and leaves the rest at their defaults.
    const auto spec = [](ControlKind kind, int left, int width, int height) {
        ControlSpec c;
        c.kind = kind;
        c.left = left;
        c.width = width;
        c.height = height;
        return c;
    };
    const ControlSpec label = spec(ControlKind::Label, 150, 0, 0);
    const ControlSpec check = spec(ControlKind::CheckBox, 150, 0, 0);
    const ControlSpec sized = spec(ControlKind::CheckBox, 0, 900, 300);
    const struct {
        const ControlSpec *control;
        TwipsToPx px;
        PixelSize fit;
    } cases[] = {
        {&label, kAt96, {70, 13}},
        {&check, kAt96, {10 + 13 + 70, 13 + 4}}, // a gap of 150 twips, the box, the text
        {&check, kAt144, {15 + 13 + 70, 13 + 6}},
        {&sized, kAt96, {60, 20}}, // the table's size stays
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        // The arguments are the table's size in pixels, the text's size, the side of the check
        // box's square and the scale. For the check box at 96 dots per inch that gives 10 + 13 +
        // 70 = 93 by 13 + 4 = 17.
        EXPECT_EQ(FittedToCaption(*c.control, {60, 20}, {70, 13}, 13, c.px), c.fit);
    }
    // The margin added to the height is 4 pixels at 96 dots per inch and 6 at 144, so 26 becomes
    // 32.
    EXPECT_EQ(CheckBoxHeight(26, kAt144), 32);
    // The larger of the two widths wins: a label may grow to hold its text but does not shrink
    // below the table's width.
    EXPECT_EQ(WidenedToText(40, 52), 52);
    EXPECT_EQ(WidenedToText(40, 30), 40);
}

// One label for each way of fitting, chosen from the table's size, its word wrap and whether it is
// laid over another control. The last case is not a label at all and is left to the table.
TEST(SetupLayout, HowEachLabelIsFitted) {
    const struct {
        const char *name;
        LabelFit fit;
    } cases[] = {
        {"Label38", LabelFit::KeepClear},      // sized to its caption
        {"Label10", LabelFit::WidenForLines},  // a fixed size, word-wrapped
        {"Label46", LabelFit::WidenToText},    // a fixed size, one line
        {"Label11", LabelFit::AsTheTableSays}, // laid over Label8 on purpose
        {"chkShowMessage", LabelFit::AsTheTableSays},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LabelFitOf(*FindControl(c.name)), c.fit) << c.name;
}

// "Font Size:" (Label38, at 139 pixels at 96 dots per inch) has its text box on its row at 189.
TEST(SetupLayout, ALabelTooWideForItsPlaceEndsWhereItsNeighbourStarts) {
    // The text box starts at 189. At 139 a width of 40 ends at 179 and stays; a width of 60 would
    // end at 199, so the label moves to 189 - 60 = 129; a width of 300 would need -111 and stops
    // at 0. A label on a different row does not meet the text box and keeps its place.
    const ControlSpec &label = *FindControl("Label38");
    const struct {
        int top, width, height;
        int left;
    } cases[] = {
        {17, 40, 13, 139}, // it fits: nothing moves
        {17, 60, 13, 129}, // it ends where the text box starts
        {17, 300, 13, 0},  // no further left than its container allows
        {40, 60, 10, 139}, // below the text box's row
    };
    // The last two arguments are the corner from which the label's place is measured, in pixels.
    // They are taken off the neighbour's place from the table, so 189 becomes 185 for a corner at
    // 4 and the label ends up at 185 - 60 = 125.
    for (const auto &c : cases)
        EXPECT_EQ(LeftKeptClear(label, 139, c.top, c.width, c.height, kAt96, 0, 0), c.left)
            << c.width << " wide at " << c.top;
    // Placed from a tab page's corner, the neighbour moves with it.
    EXPECT_EQ(LeftKeptClear(label, 135, 13, 60, 13, kAt96, 4, 4), 125);
    // At 96 dots per inch every label sized to its caption fits as the table has it.
    for (const ControlSpec &c : DialogControls()) {
        if (LabelFitOf(c) == LabelFit::KeepClear) {
            EXPECT_EQ(LeftKeptClear(c, kAt96(c.left), kAt96(c.top), 1, 13, kAt96, 0, 0),
                      kAt96(c.left))
                << c.name;
        }
    }
}

// The label may grow to the right only as far as its container's inner width. If no width up to
// there makes the lines fit the height, the label keeps the width it had and is not widened part
// of the way.
TEST(SetupLayout, AWrappedLabelWidensUntilItsLinesFit) {
    // Lines of 10 pixels each; the text takes 600 pixels of line.
    const auto lines_height = [](int width) { return ((600 + width - 1) / width) * 10; };
    // At 250 the text needs three lines, 30 pixels, and at 300 two lines, 20 pixels. Starting at
    // left 10 it then ends at 310, which fits in 400 but not in 300. The last label already ends
    // at 510, past its container's 400, and is neither widened nor narrowed.
    const struct {
        int left, width, height, inner;
        int result;
    } cases[] = {
        {10, 300, 20, 400, 300}, // two lines fit already
        {10, 250, 20, 400, 300}, // widened to the width that gives two lines
        {10, 250, 20, 300, 250}, // the container's edge comes first: it keeps its width
        {10, 250, 30, 400, 250}, // three lines fit
        {10, 500, 10, 400, 500}, // already past the edge, and still too high: as it was
    };
    for (const auto &c : cases)
        EXPECT_EQ(WidthForLines(c.left, c.width, c.height, c.inner, lines_height), c.result)
            << c.width << " in " << c.inner;
}

// "Stop sound after:" keeps a run of blanks where its combo box lies over it.
TEST(SetupLayout, TheBlanksUnderALaidOverControlReachPastIt) {
    const ControlSpec &label = *FindControl("Label46");
    const ControlSpec &combo = *FindControl("cboSoundOff");
    // Two blanks in a row mark the run under the combo box; the single blanks between words do not
    // match.
    const std::size_t gap = label.caption.find("  ");
    ASSERT_NE(gap, std::string::npos);
    const auto blanks = [](std::string_view caption) {
        return std::count(caption.begin(), caption.end(), ' ');
    };
    // Text 5 pixels a letter, blanks `blank` pixels.
    int widened = 0;
    for (const int blank : {3, 4, 5}) {
        SCOPED_TRACE(blank);
        // The blank's width is captured by value, and letters keep 5 pixels, so each round models
        // a font whose blanks are narrower than its letters or as wide.
        const TextWidth width = [blank](std::string_view text) {
            int w = 0;
            for (char c : text)
                w += c == ' ' ? blank : 5;
            return w;
        };
        for (const TwipsToPx &px : {kAt96, kAt144}) {
            const RoomyCaption roomy = CaptionWithRoom(label, px, width);
            // The combo box's right edge, measured from the label's own left edge. The shift is
            // how far the label moved left, and that puts the edge so much further along its text.
            const int combo_end = px(combo.left + combo.width) - px(label.left) + roomy.shift;
            // The index of the first character after the run, so the part of the caption before it
            // holds the leading text and all the blanks.
            const std::size_t gap_end = roomy.caption.find_first_not_of(' ', gap);
            // The text after the run starts past the combo box; blanks are added only as long
            // as it does not.
            EXPECT_GE(width(std::string_view(roomy.caption).substr(0, gap_end)), combo_end);
            EXPECT_GE(blanks(roomy.caption), blanks(label.caption));
            if (blanks(roomy.caption) > blanks(label.caption)) {
                ++widened;
                // With one blank fewer the text after the run would start under the combo box, so
                // no more blanks were added than needed. This holds only where some were added:
                // the table's own run may already be longer than necessary.
                EXPECT_LT(width(std::string_view(roomy.caption).substr(0, gap_end - 1)), combo_end);
            }
            // Room is made in the run itself; the words before it stay as they were.
            EXPECT_EQ(roomy.caption.substr(0, gap), label.caption.substr(0, gap));
        }
    }
    // Makes sure that the check for the fewest blanks ran at least once and was not skipped in
    // every round.
    EXPECT_GT(widened, 0) << "narrow blanks get more of them";
    // The text before the run is wider than the room before the combo box: the label moves left.
    const TextWidth wide = [](std::string_view text) { return static_cast<int>(text.size()) * 9; };
    const RoomyCaption moved = CaptionWithRoom(label, kAt96, wide);
    // At 9 pixels a character the text before the run takes gap * 9 pixels, and the room for it is
    // the distance between the two left edges. The label moves left by the difference.
    EXPECT_EQ(moved.shift, static_cast<int>(gap) * 9 - (kAt96(combo.left) - kAt96(label.left)));
    // A label nothing is laid over keeps its caption and its place.
    const ControlSpec &other = *FindControl("Label38");
    const RoomyCaption same = CaptionWithRoom(other, kAt96, wide);
    EXPECT_EQ(same.caption, other.caption);
    EXPECT_EQ(same.shift, 0);
}

// Both directions wrap round: of three pages, 2 goes on to 0, and 0 goes back to 2. A current page
// of -1, none chosen, goes to the first. With no pages the answer is 0, so a caller has to check
// the count before using it as an index.
TEST(SetupLayout, CtrlTabGoesRoundThePages) {
    const struct {
        int current, count;
        bool backwards;
        int page;
    } cases[] = {
        {0, 3, false, 1}, {1, 3, false, 2},  {2, 3, false, 0}, {0, 3, true, 2},
        {2, 3, true, 1},  {-1, 3, false, 0}, {0, 1, false, 0}, {0, 0, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(setup::PageAfter(c.current, c.count, c.backwards), c.page)
            << c.current << " of " << c.count << (c.backwards ? " backwards" : "");
}

// Uses every check box, scroll bar and text box of the table, so a control added later is covered
// without a change here.
TEST_F(SetupTest, NothingTheDialogDoesWritesTheMarkerOrShowsOnItsOwn) {
    store_.Set("Settings", "SetReg", "2");
    dialog_.Load();
    dialog_.Shown();
    dialog_.HelpClicked();
    dialog_.AboutClicked();
    dialog_.WebsiteClicked();
    for (const ControlSpec &c : DialogControls()) {
        if (c.kind == ControlKind::CheckBox)
            dialog_.CheckClicked(c.name, 1);
        // The highest value is inside the bar's range and is therefore passed on without
        // correction.
        if (c.kind == ControlKind::ScrollBar)
            dialog_.BarChanged(c.name, c.maximum);
        if (c.kind == ControlKind::TextBox)
            dialog_.TextChanged(c.name, "9");
    }
    for (const auto &w : store_.writes)
        EXPECT_NE(w.key, "SetReg");
    // The two boxes are Help and About. Opening the website shows none, although the fake shell
    // has no browser to offer, and neither do the loads and changes.
    EXPECT_EQ(boxes_.shown.size(), 2u);
}

// Checks the texts letter by letter, with the maker's details taken from the shared constants, so
// that a change to those needs no change here.
TEST_F(SetupTest, HelpAboutAndWebsite) {
    dialog_.HelpClicked();
    // Help is shown again each time it is asked for, unlike the message for a failed write, which
    // comes once for each cause.
    dialog_.HelpClicked();
    dialog_.AboutClicked();
    dialog_.WebsiteClicked();
    EXPECT_TRUE(store_.writes.empty());

    const std::string host(MakerWebHost), mail(MakerEmailAddress);
    const std::string help = "For techincal support go to " + host +
                             "/support.htm\r\nIf you can not find your answer there then contact "
                             "us at:\r\n" +
                             mail;
    const std::string about =
        "Glimmerfall v 1.15\r\n\r\nDeveloped by Quellon\r\n\r\n" + std::string(MakerRightsNotice) +
        "\r\n\r\nOur email address: " + mail + "\r\nOur website address: " + host +
        "\r\n\r\nQuellon\r\n" + std::string(MakerPostalAddress[0]) + "\r\n" +
        std::string(MakerPostalAddress[1]) + "\r\n" + std::string(MakerPostalAddress[2]) + "\r\n";
    ASSERT_EQ(boxes_.shown.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(boxes_.shown[i].text, help);
        EXPECT_EQ(boxes_.shown[i].title, "Glimmerfall Help");
        EXPECT_EQ(boxes_.shown[i].icon, MessageIcon::Information);
        EXPECT_EQ(boxes_.shown[i].buttons, MessageButtons::Ok);
    }
    EXPECT_EQ(boxes_.shown[2].text, about);
    EXPECT_EQ(boxes_.shown[2].title, "Glimmerfall");
    EXPECT_EQ(boxes_.shown[2].icon, MessageIcon::None);
    EXPECT_EQ(shell_.opened, std::vector<std::string>{"http://" + host});

    // One line for each click, the two for Help included. The indexes below depend on that order.
    ASSERT_EQ(sink_.lines.size(), 4u);
    // A title with a blank in it is traced in quotes, and the single word of the next line without
    // them.
    EXPECT_NE(sink_.lines[0].find("dialog.message title=\"Glimmerfall Help\""), std::string::npos);
    EXPECT_NE(sink_.lines[2].find("dialog.message title=Glimmerfall"), std::string::npos);
    EXPECT_NE(sink_.lines[3].find("address.opened url=http://" + host), std::string::npos);
}

// A key goes through the name of the focused button, empty when no button has the focus, and the
// outcome tells the window whether to close.
TEST_F(SetupTest, EscapeClosesAndEnterPressesTheDefaultButton) {
    const struct {
        Key key;
        std::string_view focused_button;
        DialogOutcome outcome;
        // Boxes shown since the test began, not by this case alone: all cases share one dialog, so
        // Help makes it 1, About makes it 2, and it stays at 2. Moving a case changes the numbers
        // of those after it.
        std::size_t boxes;
    } cases[] = {
        {Key::Escape, "", DialogOutcome::Closes, 0},
        {Key::Escape, "Command2", DialogOutcome::Closes, 0}, // the focused button is not pressed
        {Key::Enter, "", DialogOutcome::Closes, 0},          // OK
        {Key::Enter, "cmdOK", DialogOutcome::Closes, 0},
        {Key::Enter, "Command2", DialogOutcome::Stays, 1}, // Help shows its box
        {Key::Enter, "cmdAbout", DialogOutcome::Stays, 2},
        // Any other key does nothing, whatever has the focus.
        {Key::Other, "", DialogOutcome::Stays, 2},
        {Key::Other, "Command2", DialogOutcome::Stays, 2},
        {Key::N, "cmdOK", DialogOutcome::Stays, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dialog_.KeyPressed(c.key, c.focused_button), c.outcome) << c.focused_button;
        EXPECT_EQ(boxes_.shown.size(), c.boxes) << c.focused_button;
    }
    // A button pressed directly gives the same kind of answer as one pressed by Enter: the website
    // leaves the dialog open and OK closes it.
    EXPECT_EQ(dialog_.ButtonPressed("cmdWebsite"), DialogOutcome::Stays);
    EXPECT_EQ(shell_.opened.size(), 1u);
    EXPECT_EQ(dialog_.ButtonPressed("cmdOK"), DialogOutcome::Closes);
    // The default button is known by name only, so a renamed control would leave Enter with
    // nothing to press.
    ASSERT_NE(FindControl(kDefaultButton), nullptr);
    EXPECT_EQ(FindControl(kDefaultButton)->kind, ControlKind::Button);
    EXPECT_TRUE(store_.writes.empty());
}

// A check box's caption, measured at 6 pixels a character, in a container 100 pixels wide whose
// etched edge takes 2: at left 8 the box has 90 pixels, of which its box and gaps take 20 and
// the text the other 70 (11 characters).
TEST(SetupLayout, ACheckCaptionTooWideForItsContainerBreaksAtBlanks) {
    const setup::TextWidth six_a_letter = [](std::string_view text) {
        return static_cast<int>(text.size()) * 6;
    };
    // The width of the caption on one line: its text, plus the 20 pixels taken by the box and its
    // gaps. The fitting takes this 20 off the room again to find what is left for the text.
    const auto one_line = [&](std::string_view caption) { return 20 + six_a_letter(caption); };
    const struct {
        const char *caption;
        int left;
        std::vector<std::string> lines;
    } cases[] = {
        {"Show", 8, {"Show"}},
        {"Exactly 11!", 8, {"Exactly 11!"}},            // 20 + 66 = 86 of 90: fits
        {"Twelve chars", 26, {"Twelve", "chars"}},      // 20 + 72 = 92 of 72: no longer
        {"Fifteen letters", 8, {"Fifteen", "letters"}}, // 110 of 90
        {"Rotate the Background Pictures", 8, {"Rotate the", "Background", "Pictures"}},
        {"Yes, show countdown", 8, {"Yes, show", "countdown"}},
        {"a b c d e f g h i j k l", 8, {"a b c d e f", "g h i j k l"}}, // 11 to a line
        {"Unbreakablewordhere ok", 8, {"Unbreakablewordhere", "ok"}},   // a word too long alone
        {"Tranquil  night ", 8, {"Tranquil ", "night "}},               // blanks kept as typed
    };
    for (const auto &c : cases) {
        // A caption that fits on one line is returned as it is. Otherwise each line takes as many
        // words as fit: "Rotate the" is 60 pixels of 70, and the next word would bring it to 126.
        // The blank at a break is dropped and others stay, so "Tranquil" followed by two blanks
        // keeps one of them.
        const setup::CheckCaption fit =
            setup::FitCheckCaption(c.caption, 100, c.left, one_line(c.caption), six_a_letter);
        EXPECT_EQ(fit.lines, c.lines) << c.caption;
        EXPECT_EQ(fit.room, 100 - 2 - c.left) << c.caption;
        EXPECT_EQ(fit.Wrapped(), c.lines.size() > 1) << c.caption;
    }
    // The lines grow around the one line's middle.
    EXPECT_EQ(setup::CheckCaptionRise(39, 13), 13);
    // The rise is half of the added height, rounded down: (26 - 13) / 2 gives 6. A caption of one
    // line does not move.
    EXPECT_EQ(setup::CheckCaptionRise(26, 13), 6);
    EXPECT_EQ(setup::CheckCaptionRise(13, 13), 0);
}

// The control table and the settings table repeat some facts, and this keeps them in step: the
// same keys, the same defaults for a missing key, and each bound control in the load order.
TEST(SetupLayout, BindingsMatchTheSettingsTable) {
    std::set<std::string> bound;
    for (const ControlSpec &c : DialogControls()) {
        // Controls without a key, such as buttons, have nothing to load or store.
        if (!c.binding)
            continue;
        const SettingSpec *spec = FindSetting(c.binding->section, c.binding->key);
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_EQ(spec->missing_dialog, std::string(c.binding->dialog_default)) << c.name;
        // insert reports false in second when the key is already in the set, which means that two
        // controls would overwrite each other's setting.
        EXPECT_TRUE(
            bound.insert(std::string(c.binding->section) + "/" + std::string(c.binding->key))
                .second)
            << c.name << " binds a key that another control binds too";
        EXPECT_NE(std::find(LoadOrder().begin(), LoadOrder().end(), c.name), LoadOrder().end())
            << c.name << " is never loaded";
    }
    // Every setting but the marker has exactly one control.
    EXPECT_EQ(bound.size(), SettingsTable().size() - 1);
    // Every bound control was found in the load order above, so with equal sizes it can hold no
    // repeated name and no control without a key.
    EXPECT_EQ(LoadOrder().size(), bound.size());
    // The blank at the end belongs to the caption.
    EXPECT_EQ(FindControl("chkMidi(1)")->caption, "Tranquil ");
    EXPECT_EQ(FindControl("chkBG(9)")->caption, "Picture 10");
    EXPECT_EQ(FindControl("chkMidi(18)")->top, 3690);
}

TEST(SetupLayout, EveryControlSitsInsideItsContainer) {
    for (const ControlSpec &c : DialogControls()) {
        if (c.kind == ControlKind::Window)
            continue;
        const ControlSpec *box = FindControl(c.container);
        ASSERT_NE(box, nullptr) << c.name;
        // Subtracting the table's start gives each control's index. A container must come earlier
        // than what it holds, so that a walk through the table meets the parent first. The loop
        // has to take its elements by reference, or the address of c would not lie in the table.
        EXPECT_LT(box - DialogControls().data(), &c - DialogControls().data())
            << c.name << " comes before its container";
        if (box->kind == ControlKind::Tab) // controls on a tab are placed on the tab control
            box = FindControl(box->container);
        EXPECT_GE(c.left, 0) << c.name;
        EXPECT_GE(c.top, 0) << c.name;
        // A control sized to its caption has a width and height of 0 here, so for it only the
        // corner is checked.
        EXPECT_LE(c.left + c.width, box->width) << c.name;
        EXPECT_LE(c.top + c.height, box->height) << c.name;
        if (c.kind == ControlKind::ScrollBar) {
            EXPECT_LT(c.minimum, c.maximum) << c.name;
            // A bar and its echo box must lie in the same container.
            EXPECT_EQ(FindControl(c.echo)->container, c.container) << c.name;
        }
    }
}

// Controls of one container keep apart, except where the table lays one over another on purpose.
TEST(SetupLayout, SiblingsOverlapOnlyWhereOneIsLaidOverTheOther) {
    int laid_over = 0;
    for (const ControlSpec &a : DialogControls()) {
        // A control laid over another names the one beneath it. The two must share a container, or
        // their places could not be compared.
        if (!a.laid_over.empty()) {
            const ControlSpec *under = FindControl(a.laid_over);
            ASSERT_NE(under, nullptr) << a.name;
            EXPECT_EQ(under->container, a.container) << a.name;
            ++laid_over;
        }
        for (const ControlSpec &b : DialogControls()) {
            // Comparing addresses takes each pair once and leaves out a control paired with
            // itself. Controls without a table size are passed over, since their extent is known
            // only once the caption is measured.
            if (&a >= &b || a.container != b.container || a.kind == ControlKind::Window ||
                !a.width || !a.height || !b.width || !b.height)
                continue;
            // Strict comparisons let controls touch: one that ends at 100 and one that starts at
            // 100 do not overlap.
            const bool overlap = a.left < b.left + b.width && b.left < a.left + a.width &&
                                 a.top < b.top + b.height && b.top < a.top + a.height;
            // The check works both ways: it fails for an overlap that is not allowed, and also for
            // an allowed one that is no longer there, so an outdated entry in the table shows up.
            EXPECT_EQ(overlap, MayOverlap(a, b)) << a.name << " and " << b.name;
        }
    }
    EXPECT_EQ(laid_over, 2);
    EXPECT_TRUE(MayOverlap(*FindControl("tabSettings"), *FindControl("tabMusic")));
}

} // namespace
} // namespace glimmer::setup
