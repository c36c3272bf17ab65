/*
 * Checks text from the choice of font to the dots on the label, and rectangles along with it. The
 * first tests call face selection, metrics and wrapping directly. The element tests render whole
 * documents: text_element supplies a default element, text_ink renders it with some members
 * replaced and returns the bounds of its black dots, and the tests compare those bounds between
 * variants or with the box in dots. The last test renders one document from several threads and
 * expects identical bitmaps.
 */
#include "tests/native/native_raster/raster_fixture.h"

#include "native/native_raster/text.h"

#include <thread>

namespace native_raster::test {
namespace {

using font::Face;
using font::label_font;

// Family names match whatever their case and with blanks around them trimmed, but only as a whole:
// "Roboto Condensed" is not Roboto. An unknown or empty family falls back to Inter, which still
// honours the weight, whereas Roboto gives the same face for both weights. Addresses are compared,
// since label_font hands out one shared object per face.
TEST(LabelFonts, FamilyAndWeightChooseTheFace) {
    struct Case {
        const char* family;
        bool bold;
        Face face;
    };
    const Case cases[] = {
        {"Inter", false, Face::InterRegular},
        {"inter", true, Face::InterBold},
        {"", false, Face::InterRegular},
        {" Roboto ", false, Face::RobotoRegular},
        {"roboto", true, Face::RobotoRegular},
        {"Montserrat", true, Face::MontserratThin},
        {"Ubuntu", false, Face::UbuntuRegular},
        {"UBUNTU", true, Face::UbuntuBold},
        {"Roboto Condensed", false, Face::InterRegular},
        {"Arial", true, Face::InterBold},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(&select_label_font(c.family, c.bold), &label_font(c.face))
            << c.family << " bold=" << c.bold;
    }
}

TEST(LabelFonts, MetricsComeFromTheShippedFiles) {
    struct Case {
        Face face;
        int units_per_em, ascender, descender;
    };
    const Case cases[] = {
        {Face::MontserratThin, 1000, 968, -251},
        {Face::RobotoRegular, 2048, 1900, -500},
        {Face::UbuntuRegular, 1000, 932, -189},
        {Face::UbuntuBold, 1000, 932, -189},
    };
    // Metrics are in font units, so they mean something only against the em of the same face: 1900
    // / 2048 is about 0.93 for Roboto, close to Ubuntu's 932 / 1000. Descenders are negative,
    // being below the baseline.
    for (const auto& c : cases) {
        const auto& f = label_font(c.face);
        EXPECT_EQ(f.units_per_em(), c.units_per_em);
        EXPECT_EQ(f.ascender(), c.ascender);
        EXPECT_EQ(f.descender(), c.descender);
    }
    const auto& inter = label_font(Face::InterRegular);
    // The scale is not the font size itself: 14.52 / 12 = 1.21 for Inter. Measuring and wrapping
    // take this scale, so passing them a plain size would give lines that are too narrow.
    EXPECT_NEAR(font_pixel_scale(inter, 12), 14.52, 0.01);
    // Shaping applies the font's kerning: "AV" is narrower than "A" plus "V".
    const double p = font_pixel_scale(inter, 100);
    EXPECT_LT(measure_line_width(inter, p, "AV"),
              measure_line_width(inter, p, "A") + measure_line_width(inter, p, "V"));
}

TEST(WrapTextLines, BreaksAtFeedsBlanksAndInsideLongWords) {
    const auto& face = select_label_font("Inter", false);
    const double p = font_pixel_scale(face, 10);
    const double wide = 1000;
    using Lines = std::vector<std::string>;
    // An empty text has no lines at all, but a feed at the end opens an empty last line, and a
    // text of blanks alone leaves one empty line. Blanks at the start of a line are dropped and
    // those between words kept. A carriage return does not break the line.
    EXPECT_EQ(wrap_text_lines(face, p, "", wide), Lines{});
    EXPECT_EQ(wrap_text_lines(face, p, "a\n\nb", wide), (Lines{"a", "", "b"}));
    EXPECT_EQ(wrap_text_lines(face, p, "a\n", wide), (Lines{"a", ""}));
    EXPECT_EQ(wrap_text_lines(face, p, "a\rb", wide), Lines{"a\rb"});
    EXPECT_EQ(wrap_text_lines(face, p, "    ", wide), Lines{""});
    EXPECT_EQ(wrap_text_lines(face, p, "  Hello  world", wide), Lines{"Hello  world"});
    // Narrower than any letter: every character stands on its own line, nothing is lost.
    EXPECT_EQ(wrap_text_lines(face, p, "Сыр ok", 0.5), (Lines{"С", "ы", "р", "o", "k"}));
    const double exact = measure_line_width(face, p, "Hello world");
    // A line exactly as wide as the limit still fits. When it has to break, the blank at the break
    // belongs to neither line.
    EXPECT_EQ(wrap_text_lines(face, p, "Hello world", exact), Lines{"Hello world"});
    EXPECT_EQ(wrap_text_lines(face, p, "Hello world", exact - 0.01), (Lines{"Hello", "world"}));
    // A long word after a short one: the short line is emitted before the word is cut.
    const double hello = measure_line_width(face, p, "Hello");
    const auto cut = wrap_text_lines(face, p, "ab Helloworld", hello);
    // How many pieces "world" needs depends on its letter widths, so the test asks for at least
    // three lines and checks that the pieces after "ab" join up to the whole word, with no letter
    // lost or doubled.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut[0], "ab");
    EXPECT_EQ(cut[1], "Hello");
    std::string rest;
    for (std::size_t i = 1; i < cut.size(); ++i) rest += cut[i];
    EXPECT_EQ(rest, "Helloworld");
}

Json text_element(Json extra) {
    Json e = {{"type", "text"}, {"x", 10},       {"y", 10},        {"w", 30},
              {"h", 10},        {"fontSize", 4}, {"text", "Hello"}};
    // Members of `extra` replace the defaults of the same name, so a test names only what it
    // varies.
    for (auto it = extra.begin(); it != extra.end(); ++it) e[it.key()] = it.value();
    return e;
}

Ink text_ink(Json extra, const Json& data = Json::object()) {
    auto label =
        render(printer(), mm_document(Json::array({text_element(std::move(extra))})), data);
    EXPECT_TRUE(label) << label.error().text;
    // The failed expectation above does not stop the test, so an empty Ink is returned rather than
    // reading a label that is not there.
    return label ? ink(*label) : Ink{};
}

TEST(TextElement, AlignsWithinItsBox) {
    // 8 dots per canvas unit: the box spans dots 80..320 across and 80..160 down.
    const Ink left = text_ink({{"textAlign", "left"}});
    const Ink right = text_ink({{"textAlign", "right"}});
    const Ink center = text_ink({{"textAlign", "center"}});
    ASSERT_GT(left.right, left.left);
    // The tolerance leaves room for the blank margin that a glyph keeps at its sides, since ink
    // need not start right at the box edge.
    EXPECT_NEAR(static_cast<double>(left.left), 80, 4);
    EXPECT_NEAR(static_cast<double>(right.right), 320, 4);
    EXPECT_NEAR((center.left + center.right) / 2.0, 200, 4);
    EXPECT_EQ(left.right - left.left, right.right - right.left) << "alignment only moves the line";

    const Ink top = text_ink({{"verticalAlign", "top"}});
    const Ink bottom = text_ink({{"verticalAlign", "bottom"}});
    const Ink middle = text_ink({{"verticalAlign", "Top"}});  // not exact: middle
    EXPECT_LT(top.top, middle.top);
    EXPECT_LT(middle.top, bottom.top);
    EXPECT_NEAR(static_cast<double>(top.top), 80, 8);
    EXPECT_NEAR(static_cast<double>(bottom.bottom), 160, 8);
}

TEST(TextElement, ReadsSizesFillsDataAndFallsBack) {
    EXPECT_EQ(text_ink({{"fontSize", "4"}}).right, text_ink({}).right) << "numeric text size";
    const Ink big = text_ink({{"fontSize", 8}});
    const Ink small = text_ink({});
    EXPECT_GT(big.bottom - big.top, small.bottom - small.top);
    EXPECT_EQ(text_ink({{"text", ""}}).right, 0u) << "an empty text draws nothing";
    EXPECT_EQ(text_ink({{"text", 5}}).right, 0u) << "a non-string text counts as absent";
    const Ink filled = text_ink({{"text", "{{ word }}"}}, Json{{"word", "Hello"}});
    EXPECT_EQ(filled.left, small.left);
    EXPECT_EQ(filled.right, small.right);
    EXPECT_GT(text_ink({{"fontWeight", "bold"}}).right, small.right) << "bold is wider";
    // Of the weight names, "bold" is shown to change the face and "semibold" to leave the regular
    // one; the numbers 600 and 700 give the same width as each other.
    EXPECT_EQ(text_ink({{"fontWeight", "semibold"}}).right, small.right);
    EXPECT_EQ(text_ink({{"fontWeight", 600}}).right, text_ink({{"fontWeight", 700}}).right);
}

TEST(TextElement, TurnsAboutTheBoxCentreByQuarterTurns) {
    const Ink flat = text_ink({});
    // Turned by 90 degrees about (200, 120), the box of 240 by 80 dots spans 160 to 240 across and
    // 0 to 240 down. A turn of -270 is the same turn and must give the same ink.
    const Ink turned = text_ink({{"rotation", 90}});
    const Ink back = text_ink({{"rotation", -270}});
    const Ink odd = text_ink({{"rotation", 45}});
    EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top);
    EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left) << "lines run downwards";
    EXPECT_EQ(turned.left, back.left);
    EXPECT_EQ(turned.bottom, back.bottom);
    EXPECT_EQ(odd.left, flat.left) << "45 degrees draws unrotated";
    EXPECT_EQ(odd.top, flat.top);
    // The box turns about its centre (200, 120): a centred line stays centred there, and a
    // left-aligned one starts at the turned box's top edge (120 - 30 * 8 / 2).
    const Ink centred = text_ink({{"rotation", 90}, {"textAlign", "center"}});
    EXPECT_NEAR((centred.top + centred.bottom) / 2.0, 120, 6);
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 200, 6);
    EXPECT_NEAR(static_cast<double>(turned.top), 0, 4);
}

