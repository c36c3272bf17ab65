#include "native/native_update/records.h"
#include "native/native_update/package.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace native_update {
namespace {

ApplyPlan sample_plan() {
    ApplyPlan p;
    p.schema = 1;
    p.package_version = "2.1.0";
    p.package_signature = "c2ln";
    p.package_sha256 = std::string(64, 'a');
    p.package_size = 1234;
    p.archive_path = "C:\\Morvenkast\\updates\\package.mkupdate";
    p.install_root = "/opt/morvenkast";
    p.launch_executable = "morvenkast-native";
    p.health_marker = "/data/updates/transactions/t/health.ok";
    p.health_token = "0123456789abcdef0123";
    p.status_path = "/data/updates/transactions/t/status.json";
    p.transaction_root = "/data/updates/transactions/t";
    p.data_root = "/data";
    p.data_backup = "/data/updates/transactions/t/data-backup";
    p.parent_pid = 4242;
    p.startup_timeout_seconds = 30;
    return p;
}

TEST(ApplyPlanFile, WritesExactFormAndReadsItBack) {
    support::TempDir dir;
    auto path = dir / "apply-plan.json";
    ASSERT_TRUE(write_apply_plan(path, sample_plan()));
    std::string text = support::read_text(path);
    EXPECT_TRUE(text.starts_with("{\n  \"schema\": 1,\n  \"packageVersion\": \"2.1.0\",\n"));
    EXPECT_NE(text.find("\"archivePath\": \"C:\\\\Morvenkast\\\\updates\\\\package.mkupdate\""),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\n  \"startupTimeoutSeconds\": 30\n}"));
    EXPECT_TRUE(std::filesystem::exists(dir / "apply-plan.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "apply-plan.json.update-new"));

    auto back = read_apply_plan(path);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(back->archive_path, sample_plan().archive_path);
    EXPECT_EQ(back->parent_pid, 4242u);
    EXPECT_EQ(*serialize_apply_plan(*back), text);
}

TEST(ApplyPlanFile, ReadsReorderedKeysExtraKeysAndArrayForm) {
    auto text = *serialize_apply_plan(sample_plan());
    auto doc = json::parse(text);
    json::OrderedJson reordered = json::OrderedJson::object();
    reordered["note"] = json::OrderedJson::array({1, {{"x", nullptr}}});
    for (auto it = doc->rbegin(); it != doc->rend(); ++it) reordered[it.key()] = it.value();
    auto a = parse_apply_plan(reordered.dump());
    ASSERT_TRUE(a) << a.error().text;
    EXPECT_EQ(*serialize_apply_plan(*a), text);

    json::OrderedJson as_array = json::OrderedJson::array();
    auto ordered = json::parse_ordered(text).value();
    for (auto& [key, value] : ordered.items()) as_array.push_back(value);
    auto b = parse_apply_plan(as_array.dump());
    ASSERT_TRUE(b) << b.error().text;
    EXPECT_EQ(*serialize_apply_plan(*b), text);
}

TEST(UpdateRecordReader, RefusesWithPinnedTextsAndPosition) {
    auto plan = json::parse_ordered(*serialize_apply_plan(sample_plan())).value();
    auto without = [&](const char* key) {
        auto copy = plan;
        copy.erase(key);
        return copy.dump(2);
    };
    auto with = [&](const char* key, json::OrderedJson value) {
        auto copy = plan;
        copy[key] = std::move(value);
        return copy.dump(2);
    };
    struct Case {
        std::string text;
        std::string expected_prefix;
    } cases[] = {
        {without("startupTimeoutSeconds"),
         "missing field `startupTimeoutSeconds` at line 17 column 1"},
        {"{\"schema\": 1,\n \"schema\": 1}", "duplicate field `schema` at line 2"},
        {with("parentPid", 4294967296LL),
         "invalid value: integer `4294967296`, expected u32 at line"},
        {with("packageSize", -1), "invalid value: integer `-1`, expected u64 at line"},
        {with("installRoot", 5), "invalid type: integer `5`, expected path string at line"},
        {with("packageVersion", nullptr), "invalid type: null, expected a string at line"},
        {with("schema", 1.0), "invalid type: floating point `1.0`, expected u32 at line"},
        {plan.dump() + " x", "trailing characters at line 1"},
        {"[1, \"2.1.0\"]",
         "invalid length 2, expected struct ApplyPlan with 16 elements at line 1"},
        {"\"plan\"", "invalid type: string \"plan\", expected struct ApplyPlan at line 1"},
    };
    for (const auto& c : cases) {
        auto r = parse_apply_plan(c.text);
        ASSERT_FALSE(r) << c.expected_prefix;
        EXPECT_TRUE(r.error().text.starts_with(c.expected_prefix)) << r.error().text;
        EXPECT_NE(r.error().text.find(" column "), std::string::npos) << r.error().text;
    }
    EXPECT_FALSE(parse_apply_plan("\xEF\xBB\xBF" + plan.dump()));
    EXPECT_TRUE(parse_apply_plan(plan.dump() + " \t\r\n"));
    auto zero = parse_apply_plan(with("packageSize", 0));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->package_size, 0u);
}

constexpr const char* kManifest = R"({
  "schema": 1,
  "version": "2.1.0",
  "platforms": {
    "linux-x86_64": {"url": "u", "signature": "s", "sha256": "x", "size": 1},
    "windows-x86_64": {
      "url": "https://updates.example/p.mkupdate",
      "signature": "c2ln",
      "sha256": "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789",
      "size": 268435456
    }
  }
})";

