// Server texts on their way to the screen: bounded to what a line can show, cut between
// characters.
#include "native/native_runtime/catalogue/product_texts.h"
#include "native/native_runtime/fixed_tasks/task_models.h"
#include "native/native_runtime/frame/screen_text.h"
#include "native/native_runtime/production/status_header.h"

#include <gtest/gtest.h>

#include <string>

namespace native_runtime {
namespace {

// Builds a text of `times` copies of `unit`. The unit is given in bytes, so one letter of two or
// four bytes is repeated whole; zero copies give an empty text.
std::string repeated(std::string_view unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// The limit counts characters, not bytes. A text that is too long keeps n - 1 of them and gets "…"
// as the last, so the result is again n characters long.
TEST(ScreenText, KeepsWhatFitsAndCutsTheRestBetweenCharacters) {
    const std::size_t n = kScreenTextChars;
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // In the mixed case n - 2 letters, "ж" and "…" make n, and the emoji after the cut goes as a
    // whole. The damaged text has 4 * (n + 10) stray bytes, counted by fours as n + 10 characters,
    // so n - 1 groups of four remain.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Сыр Гауда 45%", "Сыр Гауда 45%"},
        {"exactly the limit", repeated("x", n), repeated("x", n)},
        {"one over", repeated("x", n + 1), repeated("x", n - 1) + "…"},
        {"two-byte letters", repeated("ж", n + 5), repeated("ж", n - 1) + "…"},
        {"four-byte characters", repeated("😀", n + 1), repeated("😀", n - 1) + "…"},
        {"mixed at the cut", repeated("a", n - 2) + "ж😀é" + "tail",
         repeated("a", n - 2) + "ж" + "…"},
        // Continuation bytes without a lead byte still count, four to a character at most.
        {"damaged bytes", repeated("\x80", 4 * (n + 10)), repeated("\x80", 4 * (n - 1)) + "…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen_chars(c.text), c.expected) << c.what;
        // The Qt form must cut at the same place; for the damaged bytes both sides go through the
        // same decoding.
        EXPECT_EQ(screen_text(c.text), QString::fromUtf8(c.expected)) << c.what;
    }
}

// A name of a million characters once took the window seconds to lay out; every model the
// screens show a product or task name from gets it bounded.
TEST(ScreenText, ProductAndTaskModelsShowBoundedNames) {
    // "Сыр " is four characters, and 250,000 copies make the million.
    const std::string huge = repeated("Сыр ", 250000);  // 1,000,000 characters
    // 75 copies are 300 characters; 299 of them and "…" are what a line may show. The ASSERT below
    // ties these numbers to the limit, so a changed limit stops the test here and not in every
    // case.
    const QString shown = QString::fromUtf8(repeated("Сыр ", 75)).left(299) + u"…"_qs;
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(kScreenTextChars));

    native_ui::NativeProduct product;
    product.id = 4;
    product.name = huge;
    product.article = huge;
    product.pack_label_name = huge;
    product.templates_pack_label = 2;
    native_print::NativePrintJob job;
    job.nomenclature_name = huge;
    job.nomenclature_article = huge;
    job.batch_number = huge;

    weighing::RootState root;
    // The first three calls return a row for a list, while the card and the task detail write into
    // the root's fields; the table below gathers both kinds.
    const QVariantMap list_row = product_list_row(root, product);
    const QVariantMap fixed_row = fixed_product_row(root, product);
    const QVariantMap task_row = print_task_row(root, job);
    product_card_texts(root, product);
    FixedTasksCells cells;
    show_task_detail(root, cells, job);
    struct Case {
        const char* what;
        QString text;
    };
    const Case cases[] = {
        {"list name", list_row["name"].toString()},
        {"list article", list_row["article"].toString()},
        {"fixed-weight name", fixed_row["name"].toString()},
        {"task name", task_row["product_name"].toString()},
        {"task article", task_row["article"].toString()},
        {"task batch", task_row["batch_number"].toString()},
        {"card name", root.card_name()},
        {"task title", root.task_detail_title()},
        {"task detail batch", root.task_detail_batch()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, shown) << c.what;
    // Texts built around a name keep their own part after it.
    EXPECT_TRUE(list_row["detail"].toString().endsWith(u"… · срок 0 дн."_qs));
    // The name is cut before the number is added. Cutting the finished text instead would lose the
    // "#2" that tells templates apart.
    EXPECT_TRUE(root.card_package_template().endsWith(u"… · #2"_qs));
}

// The product card's own words follow the window's language, also for a card already shown;
// what the server sent stays as it came.
TEST(ProductCard, StationWordsFollowTheLanguageAndServerDataStays) {
    // The package container and the pallet template are left unset, so that the card has to use
    // its own words for "none"; the other fields carry values that must appear on it.
    native_ui::NativeProduct fixed;
    fixed.id = 7;
    fixed.name = "Сыр «Гауда»";
    fixed.is_fixed_weight = true;
    fixed.fixed_weight_grams = 500;
    fixed.exp_date = 30;
    fixed.portion_weight = 12;
    fixed.box_container_name = "Гофрокороб";
    fixed.close_box_counter = 6;
    fixed.templates_box_label = 3;
    fixed.box_label_name = "Короб 58x40";

    // There are two texts for "none" because the words can differ with the noun: Russian has "Не
    // назначена" for the container and "Не назначен" for the template.
    struct Case {
        const char* language;
        const char16_t* mode;
        const char16_t* shelf_life;
        const char16_t* fixed_weight;
        const char16_t* tare;
        const char16_t* none_container;
        const char16_t* none_template;
        const char16_t* packages;
        const char16_t* empty_name;
    };
    // 500 grams are shown as 0.500 in kilograms, with a point in every language, German included;
    // only the unit changes.
    const Case cases[] = {
        {"ru", u"Фиксированный", u"30 дн.", u"0.500 кг", u"12 г", u"Не назначена", u"Не назначен",
         u"6 шт.", u"Выберите товар"},
        {"en", u"Fixed weight", u"30 d", u"0.500 kg", u"12 g", u"Not assigned", u"Not assigned",
         u"6 pcs", u"Select a product"},
        {"de", u"Festgewicht", u"30 T.", u"0.500 kg", u"12 g", u"Nicht zugewiesen",
         u"Nicht zugewiesen", u"6 Stk.", u"Produkt wählen"},
        {"uk", u"Фіксований", u"30 дн.", u"0.500 кг", u"12 г", u"Не призначена", u"Не призначений",
         u"6 шт.", u"Виберіть товар"},
    };
    weighing::RootState shown;  // filled once in Russian, then follows the language
    product_card_texts(shown, fixed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        weighing::RootState fresh;
        // This root knows its language before the card is filled, while `shown` was filled first
        // and switches afterwards. Both must end with the same texts.
        fresh.set_language(QString::fromUtf8(c.language));
        product_card_texts(fresh, fixed);
        shown.set_language(QString::fromUtf8(c.language));
        for (weighing::RootState* root : {&fresh, &shown}) {
            EXPECT_EQ(root->card_mode(), QString::fromUtf16(c.mode));
            EXPECT_EQ(root->card_shelf_life(), QString::fromUtf16(c.shelf_life));
            EXPECT_EQ(root->card_fixed_weight(), QString::fromUtf16(c.fixed_weight));
            EXPECT_EQ(root->card_package_tare(), QString::fromUtf16(c.tare));
            EXPECT_EQ(root->card_package_container(), QString::fromUtf16(c.none_container));
            EXPECT_EQ(root->card_pallet_template(), QString::fromUtf16(c.none_template));
            EXPECT_EQ(root->card_box_packages(), QString::fromUtf16(c.packages));
            // These texts came with the product, so they stay Russian in every language; the
            // template's number is added after its name.
            EXPECT_EQ(root->card_name(), u"Сыр «Гауда»"_qs);
            EXPECT_EQ(root->card_box_container(), u"Гофрокороб"_qs);
            EXPECT_EQ(root->card_box_template(), u"Короб 58x40 · #3"_qs);
        }
        weighing::RootState empty;
        empty.set_language(QString::fromUtf8(c.language));
        // Without a product the name's place holds the prompt to choose one, in the window's
        // language.
        product_card_texts(empty, std::nullopt);
        EXPECT_EQ(empty.card_name(), QString::fromUtf16(c.empty_name));
    }
}

}  // namespace
}  // namespace native_runtime
