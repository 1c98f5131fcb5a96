// Fuzz target: the reading rules of Windows registry values (a user or another program may leave
// any type and any bytes under the saver's keys), checked against the rules stated plainly here,
// and the setting they give as the saver reads it.
//
// The input: one byte picks the setting, one the value's type (0xFF: the next four bytes, little
// end first, are the type), and the rest are the value's bytes.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "common/convert.hpp"
#include "settings/registry_value.hpp"
#include "settings/settings_schema.hpp"

namespace {

using namespace glimmer;

// The registry store's reading of one value: absent keys read as absent, the chosen key as the
// rules give it, damaged as empty text.
class OneValueStore final : public SettingsStore {
  public:
    OneValueStore(const SettingSpec &spec, std::string text)
        : spec_(spec), text_(std::move(text)) {}
    std::optional<std::string> Read(std::string_view section, std::string_view key) override {
        if (section == spec_.section && key == spec_.key)
            return text_;
        return std::nullopt;
    }
    StoreWrite Write(std::string_view, std::string_view, std::string_view) override {
        return {StoreFault::Other, "read only"};
    }
    std::string Location() const override { return "registry"; }

  private:
    const SettingSpec &spec_;
    std::string text_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    const auto &table = SettingsTable();
    const SettingSpec &spec = table[data[0] % table.size()];
    std::uint32_t type = data[1] % 12;
    std::size_t at = 2;
    if (data[1] == 0xFF && size >= 6) {
        std::memcpy(&type, data + 2, sizeof type); // the fuzzer runs little-endian
        at = 6;
    }
    const std::string_view bytes(reinterpret_cast<const char *>(data + at), size - at);

    const RegistryValueText value = ReadRegistryValue(type, bytes);
    const char *problem = RegistryValueProblem(type, bytes.size());
    CHECK((value.damaged == nullptr) == (problem == nullptr));
    if (type != kRegSz) {
        CHECK(value.damaged && std::string_view(value.damaged) == "type");
    } else if (bytes.size() > kLongestRegistryValue) {
        CHECK(value.damaged && std::string_view(value.damaged) == "length");
    } else {
        CHECK(value.damaged == nullptr);
    }
    if (value.damaged) {
        CHECK(value.text.empty());
    } else {
        // The text is the bytes up to the first zero, or all of them when none is there.
        CHECK(value.text.size() <= bytes.size());
        CHECK(value.text.size() < kLongestRegistryValue || value.text.size() == bytes.size());
        CHECK(bytes.substr(0, value.text.size()) == value.text);
        CHECK(value.text.find('\0') == std::string::npos);
        CHECK(value.text.size() == bytes.size() || bytes[value.text.size()] == '\0');
    }
    CHECK(std::strlen(RegistryTypeName(type)) > 0);

    // The saver reads a damaged value like an empty one: the value its first start writes.
    OneValueStore store(spec, value.text);
    if (spec.form == ValueForm::Text) {
        CHECK(ReadSaverText(store, spec.setting) == value.text);
    } else {
        const std::int16_t read = ReadSaverInt16(store, spec.setting);
        const auto number = TextToInt16(value.text);
        CHECK(read == (number ? *number : TextToInt16(spec.init).value_or(0)));
    }
    return 0;
}
