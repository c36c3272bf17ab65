#pragma once
// What one print job does, and the fingerprint that tells one job's payload from another's
// under the same idempotency key. Fingerprints are stored with durable jobs, so the hash
// inputs below must never change.
//
// Bitmaps are 1 bit per dot, rows top to bottom, each row ceil(width / 8) bytes, most
// significant bit first, a set bit printing black.

#include "core/common/result.h"
#include "core/json/strict.h"
#include "core/printer/model/text.h"

#include <cstdint>
#include <string>
#include <variant>

namespace printer::inline model {

inline constexpr std::size_t kMaxJobBytes = 16777216;

struct PageMarginsMm {
    double top = 0, right = 0, bottom = 0, left = 0;
    friend bool operator==(const PageMarginsMm&, const PageMarginsMm&) = default;
};

// The page part of a driver page, with the bitmap's size in dots. Also the stored
// action_json of a driver-page job.
struct PageMetadata {
    std::uint32_t width = 0, height = 0;
    double page_width_mm = 0, page_height_mm = 0;
    PageMarginsMm margins_mm;
    std::string fit_mode = "fit-printable";  // or "actual-size"
    std::string document_name = "Morvenkast pallet sheet";
    friend bool operator==(const PageMetadata&, const PageMetadata&) = default;
};

struct RawAction {
    Bytes data;
};
struct DriverBitmapAction {
    std::uint32_t width_dots = 0, height_dots = 0;
    Bytes rows;
};
struct DriverPageAction {
    PageMetadata page;  // width and height are the bitmap's dots
    Bytes rows;
};
struct ProbeAction {};
struct StatusAction {};

using PrintAction =
    std::variant<RawAction, DriverBitmapAction, DriverPageAction, ProbeAction, StatusAction>;

// FNV-1a style with a start value per kind (probe and status have no payload: 0).
std::uint64_t job_fingerprint(const PrintAction& action);

// Bytes of the job's payload (0 for probe and status).
std::size_t action_payload_size(const PrintAction& action);

// Margins: an object of top/right/bottom/left (missing ones 0) or an array of at most four.
common::Result<PageMarginsMm> margins_from_json(const json::Json& value);
json::OrderedJson margins_to_json(const PageMarginsMm& margins);

// PageMetadata: width, height, pageWidthMm, pageHeightMm, marginsMm, fitMode, documentName,
// all required when read.
json::OrderedJson page_metadata_to_json(const PageMetadata& page);
common::Result<PageMetadata> page_metadata_from_json(const json::Json& value);

// BitmapMetadata: width then height.
json::OrderedJson bitmap_metadata_to_json(std::uint32_t width, std::uint32_t height);
// Both required; other keys ignored; a two-element array is accepted too.
common::Result<std::pair<std::uint32_t, std::uint32_t>> bitmap_metadata_from_json(
    const json::Json& value);

}  // namespace printer::inline model
