// Texts the operator reads: counted nouns, stored times and failed-print captions in the
// window's language.
#include "native/native_runtime/frame/operator_texts.h"
#include "native/weighing/counted_nouns.h"

#include <gtest/gtest.h>

#include <utility>

namespace native_runtime {
namespace {

using weighing::Language;

TEST(CountedNouns, AgreeWithTheirNumberInEveryLanguage) {
    struct Case {
        std::int64_t count;
        Language language;
        const char16_t* forms;
        const char16_t* text;
    };
    const char16_t* ru = u"товар|товара|товаров";
    const char16_t* uk = u"товар|товари|товарів";
    const char16_t* en = u"product|products";
    const char16_t* de = u"Produkt|Produkte";
    const Case cases[] = {
        {0, Language::ru, ru, u"0 товаров"},
        {1, Language::ru, ru, u"1 товар"},
        {2, Language::ru, ru, u"2 товара"},
        {3, Language::ru, ru, u"3 товара"},
        {4, Language::ru, ru, u"4 товара"},
        {5, Language::ru, ru, u"5 товаров"},
        {11, Language::ru, ru, u"11 товаров"},
        {12, Language::ru, ru, u"12 товаров"},
        {14, Language::ru, ru, u"14 товаров"},
        {21, Language::ru, ru, u"21 товар"},
        {22, Language::ru, ru, u"22 товара"},
        {111, Language::ru, ru, u"111 товаров"},
        {112, Language::ru, ru, u"112 товаров"},
        {1234, Language::ru, ru, u"1234 товара"},
        {1001, Language::ru, ru, u"1001 товар"},
        {-2, Language::ru, ru, u"-2 товара"},
        {1, Language::uk, uk, u"1 товар"},
        {3, Language::uk, uk, u"3 товари"},
        {13, Language::uk, uk, u"13 товарів"},
        {25, Language::uk, uk, u"25 товарів"},
        {0, Language::en, en, u"0 products"},
        {1, Language::en, en, u"1 product"},
        {2, Language::en, en, u"2 products"},
        {21, Language::en, en, u"21 products"},
        {1, Language::de, de, u"1 Produkt"},
        {3, Language::de, de, u"3 Produkte"},
        // A noun written with one form only is used for every count.
        {3, Language::ru, u"шт.", u"3 шт."},
        {INT64_MIN, Language::ru, ru, u"-9223372036854775808 товаров"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(weighing::counted_text(c.count, QStringView(c.forms), c.language),
                  QString::fromUtf16(c.text))
            << c.count << " in language " << static_cast<int>(c.language);
    }
}

TEST(CountedNouns, EveryCountedNounOfTheTableHasItsFormsInEveryLanguage) {
    const auto table = weighing::UiTextTable::built_in();
    for (const char16_t* name :
         {u"jobs_counted_forms", u"products_counted_forms", u"boxes_counted_forms",
          u"packages_counted_forms", u"packages_in_box_counted_forms"}) {
        for (const auto [language, forms] : {std::pair{Language::ru, 3},
                                             {Language::uk, 3},
                                             {Language::en, 2},
                                             {Language::de, 2}}) {
            EXPECT_EQ(table.text(QStringView(name), language).split(u'|').size(), forms)
                << QString::fromUtf16(name).toStdString() << " " << static_cast<int>(language);
        }
    }
}

TEST(StoredTimes, ShowLocalTimeToTheSecondInOneFormForEveryLanguage) {
    const QTimeZone moscow(3 * 3600);
    struct Case {
        const char* stored;
        const char16_t* text;
    };
    const Case cases[] = {
        {"2026-12-17T20:07:41.603032337Z", u"17.12.2026 23:07:41"},
        {"2026-12-17T20:07:41Z", u"17.12.2026 23:07:41"},
        {"2026-12-31T22:30:00+01:00", u"01.01.2027 00:30:00"},
        {"2026-12-17t20:07:41.5z", u"17.12.2026 23:07:41"},
        // What is no time stays as it was stored, so nothing is hidden from the operator.
        {"вчера", u"вчера"},
        {"2026-13-40T20:07:41Z", u"2026-13-40T20:07:41Z"},
        {"2026-12-17T20:07:41.Z", u"2026-12-17T20:07:41.Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored_time_text(c.stored, moscow), QString::fromUtf16(c.text)) << c.stored;
    EXPECT_EQ(time_of_day(QDateTime::fromMSecsSinceEpoch(86'399'999, QTimeZone::utc()), moscow),
              u"02:59:59"_qs);
}

TEST(Ages, SayHowLongAgoInTheLanguageOfTheWindow) {
    struct Case {
        const char* language;
        std::int64_t at, now;
        const char16_t* text;
    };
    const Case cases[] = {
        {"ru", 0, 5000, u"нет данных"},
        {"ru", 1000, 10'999, u"только что"},
        {"ru", 6000, 1000, u"только что"},
        {"ru", 1000, 11'000, u"10 сек назад"},
        {"ru", 1000, 3'600'999, u"59 мин назад"},
        {"ru", 1000, 86'401'000, u"1 дн назад"},
        {"en", 0, 5000, u"no data"},
        {"en", 1000, 3'601'000, u"1 h ago"},
        {"en", 1000, 61'000, u"1 min ago"},
        {"uk", 1000, 11'000, u"10 с тому"},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(age_text(root, c.at, c.now), QString::fromUtf16(c.text))
            << c.language << " " << c.at << " " << c.now;
    }
}

TEST(PrintFailures, NameWhatWasPrintedAndKeepTheCauseAsADetailLine) {
    struct Case {
        const char* language;
        const char* source;
        const char* cause;
        const char16_t* text;
    };
    const Case cases[] = {
        {"ru", "pack", "connection refused",
         u"Этикетка упаковки не напечатана\nconnection refused"},
        {"ru", "auto-pack", "x", u"Этикетка упаковки не напечатана\nx"},
        {"ru", "repeat", "x", u"Повторная этикетка не напечатана\nx"},
        {"ru", "box", "x", u"Этикетка короба не напечатана\nx"},
        {"ru", "pallet", "x", u"Паллетный лист не напечатан\nx"},
        {"ru", "fixed", "x", u"Печать не выполнена\nx"},
        {"en", "pallet", "timeout", u"The pallet sheet was not printed\ntimeout"},
        {"en", "pack", "", u"The package label was not printed"},
    };
    for (const auto& c : cases) {
        weighing::RootState root;
        root.set_language(QString::fromUtf8(c.language));
        EXPECT_EQ(print_failure_text(root, c.source, c.cause), QString::fromUtf16(c.text))
            << c.language << " " << c.source;
    }
}

}  // namespace
}  // namespace native_runtime
