/*
 * Builds sinks over callbacks that store each RuntimeEvent, then checks what comes out. Log lines
 * arrive as LogRecord and emitted events as EmittedEvent, in the order they were sent. A payload
 * that cannot be turned into text is reported as a log line in place of its event.
 */
#include "native/native_ui/event_sink.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace native_ui {
namespace {

TEST(EventSink, HandsEveryEventAndLogLineOnUnchanged) {
    std::mutex seen_mutex;
    std::vector<RuntimeEvent> seen;
    auto sink = new_event_sink([&](RuntimeEvent event) {
        std::lock_guard lock(seen_mutex);
        seen.push_back(std::move(event));
    });
    {
        // The jthread joins at the end of this block, so the log line is stored first and the
        // indexes 0, 1 and 2 below are fixed.
        std::jthread worker([&] { sink->log("scale", "ERROR", "port busy"); });
    }
    emit_event(*sink, "session-changed", {{"uuid", "a"}});
    sink->emit({"scale-config-updated", std::nullopt});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::get<LogRecord>(seen[0]), (LogRecord{"scale", "ERROR", "port busy"}));
    EXPECT_EQ(std::get<EmittedEvent>(seen[1]), (EmittedEvent{"session-changed", {{"uuid", "a"}}}));
    EXPECT_TRUE(std::get<EmittedEvent>(seen[2]).payload.is_null());
}

TEST(EventSink, APayloadThatCannotBeWrittenBecomesAnErrorLine) {
    std::vector<RuntimeEvent> seen;
    auto sink = new_event_sink([&](RuntimeEvent event) { seen.push_back(std::move(event)); });
    // The byte 0xFF never occurs in UTF-8, so the JSON library refuses to write this string as
    // text.
    emit_event(*sink, "broken", nlohmann::json("bad \xff byte"));
    ASSERT_EQ(seen.size(), 1u);
    const auto& record = std::get<LogRecord>(seen[0]);
    EXPECT_EQ(record.target, "runtime");
    EXPECT_EQ(record.level, "ERROR");
    EXPECT_TRUE(record.message.starts_with("failed to serialize event broken: ")) << record.message;
}

}  // namespace
}  // namespace native_ui
