/*
 * Checks how a pallet is closed, opened, numbered and described for its label, mostly on rows
 * inserted by SQL so that a test picks ids, statuses and weights itself. close_pallet closes empty
 * boxes and hands the other open ones to a new pallet; the label tests go from stored packs to
 * grouped, formatted text; the last two read the open pallet's content and a summary of open work.
 * The date helpers and pallet_render_groups are tested without a database.
 */
#include "core/operational/pallets.h"
#include "tests/core/operational/records_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

using records_test::RecordsTest;

class Pallets : public RecordsTest {
  protected:
    // Gross weight is net plus 0.1, which the label totals below rely on. The texts are pasted
    // into the SQL unescaped, so they must hold no quote.
    void insert_pack(int id, int box, std::int64_t product, const char* batch, double netto,
                     const char* production = "2025-01-30", const char* status = "Printed") {
        sql("INSERT INTO pack (id, number, box_id, nomenclature_id, weight_netto, weight_brutto, "
            "status, batch, production_date) VALUES (" +
            std::to_string(id) + ", 'n', " + std::to_string(box) + ", " + std::to_string(product) +
            ", " + std::to_string(netto) + ", " + std::to_string(netto + 0.1) + ", '" + status +
            "', '" + batch + "', '" + production + "')");
    }
};

TEST_F(Pallets, ClosePallet_WithoutOpenPalletAnswersFalse) {
    sql("INSERT INTO pallet (id, number, status) VALUES (1, 'P1', 'Closed')");
    auto r = operational::close_pallet(db());
    ASSERT_TRUE(r) << r.error().text;
    // Having no open pallet is a success without a value, which keeps it apart from a failed call.
    EXPECT_FALSE(r->has_value());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pallet"), 1);
}

TEST_F(Pallets, ClosePallet_ClosesEmptyBoxesAndCarriesStrayBoxesOver) {
    sql("INSERT INTO pallet (id, number) VALUES (1, 'P1');"
        "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES "
        "(10, 1, 'B10', 'Open', 7), (11, 1, 'B11', 'Open', 8), (12, 1, 'B12', 'Closed', 7)");
    insert_pack(100, 11, 8, "L", 1.0);
    insert_pack(101, 11, 8, "L", 1.0);
    insert_pack(102, 10, 7, "L", 1.0, "2025-01-30", "Deleted");  // box 10 counts as empty

    auto r = operational::close_pallet(db());
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(*r, 1);
    EXPECT_EQ(text("SELECT status FROM pallet WHERE id = 1"), "Closed");
    EXPECT_EQ(text("SELECT status || '@' || pallete_id FROM boxes WHERE id = 10"), "Closed@1");
    // A box closed without a live pack gets no weight: NULL, not zero.
    EXPECT_EQ(scalar("SELECT weight_netto IS NULL FROM boxes WHERE id = 10"), 1);
    std::int64_t new_pallet = scalar("SELECT id FROM pallet WHERE status = 'Open'");
    EXPECT_EQ(new_pallet, 2);
    EXPECT_EQ(text("SELECT status FROM boxes WHERE id = 11"), "Open");
    EXPECT_EQ(scalar("SELECT pallete_id FROM boxes WHERE id = 11"), new_pallet);
    EXPECT_NE(text("SELECT number FROM pallet WHERE id = 2"), "P1");

    // The new pallet's boxes are all live: closing it again carries box 11 once more; with
    // only closed boxes no new pallet is opened.
    sql("UPDATE boxes SET status = 'Closed' WHERE id = 11");
    ASSERT_TRUE(operational::close_pallet(db()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pallet"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pallet WHERE status = 'Open'"), 0);
}

TEST_F(Pallets, ClosePallet_RollsBackOnFailure) {
    sql("INSERT INTO pallet (id, number) VALUES (1, 'P1');"
        "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES "
        "(10, 1, 'B10', 'Open', 7), (11, 1, 'B11', 'Open', 8)");
    insert_pack(100, 11, 8, "L", 1.0);
    // The trigger hits the update of the pallet's status, not an insert. A failure at that step
    // must undo the whole call: even the empty box 10 is found open, and no second pallet remains.
    sql("CREATE TEMP TRIGGER refuse_close BEFORE UPDATE OF status ON pallet BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END");
    auto r = operational::close_pallet(db());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "close pallet: refused");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pallet"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM boxes WHERE status = 'Open' AND pallete_id = 1"), 2);
}

TEST_F(Pallets, OpenNewPallet_AppendsCounterWhileNumberIsTaken) {
    // Every number of the next few seconds is taken, whatever millisecond the call reads.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::string values;
    // Takes the 5000 milliseconds from now on, so whichever of them the call reads is taken and
    // the first free number is that one with _1. The call has to come within those five seconds.
    for (int i = 0; i < 5000; ++i) {
        values += (i ? ",('P" : "('P") + std::to_string(now + i) + "', 'Closed')";
    }
    sql("INSERT INTO pallet (number, status) VALUES " + values);
    auto lock = db().lock();
    ASSERT_TRUE(lock);
    auto id = operational::open_new_pallet(lock->connection());
    ASSERT_TRUE(id) << id.error().text;
    std::string number = probe::text(lock->connection(),
                                     "SELECT number FROM pallet WHERE id = " + std::to_string(*id));
    EXPECT_TRUE(number.ends_with("_1")) << number;
}