TEST(TextElement, ABoxTurnedAboutACentreBeyondTheDotsIsRefused) {
    // A box about 10^19 mm wide puts its centre past the range of dots: turned about it, no
    // dot can be carried back to the label. Unturned, the box draws as before.
    for (double rotation : {90.0, 180.0, 270.0, -90.0}) {
        SCOPED_TRACE(rotation);
        auto label = render(
            printer(), mm_document(Json::array(
                           {text_element({{"id", "wide"}, {"w", 1e19}, {"rotation", rotation}})})));
        ASSERT_FALSE(label);
        EXPECT_EQ(label.error().text, "text wide box is too large to turn");
        // Far above the label as well as far right of it.
        label = render(printer(), mm_document(Json::array({text_element(
                                      {{"id", "tall"}, {"h", 1e19}, {"rotation", rotation}})})));
        ASSERT_FALSE(label);
        EXPECT_EQ(label.error().text, "text tall box is too large to turn");
    }
    const Ink flat = text_ink({{"w", 1e19}, {"textAlign", "left"}});
    EXPECT_GT(flat.right, flat.left) << "an unturned wide box still draws its text";
    // Turned about a centre the dots reach, the text of a wide box lands far off the label.
    const auto far = render(
        printer(), mm_document(Json::array({text_element({{"w", 1e6}, {"rotation", 180}})})));
    // The box runs from dot 80 to 8000080, so its centre is at 4000080. A half turn carries text
    // from near 80 to near 8000080, far right of the label: rendering succeeds and the label stays
    // blank.
    ASSERT_TRUE(far) << far.error().text;
    EXPECT_EQ(black_dots(*far), 0u);
}