std::string manifest_with(const std::string& from, const std::string& to) {
    std::string text = kManifest;
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(ManifestAcceptance, AcceptsDefaultsAndRefusesWithPinnedTexts) {
    auto accepted = select_windows_artifact(kManifest);
    ASSERT_TRUE(accepted) << accepted.error().text;
    EXPECT_EQ(accepted->notes, "");
    auto artifact = find_windows_artifact(*accepted);
    ASSERT_TRUE(artifact);
    EXPECT_EQ(artifact->format, "portable-zip");

    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {manifest_with("\"schema\": 1", "\"schema\": 2"), "unsupported manifest schema 2"},
        {manifest_with("\"2.1.0\"", "\"v2.1.0\""),
         "invalid update version: unexpected character 'v' while parsing major version number"},
        {manifest_with("\"windows-x86_64\"", "\"Windows-x86_64\""),
         "manifest has no windows-x86_64 package"},
        {manifest_with("268435456", "268435457"), "invalid windows update artifact"},
        {manifest_with("\"signature\": \"c2ln\"", "\"signature\": \" \\n \""),
         "invalid windows update artifact"},
        {manifest_with("\"size\": 268435456", "\"size\": 1, \"format\": \"PORTABLE-ZIP\""),
         "invalid windows update artifact"},
        {manifest_with("ABCDEF", "ABCDEG"), "invalid windows update artifact"},
        {manifest_with("\"size\": 1}", "\"sizes\": 1}"), "parse manifest: missing field `size`"},
        {manifest_with("\"version\"", "\"Version\""), "parse manifest: missing field `version`"},
        {manifest_with("\"schema\": 1", "\"publishedAt\": 5, \"schema\": 1"),
         "parse manifest: invalid type: integer `5`, expected a string"},
        {R"([1, "2.1.0"])",
         "parse manifest: invalid length 4, expected struct "
         "NativeUpdateManifest with 5 elements"},
    };
    for (const auto& c : cases) {
        auto r = select_windows_artifact(c.text);
        ASSERT_FALSE(r) << c.error;
        EXPECT_TRUE(r.error().text.starts_with(c.error)) << r.error().text;
    }
}

TEST(RollbackRecordFile, WritesPrettyFormAndReadsMissingDigestAsEmpty) {
    support::TempDir dir;
    Rollback rb{
        1, "2.1.0", "/data/updates/transactions/t", {{"bin/app", true, "ab"}, {"new", false, ""}}};
    auto path = dir / "last-transaction.json";
    ASSERT_TRUE(write_rollback_record(path, rb));
    std::string text = support::read_text(path);
    EXPECT_TRUE(
        text.starts_with("{\n  \"schema\": 1,\n  \"version\": \"2.1.0\",\n  \"transactionRoot\""));
    EXPECT_NE(text.find("      \"relativePath\": \"new\",\n      \"existed\": false,\n      "
                        "\"sha256\": \"\"\n"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "last-transaction.tmp"));

    auto read = parse_rollback(R"({"schema":1,"version":"v","transactionRoot":"/t","note":"x",
        "entries":[{"relativePath":"a","existed":true},["b",false]]})");
    ASSERT_TRUE(read) << read.error().text;
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_EQ(read->entries[0].sha256, "");
    EXPECT_EQ(read->entries[1].relative_path, "b");
    auto bad = parse_rollback(R"({"schema":1,"version":"v","transactionRoot":"/t","entries":{}})");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text.starts_with("invalid type: map, expected a sequence"))
        << bad.error().text;
}

}  // namespace
}  // namespace native_update