TEST_F(Pallets, RenderData_GroupsByProductAndBatch) {
    sql("INSERT INTO nomenclature (id, name, article, exp_date) VALUES (9, 'apple', 'A9', 3);"
        "INSERT INTO pallet (id, number) VALUES (1, 'P77');"
        "INSERT INTO boxes (id, pallete_id, number, status, nomenclature_id) VALUES "
        "(10, 1, 'B10', 'Closed', 7), (11, 1, 'B11', 'Open', 9), (12, 1, 'B12', 'Deleted', 7)");
    insert_pack(100, 10, 7, "A", 1.0);
    insert_pack(101, 10, 7, "B", 2.0);
    insert_pack(102, 11, 9, "A", 0.5);
    insert_pack(103, 11, 9, "A", 0.25, "");
    insert_pack(104, 12, 7, "A", 100.0);                           // deleted box
    insert_pack(105, 10, 7, "A", 100.0, "2025-01-30", "Deleted");  // deleted pack

    auto r = operational::pallet_render_data(db(), "Ivo");
    ASSERT_TRUE(r && *r) << (r ? "no pallet" : r.error().text);
    const operational::PalletRenderData& d = **r;
    const operational::PalletLabelGroups& g = d.groups;
    EXPECT_EQ(d.pallet_number, "P77");
    EXPECT_EQ(d.operator_name, "Ivo");
    EXPECT_EQ(g.shipping_date, "");
    EXPECT_EQ(g.total_count, "4");
    EXPECT_EQ(g.total_places, "3");
    EXPECT_EQ(g.total_boxes, "2");
    // Packs 100 to 103 count: 1.0 + 2.0 + 0.5 + 0.25 = 3.750 net, and 4 * 0.1 more makes 4.150
    // gross. Either of the deleted weights of 100.0 would show at once.
    EXPECT_EQ(g.weight_netto_pallet, "3.750");
    EXPECT_EQ(g.weight_brutto_pallet, "4.150");
    EXPECT_EQ(g.weight_total, "4.150");
    EXPECT_TRUE(d.has_open_box);
    ASSERT_EQ(g.items.size(), 3u);
    // "apple" sorts before "Cheese" without regard to case.
    const operational::PalletLabelItem& apple = g.items[0];
    EXPECT_EQ(apple.name, "apple");
    EXPECT_EQ(apple.quantity, "2");
    EXPECT_EQ(apple.weight_netto_pack, "0.750");
    EXPECT_EQ(apple.weight_netto_batch, "1.750");  // batch A of both products
    EXPECT_EQ(apple.weight_netto_nomenclature, "0.750");
    // Pack 103 has no production date of its own, so the group shows that of pack 102. Three days
    // on from 30 January is 2 February.
    EXPECT_EQ(apple.production_date_batch, "30.01.2025");
    EXPECT_EQ(apple.exp_date_full, "02.02.2025");  // shelf life 3 days
    EXPECT_EQ(g.items[1].batch_number, "A");
    // This weight is per product, across its batches: 1.0 of A plus 2.0 of B. Items of one product
    // follow each other by batch.
    EXPECT_EQ(g.items[1].weight_netto_nomenclature, "3.000");
    EXPECT_EQ(g.items[2].batch_number, "B");
    EXPECT_EQ(g.production_date, "30.01.2025");
}

// No pallet and an empty pallet differ: the first gives no value, the second a label with no items
// and formatted zeros.
TEST_F(Pallets, RenderData_EmptyOrMissingPallet) {
    auto none = operational::pallet_render_data(db(), "");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    sql("INSERT INTO pallet (id, number) VALUES (1, 'P1')");
    auto empty = operational::pallet_render_data(db(), "");
    ASSERT_TRUE(empty && *empty);
    EXPECT_TRUE((*empty)->groups.items.empty());
    EXPECT_EQ((*empty)->groups.total_count, "0");
    EXPECT_EQ((*empty)->groups.weight_total, "0.000");
    EXPECT_EQ((*empty)->operator_name, "");
    EXPECT_FALSE((*empty)->has_open_box);
}