TEST(TextElement, UnderlineIsABarUnderEachLine) {
    auto count = [](Json extra) {
        auto label = render(printer(), mm_document(Json::array({text_element(std::move(extra))})));
        return black_dots(*label);
    };
    const auto plain = count({});
    // The decoration is read as a list of words, so "underline" counts beside "line-through", but
    // its case must match: "Underline" draws no bar.
    const auto underlined = count({{"textDecoration", "underline line-through"}});
    EXPECT_EQ(count({{"textDecoration", "Underline"}}), plain);
    const Ink flat = text_ink({});
    // One row of 8 dots thickness (one canvas unit at 8 dots per unit) as wide as the line.
    EXPECT_GE(underlined - plain, (flat.right - flat.left) * 8 - 40);
    // The bar has to turn with the text: left lying flat, it would widen the ink instead of
    // running down beside the line.
    const Ink turned = text_ink({{"rotation", 90}, {"textDecoration", "underline"}});
    EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left);
}

TEST(RectElement, FillsAndFramesInsideTheBox) {
    auto draw = [](Json rect) {
        rect["type"] = "rect";
        auto label = render(printer(), mm_document(Json::array({rect})));
        EXPECT_TRUE(label);
        return *label;
    };
    // "#FFFFFF" in capitals is not taken for white and prints black, over 2 * 8 = 16 by 3 * 8 = 24
    // dots. The name "white" in the next case leaves the inside empty.
    const auto caps = draw({{"x", 1}, {"y", 1}, {"w", 2}, {"h", 3}, {"fill", "#FFFFFF"}});
    EXPECT_EQ(black_dots(caps), 16u * 24u);
    const auto frame =
        draw({{"x", 1}, {"y", 1}, {"w", 5}, {"h", 5}, {"fill", "white"}, {"borderWidth", 1}});
    EXPECT_EQ(black_dots(frame), 40u * 40u - 24u * 24u) << "an 8-dot frame";
    // The box starts at dot 8 and its border is 8 dots thick, so (8, 8) is the frame's first dot
    // and (16, 16) the first one inside it.
    EXPECT_TRUE(dot(frame, 8, 8));
    EXPECT_FALSE(dot(frame, 16, 16));
    EXPECT_EQ(black_dots(draw({{"x", 1}, {"y", 1}, {"w", 5}, {"h", 5}})), 0u);
    EXPECT_EQ(black_dots(draw({{"x", 1}, {"y", 1}, {"fill", "black"}})), 1u) << "at least a dot";
    const auto thick = draw(
        {{"x", 1}, {"y", 1}, {"w", 2}, {"h", 2}, {"fill", "transparent"}, {"borderWidth", 50}});
    EXPECT_EQ(black_dots(thick), 16u * 16u) << "a border thicker than half fills the box";
    // The box runs from dot -16 to 8 and is cut at the label's edge. If the dots left of zero were
    // written all the same, they would land at the end of the previous row and make the ink 9 rows
    // high.
    const auto left = draw({{"x", -2}, {"y", 1}, {"w", 3}, {"h", 1}, {"fill", "black"}});
    EXPECT_EQ(ink(left).left, 0u);
    EXPECT_EQ(ink(left).right, 8u);
    EXPECT_EQ(ink(left).bottom - ink(left).top, 8u) << "nothing wraps into the row above";
}

TEST(TextElement, ThreadsShareTheFaces) {
    const Json doc = mm_document(Json::array({text_element({{"text", "Сыр Gouda 1.234 kg"}})}));
    const auto reference = render(printer(), doc);
    ASSERT_TRUE(reference);
    // Sized before the threads start, because each thread keeps a reference to its own element and
    // growing the vector would move them. No two threads write the same element.
    std::vector<std::vector<std::uint8_t>> results(4);
    {
        // A jthread joins when it is destroyed, so the end of this block waits for the four
        // threads and the results are read only after that. Each thread renders five times to make
        // overlapping use of the faces likelier, and its last bitmap is the one compared.
        std::vector<std::jthread> threads;
        for (auto& r : results) {
            threads.emplace_back([&doc, &r] {
                for (int i = 0; i < 5; ++i) r = render(printer(), doc)->bitmap;
            });
        }
    }
    for (const auto& r : results) EXPECT_EQ(r, reference->bitmap);
}

}  // namespace
}  // namespace native_raster::test
