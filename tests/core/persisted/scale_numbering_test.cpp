/*
 * Checks the scale and numbering settings, which share a directory and a PersistedState but follow
 * different rules. Scale settings are written as sent, get their missing keys from the defaults at
 * load and are read from disk each time. Numbering settings must name each kind when saved, are
 * answered from memory after a save, and take a stored kind as it is without filling in its keys.
 * Both savers check types and leave ranges alone.
 */
#include "core/persisted/numbering_config.h"
#include "core/persisted/scale_config.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using json::Json;

class SettingsFiles : public ::testing::Test {
  protected:
    support::TempDir dir_;
    common::RecordingEventSink sink_;
    persisted::PersistedState state_{dir_.path(), &sink_};
};

TEST_F(SettingsFiles, ScaleDefaultsRoundTripByteExact) {
    Json config = persisted::load_scale_config(state_);
    EXPECT_EQ(config, persisted::default_scale_config());
    ASSERT_TRUE(persisted::save_scale_config(state_, config));
    // Pins the exact format: keys in alphabetical order, two spaces of indent and no newline at
    // the end.
    EXPECT_EQ(support::read_text(dir_ / "scale-config.json"),
              "{\n"
              "  \"pollingInterval\": 250,\n"
              "  \"protocolId\": \"simulator\",\n"
              "  \"stabilityCount\": 4,\n"
              "  \"type\": \"simulator\"\n"
              "}");
}

TEST_F(SettingsFiles, ScaleSaveWritesTheValueAsSentAndLoadOverlaysDefaults) {
    // Leaves out pollingInterval and sets path to null, to show that saving neither adds defaults
    // nor strips nulls.
    Json config = {{"type", "serial"}, {"protocolId", "cas"}, {"path", nullptr}};
    ASSERT_TRUE(persisted::save_scale_config(state_, config));
    EXPECT_EQ(support::read_text(dir_ / "scale-config.json"),
              "{\n  \"path\": null,\n  \"protocolId\": \"cas\",\n  \"type\": \"serial\"\n}");
    Json loaded = persisted::load_scale_config(state_);
    // 250 comes from the defaults, since the file has no such key.
    EXPECT_EQ(loaded["pollingInterval"], 250);
    EXPECT_EQ(loaded["type"], "serial");
    // No cache: a changed file shows at the next load.
    support::write_text(dir_ / "scale-config.json", "{\"type\": \"tcp\", \"port\": 8000}");
    EXPECT_EQ(persisted::load_scale_config(state_)["port"], 8000);
}

TEST_F(SettingsFiles, ScaleSaveChecksTypesNotRanges) {
    Json base = persisted::default_scale_config();
    auto with = [&](const char* key, Json value) {
        Json c = base;
        c[key] = std::move(value);
        return c;
    };
    // The type is case-sensitive ("Serial" fails) and required, so protocolId alone is reported
    // for the missing type. A port of 9100.5 fails for not being an integer while -1 passes, and a
    // null baudRate counts as absent.
    struct Case {
        Json candidate;
        std::string message;  // empty: accepted
    } cases[] = {
        {Json::array(), "scale config must be a JSON object"},
        {with("type", "Serial"), "type has unsupported value Serial"},
        {Json({{"protocolId", "cas"}}), "type must be a string"},
        {with("protocolId", 5), "protocolId must be a string"},
        {with("host", 1), "host must be a string when present"},
        {with("port", 9100.5), "port must be an integer when present"},
        {with("stabilityCount", "4"), "stabilityCount must be an integer when present"},
        {with("port", -1), ""},
        {with("baudRate", nullptr), ""},
    };
    for (const auto& c : cases) {
        auto s = persisted::save_scale_config(state_, c.candidate);
        if (c.message.empty()) {
            // The streamed text is evaluated only when the expectation fails, so error() is not
            // touched on an accepted save.
            EXPECT_TRUE(s) << c.candidate.dump() << ": " << s.error().text;
        } else {
            ASSERT_FALSE(s) << c.candidate.dump();
            EXPECT_EQ(s.error().text, c.message);
        }
    }
}

TEST_F(SettingsFiles, NumberingEntryReplacesItsDefaultWhole) {
    support::write_text(dir_ / "numbering-config.json", "{\"box\": {\"enabled\": true}}");
    Json config = persisted::load_numbering_config(state_);
    // The length and prefix of the default box entry are not merged in; only the absent kinds,
    // unit and pallet, come from the defaults.
    EXPECT_EQ(config["box"], Json({{"enabled", true}}));
    EXPECT_EQ(config["unit"], Json({{"enabled", false}, {"length", 3}, {"prefix", ""}}));
    EXPECT_EQ(config["pallet"], config["unit"]);
}

TEST_F(SettingsFiles, NumberingSaveChecksEveryKindAndCachesTheSavedValue) {
    Json good = persisted::default_numbering_config();
    // The oddest values that are still valid: a null prefix, a negative length and an unknown
    // top-level key. The cases below start from this object, so none of the three may cause their
    // errors.
    good["unit"]["prefix"] = nullptr;
    good["box"]["length"] = -2;
    good["custom"] = "kept";
    auto without_pallet = good;
    without_pallet.erase("pallet");
    auto with = [&](const char* kind, const char* key, Json value) {
        Json c = good;
        c[kind][key] = std::move(value);
        return c;
    };
    // {"unit": 1} also lacks box and pallet, yet unit is reported, so a kind is judged before
    // later ones are looked for. 5.0 is refused although it is whole, because it is held as a
    // floating-point number.
    struct Case {
        Json candidate;
        std::string message;
    } cases[] = {
        {Json("x"), "numbering config must be a JSON object"},
        {without_pallet, "numbering config is missing pallet"},
        {Json({{"unit", 1}}), "unit must be a JSON object"},
        {with("box", "enabled", 1), "enabled must be a boolean"},
        {with("box", "length", "5"), "length must be an integer"},
        {with("pallet", "length", 5.0), "length must be an integer"},
        {with("pallet", "prefix", 7), "prefix must be a string when present"},
    };
    for (const auto& c : cases) {
        auto s = persisted::save_numbering_config(state_, c.candidate);
        ASSERT_FALSE(s) << c.candidate.dump();
        EXPECT_EQ(s.error().text, c.message);
    }
    // Checked before the first good save, while the file can only exist if a refused one wrote it.
    EXPECT_FALSE(fs::exists(dir_ / "numbering-config.json"));

    ASSERT_TRUE(persisted::save_numbering_config(state_, good));
    // Changes the file behind the cache: state_ still answers with the saved value, and the
    // restarted state finds "{}" and falls back to the defaults.
    support::write_text(dir_ / "numbering-config.json", "{}");
    EXPECT_EQ(persisted::load_numbering_config(state_), good);
    persisted::PersistedState restarted(dir_.path());
    EXPECT_EQ(persisted::load_numbering_config(restarted), persisted::default_numbering_config());
}

TEST_F(SettingsFiles, BrokenScaleFileGivesDefaultsAndIsKept) {
    support::write_text(dir_ / "scale-config.json", "{\"type\": ");
    EXPECT_EQ(persisted::load_scale_config(state_), persisted::default_scale_config());
    EXPECT_EQ(support::read_text(dir_ / "scale-config.json.broken"), "{\"type\": ");
    // One load of a damaged file logs one line; the size must hold before the index below.
    ASSERT_EQ(sink_.logs().size(), 1u);
    EXPECT_EQ(sink_.logs()[0].target, "persisted");
}

}  // namespace