TEST(PalletLabelDates, ReadsFormatsAndShiftsDates) {
    struct Case {
        const char* text;
        const char* label;
        const char* plus3;  // shift_date by 3 days, "" when unreadable
    };
    // Month 13 or a month written with one digit makes a date unreadable: the label shows the text
    // as it came, and shift_date gives nothing. 31 February is readable; in 2025 it counts as 3
    // March, and 3 days more give 6 March.
    const Case cases[] = {
        {"2025-01-30", "30.01.2025", "2025-02-02"},
        {"2024-02-28T10:00:00", "28.02.2024", "2024-03-02"},
        {"2025-02-31", "31.02.2025", "2025-03-06"},  // days run on past the month's end
        {"2025-12-30", "30.12.2025", "2026-01-02"},
        {"30/01/2025", "30/01/2025", ""},
        {"2025-13-01", "2025-13-01", ""},
        {"2025-1-300", "2025-1-300", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(operational::format_label_date(c.text), c.label) << c.text;
        EXPECT_EQ(operational::shift_date(c.text, 3).value_or(""), c.plus3) << c.text;
    }
}

TEST(PalletLabelDates, UtcTimestampsBecomeTheStationsDay) {
    {
        // In a POSIX zone string the sign is reversed: EET-2 is two hours ahead of UTC, so 23:30Z
        // on 30 January is 01:30 on the 31st. tzset makes the C library read the changed variable.
        support::ScopedEnv zone("TZ", "EET-2");
        tzset();
        EXPECT_EQ(operational::format_label_date("2025-01-30T23:30:00.000Z"), "31.01.2025");
        EXPECT_EQ(operational::shift_date("2025-01-30T23:30:00.000Z", 1).value_or(""),
                  "2025-02-01");
    }
    // Runs after zone has gone out of scope, so the tests that follow do not keep the zone set
    // above.
    tzset();
}

TEST(PalletRenderGroups, TakesFirstNonEmptyDatesAndComputesExpiry) {
    std::vector<operational::PalletRenderRow> rows(3);
    for (auto& r : rows) {
        r.product_id = 5;
        r.batch = "L1";
        r.product_name = "Milk";
        r.shelf_life_days = 3;
        r.box_id = 1;
        r.weight_netto = 1;
        r.weight_brutto = 1;
    }
    // rows[0] has no date and rows[1] comes before rows[2], so 30 January wins and the expiry is 3
    // days later, 2 February. The blank expiration_date does not count as a given one.
    rows[1].production_date = "2025-01-30";
    rows[2].production_date = "2025-02-10";
    rows[2].expiration_date = "";
    auto g = operational::pallet_render_groups(rows);
    ASSERT_EQ(g.items.size(), 1u);
    EXPECT_EQ(g.items[0].production_date_batch, "30.01.2025");
    EXPECT_EQ(g.items[0].exp_date_full, "02.02.2025");

    // A date that cannot be read is still shown as it stands, but no expiry can be computed from
    // it.
    rows[1].production_date = "30/01/2025";
    rows[2].production_date = "";
    auto unreadable = operational::pallet_render_groups(rows);
    ASSERT_EQ(unreadable.items.size(), 1u);
    EXPECT_EQ(unreadable.items[0].production_date_batch, "30/01/2025");
    EXPECT_EQ(unreadable.items[0].exp_date_full, "");
}

TEST_F(Pallets, OpenPalletContent_NamesPalletBoxAndPacks) {
    using operational::optional_row_json;
    using operational::rows_json;
    auto none = operational::open_pallet_content(db(), std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    // Packs 1 and 2 share box B1, and pack 3 opens B2 for another product. Asked without a
    // product, the call picks B2 with its one pack; asked for product 7, it picks B1 with two.
    auto first = record(pack("1", "B1", 7));
    record(pack("2", "B1", 7));
    record(pack("3", "B2", 8));
    auto any = operational::open_pallet_content(db(), std::nullopt);
    ASSERT_TRUE(any && *any) << (any ? "no pallet" : any.error().text);
    EXPECT_EQ(optional_row_json((*any)->open_box)["number"], "B2");  // newest open box of any
    EXPECT_EQ((*any)->boxes_in_pallet.size(), 2u);
    EXPECT_EQ((*any)->packs_in_current_box.size(), 1u);

    auto cheese = operational::open_pallet_content(db(), 7);
    ASSERT_TRUE(cheese && *cheese);
    EXPECT_EQ(optional_row_json((*cheese)->open_box)["id"], first.box_id);
    ASSERT_EQ((*cheese)->packs_in_current_box.size(), 2u);
    EXPECT_EQ(rows_json((*cheese)->packs_in_current_box)[0]["number"], "2");  // newest first

    // An unknown product still gets the pallet, just no box and no packs, so a missing box is told
    // apart from a missing pallet.
    auto unknown = operational::open_pallet_content(db(), 99);
    ASSERT_TRUE(unknown && *unknown);
    EXPECT_FALSE((*unknown)->open_box);
    EXPECT_TRUE((*unknown)->packs_in_current_box.empty());
}

TEST_F(Pallets, OpenWorkSummary_CountsOpenBoxesAndLivePallets) {
    auto empty = operational::open_work_summary(db());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->open_boxes, 0);
    // With no open box the number is absent, not blank.
    EXPECT_FALSE(empty->newest_open_box_number);
    EXPECT_EQ(empty->open_pallets, 0);

    record(pack("1", "B1", 7));
    record(pack("2", "B2", 8));
    sql("INSERT INTO pallet (number) VALUES ('P-empty')");  // open but holds no box
    auto s = operational::open_work_summary(db());
    ASSERT_TRUE(s) << s.error().text;
    EXPECT_EQ(s->open_boxes, 2);
    EXPECT_EQ(s->newest_open_box_number, "B2");
    EXPECT_EQ(s->open_pallets, 1);
}

}  // namespace
