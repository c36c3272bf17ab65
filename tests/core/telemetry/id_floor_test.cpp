#include "core/telemetry/id_floor.h"

#include "core/operational/database.h"
#include "core/operational/packs.h"
#include "core/operational/reset.h"
#include "core/operational/shared_database.h"
#include "core/telemetry/report.h"
#include "tests/core/transfer/station_rows.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Raised above the report cursor, a new pack takes an id above every reported one, and the
// production totals still count the packs there are: the ids jumped over name no pack.
TEST(IdFloor, NewPacksNumberAboveTheCursorAndTheTotalsCountOnlyThePacks) {
    struct Case {
        const char* name;
        int packs_before;        // packs recorded before the floor is raised
        bool reset_before;       // the records emptied (their sequences with them) first
        std::int64_t cursor;     // the last pack id reported
        std::int64_t first_new;  // the id the next record takes
    };
    const Case cases[] = {
        {"an empty database", 0, false, 500, 501},
        {"the cursor below the last id", 3, false, 2, 4},
        {"the cursor above the last id", 3, false, 40, 41},
        {"after a reset", 3, true, 40, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        auto db = operational::open_shared_database(dir.path());
        ASSERT_TRUE(db) << db.error().text;
        {
            auto lock = db->lock();
            ASSERT_TRUE(lock);
            station_rows::seed_product_box(lock->connection());
            for (int i = 0; i < c.packs_before; ++i) {
                station_rows::add_pack(lock->connection(), std::to_string(i), "1.5");
            }
        }
        if (c.reset_before)
            ASSERT_TRUE(operational::reset_operational_data(*db, operational::StopPrintDelivery{}));
        ASSERT_TRUE(telemetry::write_report_cursor(dir / std::string(telemetry::kCursorFile),
                                                   {.lastPackId = c.cursor}));
        ASSERT_TRUE(telemetry::keep_ids_above_report_cursor(dir.path()));
        {
            auto lock = db->lock();
            ASSERT_TRUE(lock);
            if (c.reset_before) station_rows::seed_product_box(lock->connection());
        }

        operational::RecordPackPayload p;
        p.number = "new";
        p.box_number = "B-new";
        p.nomenclature_id = 1;
        p.weight_netto = 1.0;
        p.weight_brutto = 1.1;
        auto recorded = operational::record_pack(*db, p, std::nullopt);
        ASSERT_TRUE(recorded) << recorded.error().text;
        EXPECT_EQ(recorded->pack_id, c.first_new);

        auto lock = db->lock();
        ASSERT_TRUE(lock);
        auto& conn = lock->connection();
        EXPECT_EQ(probe::scalar(conn, "SELECT total_units FROM operational_totals"),
                  probe::scalar(conn, "SELECT COUNT(*) FROM pack"));
        EXPECT_EQ(probe::scalar(conn, "SELECT total_boxes FROM operational_totals"),
                  probe::scalar(conn, "SELECT COUNT(*) FROM boxes"));
    }
}

}  // namespace
