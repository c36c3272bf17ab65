# Third-party libraries, all from Debian packages (scripts/deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(fmt REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SERIALPORT REQUIRED IMPORTED_TARGET libserialport)
# The system printers on Linux: the CUPS client library.
find_package(Cups REQUIRED)
# Debian's cpp-httplib is a compiled library: its flags (TLS, compression) must match it.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The web-view window; without it the station program runs headless only.
find_package(Qt6 QUIET COMPONENTS WebEngineWidgets)
# The native station; without Qt Quick it is not built and the web view runs alone.
find_package(Qt6 6.4 QUIET COMPONENTS Quick Qml Test)
if(MORVENKAST_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(ZXing REQUIRED)
endif()
if(MORVENKAST_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
