/*
 * Compares the JSON written for plans, results and counters with complete literal strings, so a
 * change in key order, naming or number form fails the test. The Base64 helper behind the result's
 * data field is checked separately at the end.
 */
#include "core/generator/json_writers.h"

#include <gtest/gtest.h>

namespace {

TEST(GeneratorJson, WritesRecordsInTheirFixedKeyOrder) {
    generator::GenerationPlan plan{
        "zpl", "image", "renderer-bitmap", false, "generic-zpl-safe", {"a:table"}};
    EXPECT_EQ(
        generator::generation_plan_json(plan).dump(),
        R"({"requestedProtocol":"zpl","effectiveProtocol":"image","backend":"renderer-bitmap",)"
        R"("nativeEligible":false,"profileId":"generic-zpl-safe","reasons":["a:table"]})");

    // "CLS\r\n" is 5 bytes, one full group of three and a rest of two, so its Base64 text ends in
    // a single padding sign.
    generator::GenerationResult result{"tspl", "generic-tspl-safe", 5, 464, 320, 2, 17, "CLS\r\n"};
    EXPECT_EQ(generator::generation_result_json(result).dump(),
              R"({"protocol":"tspl","profileId":"generic-tspl-safe","bytes":5,"widthDots":464,)"
              R"("heightDots":320,"elementCount":2,"generateMicros":17,"dataBase64":"Q0xTDQo="})");

    generator::GeneratorState state;
    // A fallback print adds to its own job and byte counters; generatedJobs and bytesGenerated
    // stay at 0.
    state.add_fallback_print(7);
    EXPECT_EQ(
        generator::generator_summary_json(generator::generator_summary(state)).dump(),
        R"({"generatedJobs":0,"fallbackJobs":1,"failedJobs":0,"bytesGenerated":0,)"
        R"("fallbackBytesGenerated":7,"maxElements":1024,"maxInputBytes":8388608,)"
        R"("maxGeneratedBytes":16777216,"supportedProtocols":["zpl","tspl","epl","cpcl","dpl","sbpl"]})");
}

TEST(GeneratorJson, Base64MatchesTheStandardAlphabetWithPadding) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The last case reaches the final symbol of the standard alphabet, "/", which the URL-safe
    // alphabet replaces.
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& c : cases) EXPECT_EQ(generator::base64_encode(c.in), c.out);
}

}  // namespace
