// Label texts arrive from the station server and are stored as sent: whatever a template
// holds, drawing it ends in a label or an error naming the element, within bounded work,
// and line breaking stays where shaping every candidate line whole would put it.
#include "tests/native/native_raster/raster_fixture.h"

#include "native/native_raster/text.h"
#include "native/native_raster/unicode.h"

namespace native_raster::test {
namespace {

// Reserves the final size first, because the texts built this way reach 2200000 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

Json text(std::string id, std::string body, Json extra = Json::object()) {
    Json e = {{"type", "text"}, {"id", std::move(id)},    {"x", 2}, {"y", 2}, {"w", 54},
              {"h", 36},        {"text", std::move(body)}};
    // Merged last so that extra overrides the defaults: a w of 100000 replaces the 54 mm box. A
    // default set after this line would win over the caller's value.
    e.update(extra);
    return e;
}

// Line breaking as each line is defined: every candidate shaped whole.
std::vector<std::string> wrap_by_definition(const LabelFont& face, double p, std::string_view text,
                                            double max_width) {
    std::vector<std::string> lines;
    // An empty text has no lines at all, unlike an empty paragraph inside a text, which yields an
    // empty line below.
    if (text.empty()) return lines;
    // Width is measured on the joined string, not summed from its words, since kerning and
    // ligatures can change it where two pieces meet.
    const auto fits = [&](const std::string& s) {
        return measure_line_width(face, p, s) <= max_width;
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        const std::string_view para = text.substr(
            start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        std::string current;
        std::size_t at = 0;
        while (true) {
            // Cutting at single blanks turns doubled ones into empty words. At the start of a
            // paragraph they vanish, because an empty current is simply replaced. Later they are
            // kept: after "Hello" the empty word makes "Hello " and, given room, the next word
            // follows with both blanks in place.
            const std::size_t blank = para.find(' ', at);
            const std::string word(para.substr(
                at, blank == std::string_view::npos ? std::string_view::npos : blank - at));
            if (fits(word)) {
                if (current.empty()) {
                    current = word;
                } else if (fits(current + " " + word)) {
                    current += " " + word;
                } else {
                    lines.push_back(current);
                    current = word;
                }
            } else {
                // A word wider than the box starts on a line of its own and is cut into
                // characters. Its last piece stays in current, so the next word may still join it.
                if (!current.empty()) lines.push_back(current);
                current.clear();
                for (const std::string& ch : utf8_characters(word)) {
                    if (fits(current + ch)) {
                        current += ch;
                    } else {
                        // The check keeps an empty line from being pushed when a single character
                        // is already too wide. That character is taken anyway, so at width 0.5 the
                        // loop still moves on, one character to a line.
                        if (!current.empty()) lines.push_back(current);
                        current = ch;
                    }
                }
            }
            if (blank == std::string_view::npos) break;
            at = blank + 1;
        }
        // Pushed even when empty, so two line feeds in a row keep a blank line and a trailing one
        // adds an empty line at the end.
        lines.push_back(current);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

TEST(LabelCost, BreaksWhereShapingEveryCandidateWholeWould) {
    // Kerning pairs across the joins, Cyrillic, doubled blanks, long words cut inside and a
    // combining mark, at widths from narrower than a letter to a few words.
    const std::string texts[] = {
        "AVAVAVAVAV To Ty Yo WA LT AVATAR VAWAY",
        "Сыр «Российский» весовой 45% — партия 12, годен до 14.02.2026",
        "  Hello  world   with  doubled   blanks ",
        "Supercalifragilisticexpialidocious AVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAV",
        "e\u0301te\u0301 cafe\u0301 ffi fl ff -> => <= !=",
        "line one\nline two is longer than one\n\nfour",
    };
    // Three families, six texts and eight widths make 144 comparisons. The reference measures its
    // growing line again for each piece, which is affordable only for short texts.
    for (const char* family : {"Inter", "Roboto", "Ubuntu"}) {
        const LabelFont& face = select_label_font(family, false);
        const double p = font_pixel_scale(face, 10);
        for (const std::string& t : texts) {
            for (double w : {0.5, 6.0, 13.0, 21.5, 37.0, 52.25, 80.0, 400.0}) {
                EXPECT_EQ(wrap_text_lines(face, p, t, w), wrap_by_definition(face, p, t, w))
                    << family << " w=" << w << " " << t;
            }
        }
    }
}

TEST(LabelCost, HostileTextsEndInALabelOrAnErrorNamingTheElement) {
    // Each text is 4000 x 5 = 20000 bytes, far below the per-element limit, and the first case
    // draws 60000 bytes alone. The refusal therefore has to come from a cost added up over the
    // label's elements.
    Json many_wide = Json::array();
    for (int i = 0; i < 1024; ++i) {
        many_wide.push_back(text("wide-" + std::to_string(i), repeated("word ", 4000),
                                 {{"w", 100000}, {"fontSize", 3}}));
    }
    // 3000 x 3000 dots, the most one label may have, each element covering it with glyphs.
    Json big_letters = mm_document(Json::array(), 375.4, 375.4);
    // Few characters but many dots: with four letters per element, a bound on text length alone
    // would let these through.
    for (int i = 0; i < 1024; ++i) {
        big_letters["elements"].push_back(
            text("big-" + std::to_string(i), "WMWM",
                 {{"x", 0}, {"y", 0}, {"w", 375}, {"h", 375}, {"fontSize", 120}}));
    }
    struct Case {
        const char* name;
        Json doc;
        Json data;
        const char* error_id;  // nullptr: a label is drawn
        const char* error_part = "";
    };
    // The long texts are sized to hit one limit each. The repeated placeholder is 800000 bytes,
    // under the 1048576 limit, and would grow to 100000000 once filled. The narrow text is 120000
    // x 7 = 840000 bytes, as a Cyrillic letter takes two, so it passes the size check and is
    // refused for its drawing cost. Where 1024 elements share the cost, the expected id is only a
    // prefix, which leaves open which element goes over.
    const Case cases[] = {
        {"20000 short words in a wide box",
         mm_document({text("words", repeated("ab ", 20000), {{"w", 100000}})}), Json::object(),
         nullptr},
        {"a long name repeated by placeholders",
         mm_document({text("names", repeated("{{name}}", 100000))}),
         Json{{"name", std::string(1000, 'x')}}, "names", "placeholders are filled"},
        {"a text beyond what one element may hold",
         mm_document({text("huge", repeated("0123456789 ", 200000))}), Json::object(), "huge",
         "exceeds 1048576 bytes"},
        {"a megabyte of text in a narrow box",
         mm_document({text("tall", repeated("Сыр ", 120000), {{"w", 5}})}), Json::object(), "tall",
         "takes more drawing than one label may cost"},
        {"1024 label-sized lettering elements on the largest label", big_letters, Json::object(),
         "big-", "takes more drawing than one label may cost"},
        {"1024 wide text elements", mm_document(many_wide), Json::object(), "wide-",
         "takes more drawing than one label may cost"},
        {"one character at fontSize 2400", mm_document({text("big", "W", {{"fontSize", 2400}})}),
         Json::object(), nullptr},
        {"a giant glyph wholly off the label",
         mm_document({text("off", "W", {{"x", -5000}, {"fontSize", 2400}})}), Json::object(), "off",
         "lies outside the label"},
        {"a text at x = 1e300", mm_document({text("far", "Сыр", {{"x", 1e300}})}), Json::object(),
         "far", "lies outside the label"},
        {"a turned giant text",
         mm_document({text("turned", "WWW", {{"fontSize", 1e300}, {"rotation", 90}})}),
         Json::object(), nullptr},
        {"a table at fontSize 1e300",
         mm_document({{{"type", "table"},
                       {"id", "tbl"},
                       {"x", 1},
                       {"y", 1},
                       {"w", 56},
                       {"h", 38},
                       {"fontSize", 1e300},
                       {"columns", {{{"key", "name"}, {"title", "Товар"}}}}}}),
         Json{{"items", {{{"name", "Сыр"}}, {{"name", "Масло"}}}}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto label = render(printer(), c.doc, c.data);
        if (c.error_id == nullptr) {
            EXPECT_TRUE(label) << label.error().text;
            // A drawn label has no error to read, so the checks below are for refusals only.
            continue;
        }
        // A failure here ends the whole test, remaining cases included, because error() below
        // needs a refused label.
        ASSERT_FALSE(label);
        EXPECT_NE(label.error().text.find(c.error_id), std::string::npos) << label.error().text;
        EXPECT_NE(label.error().text.find(c.error_part), std::string::npos) << label.error().text;
    }
}

TEST(LabelCost, LetteringLargerThanTheLabelIsBoundedByIt) {
    // A glyph at an em far beyond the label shows as the label-sized glyph would; an element
    // wholly off the label is refused, never drawn as a blank label.
    const auto capped = render(printer(), mm_document({text("a", "I", {{"fontSize", 2400}})}));
    const auto at_label = render(printer(), mm_document({text("a", "I", {{"fontSize", 58}})}));
    ASSERT_TRUE(capped);
    ASSERT_TRUE(at_label);
    // Without this check two blank bitmaps would satisfy the equality below.
    EXPECT_GT(black_dots(*capped), 0u);
    EXPECT_EQ(capped->bitmap, at_label->bitmap);
    // The box starts at y = 60 on a label 40 high while x stays inside, so leaving by one axis is
    // enough to be refused.
    const auto off =
        render(printer(), mm_document({text("a", "W", {{"y", 60}, {"fontSize", 40}})}));
    ASSERT_FALSE(off);
    EXPECT_NE(off.error().text.find("lies outside the label"), std::string::npos)
        << off.error().text;
}

}  // namespace
}  // namespace native_raster::test
