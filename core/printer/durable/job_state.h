#pragma once
// The states of a durable print job and the texts they are stored, listed and reported under.
// The texts are part of the stored rows and of the page's events, so they never change.

#include "core/printer/model/receipt.h"

#include <array>
#include <optional>
#include <string_view>

namespace printer::durable {

enum class JobState { Queued, Rendering, Sending, Accepted, Uncertain, Failed, Cancelled };

inline constexpr std::array<JobState, 7> kJobStates = {
    JobState::Queued,    JobState::Rendering, JobState::Sending,  JobState::Accepted,
    JobState::Uncertain, JobState::Failed,    JobState::Cancelled};

// "queued", "rendering", "sending", "accepted", "uncertain", "failed", "cancelled".
std::string_view state_text(JobState state);

// The state with exactly that text, or none.
std::optional<JobState> parse_state(std::string_view text);

// What keeps a job's label in its printer, from the error its delivery stored: a printer that
// answered behind the label that it is paused, out of paper or open holds it and prints it once
// it is ready. The stored row keeps nothing but these words (the delivery's own flag is gone
// with the run that sent it), so the transport's exact sentences are matched, whole; any other
// text is PrinterHold::none.
PrinterHold hold_in_stored_error(std::string_view last_error);

// Whether a job's label may be on paper already: its delivery did not end with the printer's
// answer or a failure before any byte left (a queued job is sent by the recovery at start).
bool may_be_on_paper(std::string_view state);

}  // namespace printer::durable
