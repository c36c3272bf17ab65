/*
 * Checks which labels are planned for native printing, which are sent to a bitmap or raster path,
 * and how the outcomes are counted. The plan tests build a request from JSON pieces, prepare it
 * and compare the resulting reasons, backend, protocol and profile without writing a stream. The
 * generation tests go through generate_native_stream and then read the counters of the
 * GeneratorState they passed in. Those counters add up over calls, so adding or removing a call in
 * such a test changes the numbers expected at its end.
 */
#include "core/generator/plan.h"
#include "core/generator/native.h"
#include "request_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using generator_test::label_request;
using generator_test::prepare_or_die;

const std::string kZplSafe = R"({"protocol":"zpl","compatibilityMode":"compatible"})";
const std::string kZplFull = R"({"protocol":"zpl","compatibilityMode":"advanced"})";
// No compatibility mode is named, and the label still gets the safe profile: the counting test
// below expects generic-tspl-safe from this config.
const std::string kTsplSafe = R"({"protocol":"tspl"})";
const std::string kTsplFull = R"({"protocol":"tspl","compatibilityMode":"advanced"})";

std::string text(const std::string& content, const std::string& extra = "", int w = 0) {
    return R"({"id":"t","type":"text","x":1,"y":1,"w":)" + std::to_string(w) +
           R"(,"h":10,"text":)" + content + extra + "}";
}
// As with text(), type and value bring their own quotes and extra its leading comma.
std::string barcode(const std::string& type, const std::string& value,
                    const std::string& extra = "") {
    return R"({"id":"b","type":"barcode","x":1,"y":1,"w":100,"h":20,"barcodeType":)" + type +
           R"(,"value":)" + value + extra + "}";
}

