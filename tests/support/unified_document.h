#pragma once
// A realistic synchronisation document of the station server: a catalogue of a few hundred
// products with their tare containers, barcode and label templates and operators, for tests
// of the import, the ingress routes and the exchange files.

#include <nlohmann/json.hpp>

#include <string>

namespace support {

struct UnifiedDocumentShape {
    int products = 300;
    int containers = 12;
    int barcodes = 6;
    int labels = 8;
    int operators = 25;
    std::string station_uuid = "7d3f0c52-52a1-4b8e-9a37-1f6a0c1e2b44";
    nlohmann::json station_number = 7;
    std::string server_url = "http://127.0.0.1:8000/api";
    std::string kind = "full_sync";
    std::string min_client_version = "1.3.0";
};

// Every record is one the import accepts, so master_rows is the sum of the counts.
nlohmann::json make_unified_document(const UnifiedDocumentShape& shape = {});

}  // namespace support
