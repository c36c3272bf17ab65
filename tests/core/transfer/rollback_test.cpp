#include "core/transfer/rollback.h"
#include "core/operational/database.h"
#include "core/transfer/backup.h"
#include "core/transfer/offline_installer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/update_package.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

#include <sys/resource.h>

namespace {

namespace stdfs = std::filesystem;

class Rollback : public ::testing::Test {
  protected:
    void SetUp() override {
        support::write_text(dir_ / "identity.json", "{\"station_uuid\": \"S1\"}");
        support::write_text(dir_ / "printer-config.json", "{\"serverIp\": \"old\"}");
        support::write_text(dir_ / "outbox/report_1_a.mkr", "queued");
        auto info = transfer::create_backup(dir_.path(), "2.0.4");
        ASSERT_TRUE(info) << info.error().text;
        id_ = info->id;
    }
    void edit_meta(const std::function<void(transfer::BackupMetadata&)>& change) {
        stdfs::path path = dir_ / ("backups/" + id_ + "/backup-meta.json");
        auto meta = transfer::read_backup_metadata(path);
        ASSERT_TRUE(meta);
        change(*meta);
        ASSERT_TRUE(transfer::write_backup_metadata(path, *meta));
    }
    support::TempDir dir_;
    std::string id_;
};

TEST_F(Rollback, RequestIsAppliedAtTheNextStartOnly) {
    support::write_text(dir_ / "identity.json", "{\"station_uuid\": \"S2\"}");
    support::write_text(dir_ / "outbox/report_2_b.mkr", "later");
    support::write_text(dir_ / "demo.flag", "");

    auto reply = transfer::request_rollback(dir_.path(), id_);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(support::read_text(dir_ / "identity.json"), "{\"station_uuid\": \"S2\"}");
    json::Json marker = json::Json::parse(support::read_text(dir_ / "pending-rollback.json"));
    EXPECT_EQ(marker["backupId"], id_);

    auto applied = transfer::apply_pending_rollback(dir_.path());
    ASSERT_TRUE(applied) << applied.error().text;
    EXPECT_EQ(*applied, id_);
    EXPECT_EQ(support::read_text(dir_ / "identity.json"), "{\"station_uuid\": \"S1\"}");
    EXPECT_EQ(support::read_text(dir_ / "outbox/report_1_a.mkr"), "queued");
    EXPECT_TRUE(stdfs::exists(dir_ / "outbox/report_2_b.mkr"));  // a restore deletes nothing
    EXPECT_TRUE(stdfs::exists(dir_ / "demo.flag"));
    EXPECT_FALSE(stdfs::exists(dir_ / "pending-rollback.json"));

    auto again = transfer::apply_pending_rollback(dir_.path());
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->has_value());
}

TEST_F(Rollback, RequestsThatCannotBeMadeLeaveNoMarker) {
    auto missing = transfer::request_rollback(dir_.path(), "v2.0.4_1");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "Backup not found: v2.0.4_1");
    auto invalid = transfer::request_rollback(dir_.path(), "../x");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().text, "invalid backup id");
    EXPECT_FALSE(stdfs::exists(dir_ / "pending-rollback.json"));
}

TEST_F(Rollback, FailuresKeepTheMarkerForTheNextStart) {
    ASSERT_TRUE(transfer::request_rollback(dir_.path(), id_));
    support::write_text(dir_ / "identity.json", "{\"station_uuid\": \"S2\"}");
    support::write_text(dir_ / "printer-config.json", "{\"serverIp\": \"new\"}");

    edit_meta([](auto& m) { m.files = {"identity.json", "notes.txt", "printer-config.json"}; });
    auto unsupported = transfer::apply_pending_rollback(dir_.path());
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error().text, "backup contains unsupported path: notes.txt");
    EXPECT_EQ(support::read_text(dir_ / "identity.json"), "{\"station_uuid\": \"S1\"}");
    EXPECT_EQ(support::read_text(dir_ / "printer-config.json"), "{\"serverIp\": \"new\"}");

    edit_meta([](auto& m) { m.id = "v0_1"; });
    auto mismatch = transfer::apply_pending_rollback(dir_.path());
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().text, "backup metadata identity mismatch");

    stdfs::remove_all(dir_ / "backups");  // pruned since the request
    auto pruned = transfer::apply_pending_rollback(dir_.path());
    ASSERT_FALSE(pruned);
    EXPECT_TRUE(pruned.error().has_prefix("failed to read " +
                                          (dir_ / "backups" / id_ / "backup-meta.json").string()))
        << pruned.error().text;
    EXPECT_TRUE(stdfs::exists(dir_ / "pending-rollback.json"));
}

TEST_F(Rollback, SecondRequestReplacesTheFirst) {
    support::write_text(dir_ / "identity.json", "{\"station_uuid\": \"S3\"}");
    auto second = transfer::create_backup(dir_.path(), "2.0.5");
    ASSERT_TRUE(second);
    ASSERT_TRUE(transfer::request_rollback(dir_.path(), id_));
    ASSERT_TRUE(transfer::request_rollback(dir_.path(), second->id));
    support::write_text(dir_ / "identity.json", "{}");
    auto applied = transfer::apply_pending_rollback(dir_.path());
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, second->id);
    EXPECT_EQ(support::read_text(dir_ / "identity.json"), "{\"station_uuid\": \"S3\"}");
}

