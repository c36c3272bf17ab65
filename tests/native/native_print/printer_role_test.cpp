// The printer host override: pack and box labels go to the network printer the environment
// names, the pallet printer never, and the first override built for printing says so once in
// the runtime selector log.
#include "native/native_print/printer_role.h"
#include "tests/native/native_print/print_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace native_print::test {
namespace {

// Sets (or, with nullptr, removes) one environment variable for the scope of a test.
class ScopedEnv {
  public:
    // The name is kept only as a pointer and used again by the destructor, so it must outlive the
    // object; the value may be a temporary, since setenv copies it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class PrinterHostOverride : public PrintFixture {
  protected:
    // A file that was never created leaves the stream empty, so "no log" and "empty log" both come
    // back as "".
    std::string selector_log() {
        std::ifstream in(dir_.path() / "share" / "morvenkast-desktop" / "logs" /
                         "runtime-selector.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Initialised after the fixture base, so dir_ already exists, and destroyed before it.
    ScopedEnv data_home{"XDG_DATA_HOME", (dir_.path() / "share").c_str()};
};

TEST_F(PrinterHostOverride, PortRulesAndRoles) {
    ScopedEnv host("MORVENKAST_PRINTER_HOST", "10.0.0.7");
    struct Case {
        const char* port;
        int expected;
    };
    // A leading plus is accepted, but a trailing space, a negative number, a number above 65535,
    // letters or no variable at all give 9100 and still keep the host override.
    for (const auto& c : {Case{"+9101", 9101}, Case{"9101 ", 9100}, Case{"-1", 9100},
                          Case{"70000", 9100}, Case{"abc", 9100}, Case{nullptr, 9100}}) {
        ScopedEnv port("MORVENKAST_PRINTER_PORT", c.port);
        auto config = role_printer_config(*services_.station->persisted(), "packPrinter");
        ASSERT_TRUE(config);
        EXPECT_EQ((*config)["port"], c.expected) << (c.port ? c.port : "(unset)");
        EXPECT_EQ((*config)["ip"], "10.0.0.7");
        EXPECT_EQ((*config)["dpi"], 300);
    }
    auto pallet = role_printer_config(*services_.station->persisted(), "palletPrinter");
    ASSERT_TRUE(pallet);
    EXPECT_NE((*pallet)["ip"], "10.0.0.7");
    // A host of spaces counts as no override, so the stored printer's own port comes back.
    ScopedEnv blank("MORVENKAST_PRINTER_HOST", "   ");
    auto stored = role_printer_config(*services_.station->persisted(), "packPrinter");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["port"], printer_.port());
    // Only printing announces the override.
    EXPECT_EQ(selector_log(), "");
}

TEST_F(PrinterHostOverride, TheFirstOverrideOfARunIsLoggedOnce) {
    ScopedEnv host("MORVENKAST_PRINTER_HOST", "127.0.0.1");
    ScopedEnv port("MORVENKAST_PRINTER_PORT", "9123");
    // All three calls share one flag, so the box role and the repeated pack role must add nothing.
    for (const char* role : {"packPrinter", "boxPrinter", "packPrinter"}) {
        ASSERT_TRUE(role_printer_config(*services_.station->persisted(), role,
                                        &services_.print->printer_override_logged));
    }
    const std::string log = selector_log();
    const std::string line =
        " MORVENKAST_PRINTER_HOST override active: pack/box printing redirected to "
        "127.0.0.1:9123\n";
    // Must come first: with no match, find and rfind would both be npos and the next check would
    // pass.
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

}  // namespace
}  // namespace native_print::test
