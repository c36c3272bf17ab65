/*
 * Runs SQL on a station database over a short-lived connection, then recounts its totals over a
 * second one, and separately derives the PIN hash text an operator row can hold.
 */
#include "tests/webview/commands/station_data.h"

#include "core/operational/totals.h"
#include "core/sqlite/connection.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <vector>

namespace commands_test {

void exec_sql(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &conn), SQLITE_OK);
    // The running station may hold a lock; wait up to five seconds rather than fail at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(conn, 5000);
    char* error = nullptr;
    const int rc = sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, &error);
    // Keep the message and release everything before the assertion, which returns from this
    // function on failure.
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(conn);
    ASSERT_EQ(rc, SQLITE_OK) << text;
    // Packs and boxes written by hand are counted in the totals as a reset counts the rows it
    // puts back: only a record counts its own as it writes them.
    auto opened = sqlite::Connection::open(db);
    ASSERT_TRUE(opened) << opened.error().text;
    auto counted = operational::recount_totals(*opened);
    ASSERT_TRUE(counted) << counted.error().text;
}

std::string pin_hash(const std::string& pin, const std::string& salt, int iterations) {
    std::vector<unsigned char> key(32);
    PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), iterations, EVP_sha256(),
                      static_cast<int>(key.size()), key.data());
    // A 32-byte key takes 4 * ((32 + 2) / 3) = 44 characters, plus one for the NUL EVP_EncodeBlock
    // writes.
    std::string b64(4 * ((key.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), key.data(),
                                  static_cast<int>(key.size()));
    // The returned length leaves out that NUL, so 45 becomes 44.
    b64.resize(static_cast<size_t>(n));
    return "pbkdf2_sha256$" + std::to_string(iterations) + "$" + salt + "$" + b64;
}

}  // namespace commands_test
