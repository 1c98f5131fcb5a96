// The configuration dialog: its load, what each control writes, its texts and its control table.
#include <gtest/gtest.h>

#include <set>

#include "common/maker.hpp"
#include "fakes.hpp"
#include "settings/settings_schema.hpp"
#include "setup/setup_dialog.hpp"

namespace glimmer::setup {
namespace {

using test::MapStore;
using test::RecordingBoxes;

class RecordingShell : public ShellOpen {
  public:
    bool Open(std::string_view address) override {
        opened.emplace_back(address);
        return false; // no browser: nothing may be reported
    }
    std::vector<std::string> opened;
};

// Records what the window was told to show, by control name.
class RecordingView : public SetupView {
  public:
    void ShowCheck(const ControlSpec &c, int state) override {
        shown[c.name] = std::to_string(state);
    }
    void ShowBarValue(const ControlSpec &c, int value) override {
        shown[c.name] = std::to_string(value);
    }
    void ShowText(const ControlSpec &c, std::string_view text) override {
        shown[c.name] = std::string(text);
    }
    std::map<std::string, std::string> shown;
};

class SetupTest : public ::testing::Test {
  protected:
    SetupTest() : trace_(&sink_, "glimmerfall"), dialog_(store_, boxes_, shell_, trace_) {
        dialog_.SetView(&view_);
    }
    std::vector<std::string> WritesOf(std::string_view section, std::string_view key) const {
        std::vector<std::string> out;
        for (const auto &w : store_.writes)
            if (w.section == section && w.key == key)
                out.push_back(w.value);
        return out;
    }
    std::string Stored(std::string_view section, std::string_view key) {
        return store_.Read("GlimmerQ", section, key).value_or("<absent>");
    }