TEST(Plan, ReasonsPerElementUnderEachProfile) {
    struct Case {
        std::string config;
        std::string element;
        std::vector<std::string> reasons;
    };
    // Many rows differ from a neighbour in one respect, so a failure points at one rule. Reasons
    // carry the element id and the resolved type: qr is reported as qrcode and dm as datamatrix.
    // An element can give two reasons, as the tab does under the safe ZPL profile, and their order
    // is part of the check. For epl the table adds no reason of its own, because the protocol
    // reason stands alone.
    const Case cases[] = {
        {kZplSafe, text(R"("Net {{w}} kg")"), {}},
        {kZplSafe, barcode(R"("code128")", R"("ABC-123")"), {}},
        {kZplSafe, barcode(R"("code128")", R"("A>B")"), {"b:barcode-code128"}},
        {kZplFull, barcode(R"("gs1-128")", R"("0104600000000000")"), {"b:barcode-gs1-128"}},
        {kZplFull, barcode(R"("code128")", R"("(01)04600000000000")"), {"b:barcode-code128"}},
        {kZplSafe, text(R"("Молоко")"), {"t:unicode-text"}},
        {kZplFull, text(R"("Молоко")"), {}},
        {kZplFull, text(R"("A\nB")"), {"t:zpl-text-layout"}},
        {kZplFull, text(R"("A\r\nB")", "", 200), {}},
        {kZplFull, text(R"("A\\B")", "", 200), {"t:zpl-text-layout"}},
        {kZplFull, text("\"" + std::string(3073, 'x') + "\"", "", 200), {"t:zpl-text-layout"}},
        {kZplFull, text(R"("a\u0085b")"), {"t:zpl-text-layout"}},
        // Line breaks are bytes outside the printable range: the safe profile refuses them too.
        {kZplSafe, text(R"("A\nB")", "", 200), {"t:unicode-text"}},
        {kZplSafe, text(R"("A\tB")", "", 200), {"t:unicode-text", "t:zpl-text-layout"}},
        {kZplSafe, barcode(R"("ean13")", R"("460000000000X")"), {"b:barcode-ean13"}},
        {kZplSafe, barcode(R"("code39")", R"("AB-12 $")"), {}},
        {kZplSafe, barcode(R"("code39")", R"("ab")"), {"b:barcode-code39"}},
        {kZplSafe, barcode(R"("qr")", R"("12345")"), {"b:barcode-qrcode"}},
        {kZplFull, barcode(R"("qr")", R"("12345")"), {}},
        {kZplFull, barcode(R"("dm")", R"("a_b")"), {"b:barcode-datamatrix"}},
        {kZplFull, barcode(R"("pdf417")", R"("x")"), {"b:barcode-pdf417"}},
        {kZplSafe,
         barcode(R"("code128")", R"("{{missing}}")", R"(,"imageData":"iVBOR")"),
         {"b:barcode-image"}},
        {kZplSafe, barcode(R"("ean8")", R"("{{none}}")"), {"b:barcode-ean8"}},
        {kZplSafe, barcode(R"("ean8")", R"("")"), {"b:barcode-ean8"}},
        {kZplSafe, R"({"id":"g","type":"table","x":0,"y":0,"w":1,"h":1})", {"g:table"}},
        {kZplSafe,
         R"({"id":"logo","type":"image","x":0,"y":0,"w":1,"h":1})",
         {"logo:element-image"}},
        {kZplSafe, R"({"id":"r","type":"rect","x":0,"y":0,"w":1,"h":1,"fill":"#000"})", {}},
        {kTsplSafe, text(R"("Net 1 kg")", R"(,"fontFamily":"ARIAL","fontWeight":"normal")"), {}},
        {kTsplSafe, text(R"("Net")", R"(,"fontWeight":700)"), {"t:complex-text"}},
        {kTsplSafe, text(R"("Net")", R"(,"fontWeight":"600")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("Net")", R"(,"fontWeight":"Bold")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("")", R"(,"fontWeight":"bold")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("Net")", R"(,"textAlign":"justify")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("Net")", R"(,"verticalAlign":"middle")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("Net")", R"(,"fontStyle":"italic")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("Net")", R"(,"textDecoration":"underline")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("Net")", R"(,"fontFamily":"Roboto")"), {"t:complex-text"}},
        {kTsplSafe, text(R"("say \"hi\"")"), {"t:complex-text"}},
        {kTsplSafe, barcode(R"("qr")", R"("12345")"), {"b:barcode-qrcode"}},
        {kTsplFull, barcode(R"("qr")", R"("12345")"), {}},
        {kTsplSafe, barcode(R"("code128")", R"("A\"B")"), {"b:barcode-code128"}},
        {kTsplSafe, barcode(R"("code128")", R"("{{missing")"), {}},
        {kTsplSafe, barcode(R"("code128")", R"("")"), {"b:barcode-code128"}},
        {kTsplSafe, R"({"id":"g","type":"table","x":0,"y":0,"w":1,"h":1})", {"g:table"}},
        {R"({"protocol":"epl"})",
         R"({"id":"g","type":"table","x":0,"y":0,"w":1,"h":1})",
         {"protocol:raster-adapter:epl"}},
        {R"({"protocol":"image"})", text(R"("x")"), {"protocol:image"}},
        {R"({"protocol":"browser"})", text(R"("x")"), {"protocol:browser"}},
    };
    for (const auto& c : cases) {
        // The request is a temporary that ends with this statement. prepare_or_die uses the
        // copying form, so the prepared data does not point back into it.
        auto p = prepare_or_die(label_request(c.config, "[" + c.element + "]", R"({"w":"1.25"})"));
        const auto plan = generator::plan_generation(p);
        // The element is cut to 200 characters in the message because one row holds a text of
        // 3073.
        EXPECT_EQ(plan.reasons, c.reasons) << c.config << " " << c.element.substr(0, 200);
        EXPECT_EQ(plan.nativeEligible, c.reasons.empty());
    }
}

TEST(Plan, BackendAndEffectiveProtocolFollowTheReasons) {
    struct Case {
        std::string config;
        std::string elements;
        std::string effective;
        std::string backend;
        std::string profile;
    };
    const std::string image = R"([{"id":"i","type":"image","x":0,"y":0,"w":1,"h":1}])";
    // The same image element changes the effective protocol under ZPL but not under TSPL, though
    // both use renderer-bitmap. The cpcl and browser rows have no elements, so their backend
    // follows from the protocol alone.
    const Case cases[] = {
        {kZplSafe, "[]", "zpl", "backend-native", "generic-zpl-safe"},
        {kZplSafe, image, "image", "renderer-bitmap", "generic-zpl-safe"},
        {kTsplFull, image, "tspl", "renderer-bitmap", "tspl2-full"},
        {R"({"protocol":"cpcl"})", "[]", "cpcl", "webview-raster-adapter", "generic-cpcl-raster"},
        {R"({"protocol":"browser"})", "[]", "browser", "renderer-bitmap", "generic-zpl-safe"},
    };
    for (const auto& c : cases) {
        const auto plan =
            generator::plan_generation(prepare_or_die(label_request(c.config, c.elements)));
        EXPECT_EQ(plan.effectiveProtocol, c.effective) << c.config;
        EXPECT_EQ(plan.backend, c.backend) << c.config;
        EXPECT_EQ(plan.profileId, c.profile) << c.config;
    }
}

TEST(NativeGeneration, FallbackAnswerListsReasonsAndCountsAsFallback) {
    generator::GeneratorState state;
    auto r = generator::generate_native_stream(
        state, label_request(kZplSafe,
                             R"([{"id":"logo","type":"image","x":0,"y":0,"w":1,"h":1},
                                 {"id":"b1","type":"barcode","x":0,"y":0,"w":1,"h":1,
                                  "barcodeType":"pdf417","value":"x"}])"));
    ASSERT_FALSE(r);
    // The reasons follow the prefix in element order, joined by commas.
    EXPECT_EQ(r.error().text,
              "BACKEND_BITMAP_FALLBACK_REQUIRED:logo:element-image,b1:barcode-pdf417");
    EXPECT_TRUE(r.error().has_prefix(generator::kBitmapFallbackPrefix));

    // An empty label is enough here: the protocol itself rules out a native stream.
    r = generator::generate_native_stream(state, label_request(R"({"protocol":"epl"})", "[]"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "BACKEND_BITMAP_FALLBACK_REQUIRED:protocol:raster-adapter:epl");

    auto s = generator::generator_summary(state);
    // One for each of the two refusals above; a label that needs a bitmap is not a failed job.
    EXPECT_EQ(s.fallbackJobs, 2u);
    EXPECT_EQ(s.failedJobs, 0u);
    EXPECT_EQ(s.generatedJobs, 0u);
}

TEST(NativeGeneration, CountsSuccessFailureAndFallbackPrints) {
    generator::GeneratorState state;
    auto ok = generator::generate_native_stream(
        state, label_request(kTsplSafe, R"([{"id":"t","type":"text","x":1,"y":1,"w":0,"h":5,
                                             "text":"Hi"}])"));
    ASSERT_TRUE(ok) << ok.error().text;
    EXPECT_EQ(ok->protocol, "tspl");
    EXPECT_EQ(ok->profileId, "generic-tspl-safe");
    EXPECT_EQ(ok->bytes, ok->stream.size());
    // The 232 x 160 canvas at scale 2 gives 464 x 320 dots.
    EXPECT_EQ(ok->widthDots, 464);
    EXPECT_EQ(ok->heightDots, 320);
    EXPECT_EQ(ok->elementCount, 1u);

    std::string many = "[";
    // One element past the limit of 1024. The boxes are of a kind the safe profile writes
    // natively, so their number is what gets the label refused.
    for (int i = 0; i < 1025; ++i)
        many += std::string(i ? "," : "") + R"({"id":"r","type":"rect","x":0,"y":0,"w":1,"h":1})";
    many += "]";
    auto failed = generator::generate_native_stream(state, label_request(kZplSafe, many));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "label has more than 1024 elements");

    // Built by hand because label_request fixes the size at 58 x 40 mm, and this case needs a
    // width beyond 10000.
    auto bad_size = generator::generate_native_stream(
        state, generator::GenerationPayload{generator_test::parse_or_die("{}"),
                                            generator_test::parse_or_die(
                                                R"({"canvas":{"width":10,"height":10},
                                                    "widthMm":20000,"elements":[]})"),
                                            json::Json::object()});
    ASSERT_FALSE(bad_size);
    EXPECT_EQ(bad_size.error().text, "resolved label size must be finite and within 0..10000 mm");

    // Adds a print and its 1000 bytes to the fallback counters without any generation call.
    state.add_fallback_print(1000);
    const auto s = generator::generator_summary(state);
    EXPECT_EQ(s.generatedJobs, 1u);
    // The two failed labels add no bytes, so the total is that of the one good stream.
    EXPECT_EQ(s.bytesGenerated, ok->bytes);
    EXPECT_EQ(s.failedJobs, 2u);
    EXPECT_EQ(s.fallbackJobs, 1u);
    EXPECT_EQ(s.fallbackBytesGenerated, 1000u);
}

TEST(NativeGeneration, RefusesTextsThatPlaceholdersFillPastTheLargestJob) {
    // 1024 texts each repeating a 1000-byte name a thousand times: a megabyte each once
    // filled, a gigabyte together. Refused at the element where the label passes what a print
    // job may hold, for ZPL and TSPL alike, before any of it is analysed or written; 16 of
    // them are not refused for their size.
    std::string names;
    // The placeholder is 8 bytes long, so each text is 8000 bytes as written and 1,000,000 once
    // filled.
    for (int i = 0; i < 1000; ++i) names += "{{name}}";
    const auto texts = [&](int count) {
        std::string out = "[";
        for (int i = 0; i < count; ++i) {
            out += std::string(i ? "," : "") + R"({"id":"names-)" + std::to_string(i) +
                   R"(","type":"text","x":1,"y":1,"w":0,"h":10,"text":")" + names + "\"}";
        }
        return out + "]";
    };
    const std::string data = R"({"name":")" + std::string(1000, 'x') + "\"}";
    for (const std::string& config : {kZplSafe, kTsplSafe}) {
        SCOPED_TRACE(config);
        generator::GeneratorState state;
        // 1024 elements are still within the element limit, so the size of the texts is what
        // refuses this label.
        auto refused =
            generator::generate_native_stream(state, label_request(config, texts(1024), data));
        ASSERT_FALSE(refused);
        // Sixteen filled texts, names-0 to names-15, make 16,000,000 bytes and stay below the
        // limit; the seventeenth, names-16, brings the sum to 17,000,000.
        EXPECT_EQ(refused.error().text,
                  "text names-16 takes the label's texts past 16777216 bytes once their "
                  "placeholders are filled");
        auto fits =
            generator::generate_native_stream(state, label_request(config, texts(16), data));
        // This label may still be refused for another reason, so the check is that any error does
        // not speak of placeholders.
        EXPECT_TRUE(fits || fits.error().text.find("placeholders") == std::string::npos)
            << fits.error().text;
    }
}

}  // namespace
