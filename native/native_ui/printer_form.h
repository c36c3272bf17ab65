#pragma once
// The printer settings form of one role and how it lands in "printer-config.json": the field
// checks with their operator messages, the merge of the form into the stored role object, the
// endpoint key that tells whether a role still reaches the same printer, and the TCP job
// boundary that roles sharing one printer must agree on. Pure functions of their arguments;
// reading and writing the file is printer_settings.h's job.

#include "core/common/result.h"
#include "core/json/strict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace native_ui {

// One role as the settings screen collects it. Texts come as typed; the merge trims them.
struct PrinterSettingsForm {
    std::string role;  // "packPrinter", "boxPrinter" or "palletPrinter"
    std::string name;
    bool active = true;
    std::string connection;  // "tcp", "serial", "windows_driver"
    std::string protocol;    // "zpl", "epl", "dpl", "tspl", "cpcl", "sbpl", "image", "browser"
    std::string compatibilityMode;  // "auto", "advanced", "compatible"
    std::string ip;
    std::int64_t port = 9100;
    std::string serialPort;
    std::int64_t baudRate = 9600;
    std::string driverName;
    std::int64_t dpi = 203;
    std::string ramCache = "auto";  // "on", "off", "auto"
    bool z64 = false;
    std::optional<double> darkness, printSpeed, gapMm, widthMm, heightMm;
};

// True for the three role keys.
bool is_printer_role(std::string_view role);

// "tcp:<ip lower>:<port>", "serial:<PORT UPPER>:<baud>" or "spooler:<driver lower>".
std::string printer_endpoint_key(const json::Json& role_object);

// 203 below 250, 300 below 450, else 600; 203 when the member is absent or not a number.
std::uint32_t printer_dpi_class(const json::Json& dpi_member);

// Checks the form's fields (first failure wins, with its Russian message); `strict` also asks
// for the address of an inactive printer. Needs nothing but the form.
common::Status check_printer_form(const PrinterSettingsForm& form, bool strict);

// Checks the form and merges it into a copy of `settings` (the stored printer settings):
// the role object takes the form, loses its detection results when it now reaches another
// printer or speaks another language, and "autoPrintOnStable" takes `auto_print_on_stable`.
// Roles sharing one TCP printer end with one job boundary. Errors: the form's messages,
// "конфигурация <role> повреждена" when the stored role is not an object.
common::Result<json::Json> merge_printer_form(json::Json settings, const PrinterSettingsForm& form,
                                              bool auto_print_on_stable, bool strict);

// Sets `boundary` on every TCP role whose endpoint key is `endpoint_key`.
void apply_tcp_job_boundary(json::Json& settings, std::string_view endpoint_key,
                            std::string_view boundary);

// "eof" for a printer on this machine that cannot report its state (it must see the end of the
// stream to know a job ended), "stream" otherwise.
std::string tcp_job_boundary_for(std::string_view host, bool supports_bidirectional_status);

}  // namespace native_ui