    MapStore store_;
    RecordingBoxes boxes_;
    RecordingShell shell_;
    RecordingView view_;
    test::MemoryTraceSink sink_;
    Trace trace_;
    SetupDialog dialog_;
};

TEST_F(SetupTest, LoadOnAnEmptyStoreWritesTheDialogDefaultsInLoadOrder) {
    dialog_.Load();

    std::vector<std::string> expected_keys;
    for (int n = 1; n <= 10; ++n)
        expected_keys.push_back("Settings/BG" + std::to_string(n));
    for (const char *k : {"CkRotate", "RotateBG", "Wind", "Weight", "Intense", "Random", "Flakes"})
        expected_keys.push_back(std::string("Settings/") + k);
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
    EXPECT_EQ(Stored("Settings", "SetReg"), "<absent>");

    // Every echo box shows its bar's value.
    for (const auto &[bar, echo] : {std::pair{"hsbWind", "txtWind"},
                                    {"hsbMouseS", "txtMouseS"},
                                    {"hsbRotate", "txtRotate"},
                                    {"hsbIntensity", "txtIntensity"}})
        EXPECT_EQ(view_.shown[echo], std::to_string(dialog_.BarValue(bar))) << echo;
    EXPECT_EQ(view_.shown["txtMouseS"], "2");

    // Each write is traced with its section, key and value.
    EXPECT_EQ(sink_.lines.size(), store_.writes.size());
    EXPECT_NE(sink_.lines[0].find("dialog.write section=Settings key=BG1 value=1"),
              std::string::npos);
}

TEST_F(SetupTest, LoadOnTheSaverDefaultsShowsThemAndWritesBackWhatItRead) {
    SetRegistry(store_, Trace());
    const auto before = store_.values;
    store_.writes.clear();
    dialog_.Load();

    EXPECT_EQ(store_.values, before);
    for (const auto &w : store_.writes)
        EXPECT_EQ(w.value, before.at({"GlimmerQ", w.section, w.key})) << w.key;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dialog_.CheckState("chkBG(" + std::to_string(i) + ")"), 1);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(dialog_.CheckState("chkMidi(" + std::to_string(i) + ")"), i < 7 ? 1 : 0) << i;
    EXPECT_EQ(dialog_.CheckState("chkRotate"), 1);
    const std::pair<const char *, int> bars[] = {{"hsbRotate", 1}, {"hsbWind", 3},
                                                 {"hsbWeight", 5}, {"hsbIntensity", 6},
                                                 {"hsbRandom", 5}, {"hsbMouseS", 4}};
    for (const auto &[bar, value] : bars) {
        EXPECT_EQ(dialog_.BarValue(bar), value) << bar;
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

TEST_F(SetupTest, StoredValuesTheControlsCannotShowAreShownAndWrittenInRange) {
    const struct {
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
        store.Set(c.section, c.key, c.stored);
        RecordingView view;
        SetupDialog dialog(store, boxes_, shell_, trace_);
        dialog.SetView(&view);
        dialog.Load();
        EXPECT_EQ(store.Read("GlimmerQ", c.section, c.key), c.written) << c.key << "=" << c.stored;
        EXPECT_EQ(view.shown[c.control], c.written) << c.key << "=" << c.stored;
        if (const std::string echo = FindControl(c.control)->echo; !echo.empty()) {
            EXPECT_EQ(view.shown[echo], c.written) << c.key << "=" << c.stored;
        }
    }
}

TEST_F(SetupTest, SoundOffOpensAsNeverOnlyForZero) {
    const struct {
        std::optional<const char *> stored;
        const char *shown;
    } cases[] = {{"0", "Never"},   {"0.0", "Never"}, {" 0", "Never"}, {"45", "45"},
                 {"7", "7"},       {"0.4", "0.4"},   {"", ""},        {std::nullopt, ""},
                 {"soon", "soon"}, {"480", "480"}};
    for (const auto &c : cases) {
        MapStore store;
        if (c.stored)
            store.Set("Music1", "SoundOff", *c.stored);
        RecordingView view;
        SetupDialog dialog(store, boxes_, shell_, trace_);
        dialog.SetView(&view);
        dialog.Load();
        EXPECT_EQ(view.shown["cboSoundOff"], c.shown) << c.stored.value_or("<absent>");
        for (const auto &w : store.writes)
            EXPECT_NE(w.key, "SoundOff");
    }
}

TEST_F(SetupTest, EachControlWritesItsKeyAtOnce) {
    dialog_.Load();
    store_.writes.clear();

    dialog_.CheckClicked("chkBG(2)", 0);
    EXPECT_EQ(Stored("Settings", "BG3"), "0");
    dialog_.CheckClicked("chkMidi(14)", 0);
    EXPECT_EQ(Stored("Music1", "Music15"), "0");
    dialog_.CheckClicked("chkMidi(15)", 0);
    EXPECT_EQ(Stored("Music2", "Music16"), "0");
    EXPECT_EQ(Stored("Music1", "Music16"), "<absent>");
    EXPECT_EQ(Stored("Music2", "Music15"), "<absent>");
    dialog_.CheckClicked("chkCalendar", 0);
    EXPECT_EQ(Stored("System", "Calendar"), "0");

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

    for (const char *text : {"", "2", "25", "250", "2500"})
        dialog_.TextChanged("txtNumFlakes", text);
    EXPECT_EQ(WritesOf("Settings", "Flakes"),
              (std::vector<std::string>{"", "2", "25", "250", "2500"}));
    dialog_.TextChanged("txtMessage", "");
    EXPECT_EQ(Stored("System", "Message"), "");
}

TEST_F(SetupTest, NothingTheDialogDoesWritesTheMarkerOrShowsOnItsOwn) {
    dialog_.Load();
    dialog_.HelpClicked();
    dialog_.AboutClicked();
    dialog_.WebsiteClicked();
    for (const ControlSpec &c : DialogControls()) {
        if (c.kind == ControlKind::CheckBox)
            dialog_.CheckClicked(c.name, 1);
        if (c.kind == ControlKind::ScrollBar)
            dialog_.BarChanged(c.name, c.maximum);
        if (c.kind == ControlKind::TextBox)
            dialog_.TextChanged(c.name, "9");
    }
    for (const auto &w : store_.writes)
        EXPECT_NE(w.key, "SetReg");
    EXPECT_EQ(boxes_.shown.size(), 2u);
}

TEST_F(SetupTest, HelpAboutAndWebsite) {
    dialog_.HelpClicked();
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

    ASSERT_EQ(sink_.lines.size(), 4u);
    EXPECT_NE(sink_.lines[0].find("dialog.message title=\"Glimmerfall Help\""), std::string::npos);
    EXPECT_NE(sink_.lines[2].find("dialog.message title=Glimmerfall"), std::string::npos);
    EXPECT_NE(sink_.lines[3].find("address.opened url=http://" + host), std::string::npos);
}

TEST(SetupLayout, BindingsMatchTheSettingsTable) {
    std::set<std::string> bound;
    for (const ControlSpec &c : DialogControls()) {
        if (!c.binding)
            continue;
        const SettingSpec *spec = FindSetting(c.binding->section, c.binding->key);
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_EQ(spec->missing_dialog, std::string(c.binding->dialog_default)) << c.name;
        EXPECT_TRUE(bound.insert(std::string(c.binding->section) + "/" + c.binding->key).second)
            << c.name << " binds a key that another control binds too";
        EXPECT_NE(std::find(LoadOrder().begin(), LoadOrder().end(), c.name), LoadOrder().end())
            << c.name << " is never loaded";
    }
    // Every setting but the marker has exactly one control.
    EXPECT_EQ(bound.size(), SettingsTable().size() - 1);
    EXPECT_EQ(LoadOrder().size(), bound.size());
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
        EXPECT_LT(box - DialogControls().data(), &c - DialogControls().data())
            << c.name << " comes before its container";
        if (box->kind == ControlKind::Tab) // controls on a tab are placed on the tab control
            box = FindControl(box->container);
        EXPECT_GE(c.left, 0) << c.name;
        EXPECT_GE(c.top, 0) << c.name;
        EXPECT_LE(c.left + c.width, box->width) << c.name;
        EXPECT_LE(c.top + c.height, box->height) << c.name;
        if (c.kind == ControlKind::ScrollBar) {
            EXPECT_LT(c.minimum, c.maximum) << c.name;
            EXPECT_EQ(FindControl(c.echo)->container, c.container) << c.name;
        }
    }
}

} // namespace
} // namespace glimmer::setup
