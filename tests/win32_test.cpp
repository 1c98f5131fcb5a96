// The Windows layer's own translations, run under Wine: the registry store's reading of what a
// user or another program may have left in the registry, and the picture loader's refusals.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/trace.hpp"
#include "display_modes_win32.hpp"
#include "fakes.hpp"
#include "registry_store.hpp"
#include "wic_picture.hpp"

namespace glimmer::win32 {
namespace {

// An application of its own under the classic settings key, removed again at the end.
class RegistryStoreTest : public ::testing::Test {
  protected:
    const std::string application = "GlimmerTest" + std::to_string(GetCurrentProcessId());
    test::MemoryTraceSink sink;
    Trace trace{&sink, "test"};
    RegistrySettingsStore store{trace};

    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER,
                       ("Software\\VB and VBA Program Settings\\" + application).c_str());
    }
    void Put(const char *key, DWORD type, const std::string &bytes) {
        HKEY section = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                                  RegistrySettingsStore::KeyPath(application, "Settings").c_str(),
                                  0, nullptr, 0, KEY_SET_VALUE, nullptr, &section, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(section, key, 0, type,
                                 reinterpret_cast<const BYTE *>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(section);
    }
    // The value as the registry holds it: its type and its bytes.
    std::pair<DWORD, std::string> Raw(const char *key) {
        std::vector<char> bytes(70000);
        DWORD type = 0, size = static_cast<DWORD>(bytes.size());
        const LONG status = RegGetValueA(
            HKEY_CURRENT_USER, RegistrySettingsStore::KeyPath(application, "Settings").c_str(), key,
            RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(), &size);
        if (status != ERROR_SUCCESS)
            return {REG_NONE, "<missing>"};
        return {type, std::string(bytes.data(), size)};
    }
    int Damaged() const {
        int count = 0;
        for (const auto &line : sink.lines)
            count += line.find(" settings.damaged ") != std::string::npos;
        return count;
    }
};

TEST_F(RegistryStoreTest, ReadsWhatTheRegistryHolds) {
    const std::string longest(RegistrySettingsStore::kLongestValue - 1, '7');
    const struct {
        const char *name;
        DWORD type;
        std::string bytes;
        std::optional<std::string> read;
        bool damaged;
    } cases[] = {
        {"number", REG_SZ, std::string("2000\0", 5), "2000", false},
        {"empty", REG_SZ, std::string("\0", 1), "", false},
        {"no terminator", REG_SZ, "abc", "abc", false},
        {"zero inside", REG_SZ, std::string("ab\0cd\0", 6), "ab", false},
        {"ANSI bytes", REG_SZ, std::string("\xE9t\xE9\0", 4), "\xE9t\xE9", false},
        {"longest", REG_SZ, longest + '\0', longest, false},
        {"too long", REG_SZ, longest + "7" + '\0', "", true},
        {"dword", REG_DWORD, std::string("\x88\x13\0\0", 4), "", true},
        {"binary", REG_BINARY, "Hi", "", true},
        {"expandable", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), "", true},
        {"several", REG_MULTI_SZ, std::string("a\0b\0\0", 5), "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.name, c.type, c.bytes);
        const int before = Damaged();
        EXPECT_EQ(store.Read(application, "Settings", c.name), c.read);
        EXPECT_EQ(Damaged() - before, c.damaged ? 1 : 0);
    }
    EXPECT_EQ(store.Read(application, "Settings", "absent"), std::nullopt);
    EXPECT_EQ(store.Read(application, "NoSection", "number"), std::nullopt);
}

TEST_F(RegistryStoreTest, WritesTextAsRegSzReplacingAnyOtherType) {
    EXPECT_TRUE(store.Write(application, "Settings", "Flakes", "2000").ok());
    EXPECT_EQ(Raw("Flakes"), (std::pair<DWORD, std::string>{REG_SZ, std::string("2000\0", 5)}));
    Put("Wind", REG_DWORD, std::string("\x03\0\0\0", 4));
    EXPECT_TRUE(store.Write(application, "Settings", "Wind", "-3").ok());
    EXPECT_EQ(Raw("Wind"), (std::pair<DWORD, std::string>{REG_SZ, std::string("-3\0", 3)}));
    store.Write(application, "Settings", "Message", "");
    EXPECT_EQ(store.Read(application, "Settings", "Message"), "");
    store.Write(application, "Settings", "Message", "Caf\xE9 & more");
    EXPECT_EQ(store.Read(application, "Settings", "Message"), "Caf\xE9 & more");
    EXPECT_EQ(Damaged(), 0);
    EXPECT_EQ(store.Location(application),
              "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\" + application);
}

// A scratch file under the system's temporary folder.
std::string ScratchFile(const char *name, const std::string &bytes) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Picture, DecodesAScene) {
    std::string why;
    const Picture scene = DecodePicture(GLIMMERFALL_TEST_DATA "/BMP/scene1.jpg", why);
    ASSERT_FALSE(scene.Empty()) << why;
    EXPECT_EQ(scene.width, 800);
    EXPECT_EQ(scene.height, 600);
    EXPECT_EQ(scene.pixels.size(), 800u * 600u);
    EXPECT_EQ(scene.pixels[0] >> 24, 0xFFu); // opaque words, as the screen image holds them
}

TEST(Picture, RefusesWhatCannotBeShown) {
    // The scene with its frame header's size changed: declared sizes past 16384 are refused
    // before anything is decoded; 16384 itself is the largest taken.
    const std::string scene = ReadAll(GLIMMERFALL_TEST_DATA "/BMP/scene1.jpg");
    ASSERT_GT(scene.size(), 1000u);
    const auto with_size = [&scene](unsigned width, unsigned height) {
        std::string bytes = scene;
        std::size_t i = 2;
        while (static_cast<unsigned char>(bytes[i + 1]) < 0xC0 ||
               static_cast<unsigned char>(bytes[i + 1]) > 0xC2)
            i += 2 + (static_cast<unsigned char>(bytes[i + 2]) << 8 |
                      static_cast<unsigned char>(bytes[i + 3]));
        bytes[i + 5] = static_cast<char>(height >> 8), bytes[i + 6] = static_cast<char>(height);
        bytes[i + 7] = static_cast<char>(width >> 8), bytes[i + 8] = static_cast<char>(width);
        return bytes;
    };
    // The scene with empty scans added before its end: the decoder would go over the whole
    // picture for each.
    const auto with_scans = [&scene](int added) {
        std::string scans;
        for (int i = 0; i < added; ++i)
            scans += std::string("\xFF\xDA\x00\x02\xFF\x00", 6);
        return scene.substr(0, scene.size() - 2) + scans + scene.substr(scene.size() - 2);
    };
    const struct {
        const char *name;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"wide.jpg", with_size(16385, 600), "declared size 16385 x 600"},
        {"tall.jpg", with_size(800, 20000), "declared size 800 x 20000"},
        {"garbage.jpg", std::string(5000, '\x5A'), "opening failed"},
        {"empty.jpg", "", "opening failed"},
        {"scans.jpg", with_scans(100), "more than 100 scans"}, // with its own, 101
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_TRUE(DecodePicture(ScratchFile(c.name, c.bytes), why).Empty());
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
    std::string why;
    const std::string huge =
        ScratchFile("huge.jpg", scene); // sparse: its length is set past the end
    std::fstream(huge, std::ios::in | std::ios::out | std::ios::binary).seekp(kLargestPictureFile)
        << 'x';
    EXPECT_TRUE(DecodePicture(huge, why).Empty());
    EXPECT_EQ(why.rfind("file of ", 0), 0u) << why;
    DeleteFileA(huge.c_str());
    DecodePicture(ScratchFile("99-scans.jpg", with_scans(99)), why);
    EXPECT_EQ(why.find("scans"), std::string::npos) << why; // the limit itself is let through
    EXPECT_TRUE(DecodePicture("Z:\\no\\such\\scene.jpg", why).Empty());
    EXPECT_FALSE(why.empty());
}

TEST(DisplayConfiguration, RefusesTextThatIsNoRecord) {
    for (const char *text : {"", "800x600x32@85", "800x600x32@85;", "800x600x32@85;zz",
                             "800x600x32@85;00ff", "800x600x32@85;0"})
        EXPECT_FALSE(Win32DisplayModes::ApplyConfiguration(text)) << text;
}

} // namespace
} // namespace glimmer::win32
