/*
 * Checks both ends of the channel: messages sent from several threads all arrive with each
 * thread's order kept, and a send returns false once the receiver is destroyed.
 */
#include "native/native_runtime/frame/result_channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace native_runtime {
namespace {

TEST(ResultChannel, KeepsTheOrderOfEachSenderAcrossThreads) {
    auto [sender, receiver] = make_result_channel();
    constexpr int kPerThread = 500;
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([sender, t] {
            for (int i = 0; i < kPerThread; ++i) {
                sender.send(UpdateDownloadProgress{static_cast<std::uint64_t>(i),
                                                   static_cast<std::uint64_t>(t)});
            }
        });
    }
    // Destroying the jthreads joins them, so every send has finished before the drain counts the
    // messages.
    threads.clear();
    const auto messages = receiver.drain();
    ASSERT_EQ(messages.size(), 4u * kPerThread);
    std::vector<std::uint64_t> next(4, 0);
    for (const auto& message : messages) {
        const auto& progress = std::get<UpdateDownloadProgress>(message);
        // Here expected carries the thread index and received its running number, so threads may
        // interleave but each one's numbers must rise by one from 0.
        EXPECT_EQ(progress.received, next[progress.expected]++);
    }
    EXPECT_TRUE(receiver.drain().empty());
}

TEST(ResultChannel, SendsAfterTheReceiverIsGoneAreDropped) {
    auto channel = make_result_channel();
    ResultSender sender = channel.first;
    EXPECT_TRUE(sender.send(UpdateDownloadProgress{1, 2}));
    { ResultReceiver gone = std::move(channel.second); }
    EXPECT_FALSE(sender.send(UpdateDownloadProgress{3, 4}));
}

}  // namespace
}  // namespace native_runtime
