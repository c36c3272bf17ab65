/*
 * Maps job states to their stored texts and back, and answers questions about a job from its
 * stored words.
 */
#include "core/printer/durable/job_state.h"

#include <utility>

namespace printer::durable {

std::string_view state_text(JobState state) {
    switch (state) {
        case JobState::Queued:
            return "queued";
        case JobState::Rendering:
            return "rendering";
        case JobState::Sending:
            return "sending";
        case JobState::Accepted:
            return "accepted";
        case JobState::Uncertain:
            return "uncertain";
        case JobState::Failed:
            return "failed";
        case JobState::Cancelled:
            return "cancelled";
    }
    // Reached only by a value outside the enum; the cases above cover each named state.
    return "queued";
}

// Compares with state_text's own output, so the two directions agree; case counts, so "Queued"
// finds none.
std::optional<JobState> parse_state(std::string_view text) {
    for (JobState state : kJobStates) {
        if (state_text(state) == text) return state;
    }
    return std::nullopt;
}

PrinterHold hold_in_stored_error(std::string_view last_error) {
    return hold_in_text(last_error);
}

// Tests for the three settled states, so any other text, an unknown one included, gives true.
bool may_be_on_paper(std::string_view state) {
    return state != "accepted" && state != "failed" && state != "cancelled";
}

}  // namespace printer::durable
