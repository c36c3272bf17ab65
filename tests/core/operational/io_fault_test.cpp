#include "tests/support/io_fault.h"
#include "core/operational/database.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

// The rows of the test table, "|"-joined, and the integrity check's answer.
std::string contents(const fs::path& data_dir) {
    auto db = operational::open_operational_db(data_dir);
    if (!db) return "open failed: " + db.error().text;
    auto rows = db->prepare("SELECT group_concat(note, '|') FROM io_fault_notes");
    if (!rows) return rows.error().text;
    auto row = rows->step();
    std::string out = row && *row ? rows->column_text(0) : "";
    auto check = db->prepare("PRAGMA integrity_check");
    if (!check) return check.error().text;
    auto checked = check->step();
    return out + " / " + (checked && *checked ? check->column_text(0) : "no check");
}

// A disk that fills up in the middle of a commit, or a data folder the station may no longer
// write to: the write is refused with the database's reason, and what was committed before is
// all there, undamaged.
TEST(OperationalDatabase, IoFaultsKeepCommittedRowsAndSayWhy) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> file_size_limit;
        bool read_only_folder;
        const char* expected_cause;
    } cases[] = {
        {"full disk", 256 * 1024, false, "disk I/O error"},
        {"read-only folder", std::nullopt, true, "readonly database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        {
            auto db = operational::open_operational_db(dir.path());
            ASSERT_TRUE(db) << db.error().text;
            ASSERT_TRUE(
                db->exec("CREATE TABLE io_fault_notes(note TEXT);"
                         "INSERT INTO io_fault_notes VALUES ('kept')"));
        }
        support::IoFault fault{c.file_size_limit};
        if (c.read_only_folder) fault.read_only_folder = dir.path();
        const std::string error = support::run_with_io_fault(fault, [&] {
            auto db = operational::open_operational_db(dir.path());
            if (!db) return db.error().text;
            auto written = db->exec("INSERT INTO io_fault_notes VALUES (zeroblob(4194304))");
            return written ? std::string("written") : written.error().text;
        });
        EXPECT_NE(error.find(c.expected_cause), std::string::npos) << error;
        EXPECT_EQ(contents(dir.path()), "kept / ok") << "after: " << error;
    }
}

}  // namespace