TEST(OfflineInstaller, StartsTheInstallerDetachedAfterABackupThenEndsTheProgram) {
    support::TempDir dir;
    support::write_text(dir / "data/identity.json", "{}");
    stdfs::path installer = dir / "media/SETUP.EXE";
    support::write_text(
        installer, "#!/bin/sh\necho \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
    stdfs::permissions(installer, stdfs::perms::owner_all);

    support::minisign_sign_beside(installer, support::test_update_secret_key());
    const std::string key = support::base64(
        support::read_text(support::test_update_secret_key().replace_extension(".pub")));

    std::promise<int> exit_code;
    auto reply = transfer::install_offline_package({dir / "data", installer, "2.0.4",
                                                    [&](int code) { exit_code.set_value(code); },
                                                    std::chrono::milliseconds(20), key});
    ASSERT_TRUE(reply) << reply.error().text;
    auto future = exit_code.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), 0);
    auto backups = transfer::list_backups(dir / "data");
    ASSERT_TRUE(backups);
    ASSERT_EQ(backups->size(), 1u);
    EXPECT_EQ(reply->backup_id, (*backups)[0].id);

    // What ran is the copy of the verified bytes in the data folder, not the file on the stick.
    stdfs::path args = dir / "data/updates/SETUP.EXE.args";
    for (int i = 0; i < 6000 && !stdfs::exists(args); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(support::read_text(args), "/S\n");
}

TEST(OfflineInstaller, RefusesWrongFilesBeforeAnyBackup) {
    support::TempDir dir;
    support::write_text(dir / "update.msi.txt", "x");
    struct Case {
        stdfs::path path;
        std::string error;
    };
    const Case cases[] = {
        {dir / "update.msi.txt", "Ожидается установщик .exe или .msi"},
        {dir / "gone.exe", "Файл не найден: " + (dir / "gone.exe").string()},
        // A folder is there, but it is no file.
        {dir.path(), "Это не файл: " + dir.path().string()},
        // A build given no release key trusts no installer, signed or not.
        {dir / "setup.exe", "no release key was built in: this build refuses every installer"},
    };
    support::write_text(dir / "setup.exe", "#!/bin/sh\n");
    support::minisign_sign_beside(dir / "setup.exe", support::test_update_secret_key());
    for (const Case& c : cases) {
        auto r = transfer::install_offline_package({dir / "data", c.path, "2.0.4", nullptr});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text, c.error);
    }
    EXPECT_FALSE(stdfs::exists(dir / "data/backups"));

    auto msi = transfer::installer_command("/media/update.MSI");
    EXPECT_EQ(msi.program, "msiexec");
    EXPECT_EQ(msi.args,
              (std::vector<std::string>{"/i", "/media/update.MSI", "/passive", "/norestart"}));
}

// A database whose last transactions sit in its write-ahead log only: the files of an open
// connection with automatic checkpoints off, copied while it stays open.
void write_database_with_wal(const stdfs::path& scratch, const stdfs::path& data_dir, int rows) {
    auto conn = operational::open_operational_db(scratch);
    ASSERT_TRUE(conn) << conn.error().text;
    ASSERT_TRUE(conn->exec("PRAGMA wal_autocheckpoint = 0; PRAGMA wal_checkpoint(TRUNCATE);"));
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(
            conn->exec("INSERT INTO print_errors (event_uid, message, created_at) VALUES "
                       "('e', 'in the log', 'now');"));
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        stdfs::copy_file(scratch / (std::string("client_data.db") + suffix),
                         data_dir / (std::string("client_data.db") + suffix),
                         stdfs::copy_options::overwrite_existing);
    }
}

// A write beyond the size limit fails (EFBIG) instead of ending the process.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_signal_);
    }

  private:
    rlimit previous_{};
    void (*previous_signal_)(int) = nullptr;
};

TEST_F(Rollback, FailedDatabaseCopyKeepsTheLiveDatabaseAndItsLog) {
    {
        auto conn = operational::open_operational_db(dir_.path());
        ASSERT_TRUE(conn);
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(
                conn->exec("INSERT INTO print_errors (event_uid, message, created_at) "
                           "VALUES ('b', 'in the backup', 'then');"));
        }
    }
    auto backup = transfer::create_backup(dir_.path(), "2.0.4");
    ASSERT_TRUE(backup) << backup.error().text;
    ASSERT_TRUE(transfer::request_rollback(dir_.path(), backup->id));
    support::TempDir scratch;
    ASSERT_NO_FATAL_FAILURE(write_database_with_wal(scratch.path(), dir_.path(), 7));
    const auto wal_size = stdfs::file_size(dir_ / "client_data.db-wal");
    ASSERT_GT(wal_size, 0u);

    {
        FileSizeLimit limit(1024);
        auto applied = transfer::apply_pending_rollback(dir_.path());
        ASSERT_FALSE(applied);
    }
    ASSERT_TRUE(stdfs::exists(dir_ / "client_data.db-wal"));
    EXPECT_EQ(stdfs::file_size(dir_ / "client_data.db-wal"), wal_size);
    auto conn = operational::open_operational_db(dir_.path());
    ASSERT_TRUE(conn);
    auto count = conn->prepare("SELECT count(*) FROM print_errors WHERE message = 'in the log'");
    ASSERT_TRUE(count && *count->step());
    EXPECT_EQ(count->column_int64(0), 7);
    EXPECT_TRUE(stdfs::exists(dir_ / "pending-rollback.json"));
}

}  // namespace
