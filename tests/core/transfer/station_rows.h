#pragma once
// Rows of a working station for tests that read the operational database: one product, one
// pallet and box, and packs added one by one (each in its own transaction, like the station).

#include "tests/core/operational/sql_probe.h"

#include <string>

namespace station_rows {

inline void seed_product_box(sqlite::Connection& conn) {
    probe::exec(conn, "INSERT INTO nomenclature (id, name, exp_date) VALUES (1, 'Fillet', 5)");
    probe::exec(conn, "INSERT INTO pallet (id, number) VALUES (1, 'P1')");
    probe::exec(conn,
                "INSERT INTO boxes (id, pallete_id, number, nomenclature_id) "
                "VALUES (1, 1, 'B1', 1)");
}

// Values are SQL literals: "1.5", "'Deleted'", "NULL".
inline void add_pack(sqlite::Connection& conn, const std::string& number,
                     const std::string& weight_netto, const std::string& status = "'Printed'",
                     const std::string& deleted_at = "NULL") {
    probe::exec(conn,
                "INSERT INTO pack (number, box_id, nomenclature_id, weight_netto, weight_brutto, "
                "barcode_value, status, batch, operator_name, deleted_at) VALUES ('" +
                    number + "', 1, 1, " + weight_netto + ", 1.25, '2900" + number + "', " +
                    status + ", 'L7', 'Anna', " + deleted_at + ")");
}

}  // namespace station_rows
