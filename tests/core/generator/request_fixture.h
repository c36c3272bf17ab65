#pragma once
// Builds generation requests from JSON texts for the generator tests.

#include "core/generator/generator.h"
#include "core/json/strict.h"

#include <gtest/gtest.h>

#include <string>

namespace generator_test {

inline json::Json parse_or_die(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << (v ? "" : v.error().text) << " in " << text;
    return v ? *v : json::Json();
}

// A 58 x 40 mm label with a 232 x 160 canvas (both scales 2 at 203 dpi) holding `elements`
// (a JSON array text).
inline generator::GenerationPayload label_request(const std::string& config,
                                                  const std::string& elements,
                                                  const std::string& data = "{}") {
    return {parse_or_die(config),
            parse_or_die(R"({"canvas":{"width":232,"height":160},"widthMm":58,"heightMm":40,)"
                         R"("elements":)" +
                         elements + "}"),
            parse_or_die(data)};
}

// A barcode "b" at (10, 50), 40 units high: at scale 2 its field starts at (20, 100).
inline std::string barcode_element(const std::string& type, const std::string& value,
                                   const std::string& extra = "", int w = 100) {
    return R"({"id":"b","type":"barcode","x":10,"y":50,"w":)" + std::to_string(w) +
           R"(,"h":40,"barcodeType":")" + type + R"(","value":")" + value + "\"" + extra + "}";
}

inline generator::PreparedGeneration prepare_or_die(const generator::GenerationPayload& p) {
    auto prepared = generator::prepare_generation(p.config, p.doc, p.data);
    EXPECT_TRUE(prepared) << (prepared ? "" : prepared.error().text);
    return prepared ? std::move(*prepared) : generator::PreparedGeneration{};
}

}  // namespace generator_test
