// Server texts on their way to the screen: bounded to what a line can show, cut between
// characters.
#include "native/native_runtime/product_texts.h"
#include "native/native_runtime/screen_text.h"
#include "native/native_runtime/status_header.h"
#include "native/native_runtime/task_models.h"

#include <gtest/gtest.h>

#include <string>

namespace native_runtime {
namespace {

std::string repeated(std::string_view unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(ScreenText, KeepsWhatFitsAndCutsTheRestBetweenCharacters) {
    const std::size_t n = kScreenTextChars;
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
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
        EXPECT_EQ(screen_text(c.text), QString::fromUtf8(c.expected)) << c.what;
    }
}

// A name of a million characters once took the window seconds to lay out; every model the
// screens show a product or task name from gets it bounded.
TEST(ScreenText, ProductAndTaskModelsShowBoundedNames) {
    const std::string huge = repeated("Сыр ", 250000);  // 1,000,000 characters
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

    const QVariantMap list_row = product_list_row(product);
    const QVariantMap fixed_row = fixed_product_row(product);
    const QVariantMap task_row = print_task_row(job);
    weighing::RootState root;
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
    EXPECT_TRUE(root.card_package_template().endsWith(u"… · #2"_qs));
}

}  // namespace
}  // namespace native_runtime
