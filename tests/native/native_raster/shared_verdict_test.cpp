// Side by side with the page's rasteriser: every template generated from
// tests/support/raster_verdicts.json (each element kind in boxes inside, across and outside
// the label, barcodes in boxes narrower and wider than their bars, each turned) gets the verdict
// the table holds, which the page's test expects too: drawn, or refused in the same words.
#include "tests/native/native_raster/raster_fixture.h"
#include "tests/native/native_raster/refused_labels.h"

#include <cstdlib>
#include <fstream>

namespace native_raster::test {
namespace {

Json load_table() {
    const char* root = std::getenv("MORVENKAST_TEST_SOURCE_DIR");
    if (root == nullptr) return Json();
    std::ifstream file(std::string(root) + "/tests/support/raster_verdicts.json");
    return file ? Json::parse(file) : Json();
}

TEST(SharedVerdicts, EveryGeneratedTemplateGetsTheVerdictThePageGives) {
    const Json table = load_table();
    ASSERT_TRUE(table.is_object()) << "tests/support/raster_verdicts.json is not readable";
    const Json& verdicts = table["verdicts"];
    Json seen = Json::object();
    std::size_t templates = 0;
    for (const Json& kind : table["elements"]) {
        for (const Json& box : table["boxes"]) {
            for (const Json& rotation : table["rotations"]) {
                const std::string name = kind["name"].get<std::string>() + " in " +
                                         box["name"].get<std::string>() + " at " + rotation.dump();
                SCOPED_TRACE(name);
                Json element = kind["element"];
                element["id"] = "e";
                for (const char* key : {"x", "y", "w", "h"}) element[key] = box[key];
                element["rotation"] = rotation;
                if (const auto picture = kind.find("picture"); picture != kind.end()) {
                    element["imageData"] = hostile::base64_of(refused::white_png(
                        (*picture)["width"].get<int>(), (*picture)["height"].get<int>()));
                }
                const auto label =
                    render(hostile::raster_printer(), refused::mm_label({element}), table["data"]);
                const Json verdict = label ? Json() : Json(label.error().text);
                seen[name] = verdict;
                ++templates;
                const auto expected = verdicts.find(name);
                if (expected == verdicts.end()) {
                    ADD_FAILURE() << "the table holds no verdict";
                    continue;
                }
                EXPECT_EQ(verdict, *expected);
            }
        }
    }
    EXPECT_EQ(templates, verdicts.size())
        << "the table holds verdicts of templates it no longer makes";
    // Writes what this rasteriser said, for a reader to set beside the table's verdicts.
    if (const char* out = std::getenv("MORVENKAST_WRITE_VERDICTS"))
        std::ofstream(out) << seen.dump(1);
}

}  // namespace
}  // namespace native_raster::test
