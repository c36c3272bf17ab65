#pragma once
// Station data written straight into the running station's "client_data.db", the way a
// synchronisation would leave it: the station row, operators (with a PIN hash when a PIN is
// given) and products.

#include <filesystem>
#include <string>

namespace commands_test {

// The station program the command tests start.
inline const std::filesystem::path kProgram{MORVENKAST_WEBVIEW_PROGRAM};

// Runs `sql` on the database; fails the test on an error.
void exec_sql(const std::filesystem::path& db, const std::string& sql);
// "pbkdf2_sha256$<iterations>$<salt>$<base64 key>" of `pin`.
std::string pin_hash(const std::string& pin, const std::string& salt, int iterations = 1000);

}  // namespace commands_test
