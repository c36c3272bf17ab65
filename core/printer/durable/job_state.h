#pragma once
// The states of a durable print job and the texts they are stored, listed and reported under.
// The texts are part of the stored rows and of the page's events, so they never change.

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

}  // namespace printer::durable
