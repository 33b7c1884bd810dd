/*
 * Checks message windows, which let one thread call a procedure that runs on the thread owning the
 * window. A send from another thread waits until the owner pumps its messages, then returns the
 * result the procedure stored; a send on the owning thread calls the procedure at once. Most tests
 * start a sender thread, pump on the owner and join the sender before looking at plain variables
 * it wrote. The rest cover windows that are gone, removed while a sender waits, or owned by
 * another thread.
 */
#include "platform/MessageWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned int kProgressMessage = 3027;

// Handles messages on this thread until the flag is set; bounded so a lost message fails the test.
void PumpUntil(const std::atomic<bool>& done) {
    // Sleeps for 1 ms only when nothing was handled, so an idle wait gives up after 20000 rounds,
    // at least 20 seconds, while busy rounds follow each other directly.
    for (int i = 0; i < 20000 && !done.load(); ++i) {
        if (platform::ProcessMessages() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

TEST(MessageWindow, LinesFromAnotherThreadArriveInOrderWithTheirResults) {
    std::vector<std::string> lines;
    // The procedure runs on this thread, inside PumpUntil, so the list of lines needs no lock.
    platform::MessageWindow window([&](platform::WindowMessage& message) {
        if (message.number == kProgressMessage) {
            lines.emplace_back(reinterpret_cast<const char*>(message.wParam));
            message.result = static_cast<std::intptr_t>(lines.size());
        }
    });
    constexpr int kLines = 200;
    std::atomic<bool> done{false};
    std::vector<std::intptr_t> results;
    std::thread sender([&] {
        for (int i = 0; i < kLines; ++i) {
            // The text lives for one round of the loop only. That suffices because the send
            // returns after the procedure has copied it.
            const std::string text = "line " + std::to_string(i);
            results.push_back(platform::SendWindowMessage(window.Handle(), kProgressMessage,
                                                          reinterpret_cast<std::uintptr_t>(text.c_str()), 0));
        }
        done = true;
    });
    PumpUntil(done);
    // The results are a plain vector filled by the sender, so they may be read only after this
    // join.
    sender.join();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], "line " + std::to_string(i));
        EXPECT_EQ(results[static_cast<std::size_t>(i)], i + 1);
    }
}

TEST(MessageWindow, SenderStaysBlockedUntilTheOwnerHasHandledTheMessage) {
    std::atomic<bool> sendReturned{false};
    std::atomic<bool> aboutToSend{false};
    bool senderWasBlockedDuringHandling = false;
    std::string text;
    platform::MessageWindow window([&](platform::WindowMessage& message) {
        // Read while the message is being handled: the flag can only be set already if the send
        // returned too early.
        senderWasBlockedDuringHandling = !sendReturned.load();
        // The sender's buffer is only valid while the sender is blocked.
        text = reinterpret_cast<const char*>(message.wParam);
    });
    std::thread sender([&] {
        char buffer[] = "SUCCESS sending VER cmd.";
        aboutToSend = true;
        platform::SendWindowMessage(window.Handle(), kProgressMessage, reinterpret_cast<std::uintptr_t>(buffer), 0);
        // Spoils the buffer as soon as the send returns, so a late read by the procedure would
        // yield text beginning with X.
        buffer[0] = 'X';
        sendReturned = true;
    });
    while (!aboutToSend.load()) {
        std::this_thread::yield();
    }
    // Give a broken implementation the chance to return early; correctness does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This thread has not pumped yet, so the sender must still be waiting however long the pause
    // was.
    EXPECT_FALSE(sendReturned.load());
    PumpUntil(sendReturned);
    sender.join();
    EXPECT_TRUE(senderWasBlockedDuringHandling);
    EXPECT_EQ(text, "SUCCESS sending VER cmd.");
}

TEST(MessageWindow, SendOnTheOwningThreadCallsTheProcedureDirectly) {
    int calls = 0;
    platform::MessageWindow window([&](platform::WindowMessage& message) {
        calls++;
        message.result = static_cast<std::intptr_t>(message.wParam + static_cast<std::uintptr_t>(message.lParam));
    });
    // Nothing pumps messages here, so the answer 40 + 2 = 42 can only come from a direct call.
    EXPECT_EQ(platform::SendWindowMessage(window.Handle(), 1, 40, 2), 42);
    EXPECT_EQ(calls, 1);
}

TEST(MessageWindow, SendToAMissingWindowReturnsAtOnce) {
    int calls = 0;
    const platform::WindowHandle gone = platform::AllocateWindow([&](platform::WindowMessage&) { calls++; });
    platform::DeallocateWindow(gone);
    // Starts at -1 so that the expected 0 must have come from the send.
    std::intptr_t fromOtherThread = -1;
    std::thread sender([&] { fromOtherThread = platform::SendWindowMessage(gone, kProgressMessage, 0, 0); });
    sender.join();
    EXPECT_EQ(fromOtherThread, 0);
    // Sending to the removed window from its former owner, or to handle 0, also gives 0 without a
    // call.
    EXPECT_EQ(platform::SendWindowMessage(gone, kProgressMessage, 0, 0), 0);
    EXPECT_EQ(platform::SendWindowMessage(0, kProgressMessage, 0, 0), 0);
    EXPECT_EQ(calls, 0);
}

TEST(MessageWindow, DeallocatingReleasesASenderThatIsWaiting) {
    int calls = 0;
    const platform::WindowHandle window = platform::AllocateWindow([&](platform::WindowMessage& message) {
        calls++;
        // A handled message would return 5, so the result 0 below shows that the sender was
        // released without the procedure running.
        message.result = 5;
    });
    std::atomic<bool> aboutToSend{false};
    std::intptr_t result = -1;
    std::thread sender([&] {
        aboutToSend = true;
        result = platform::SendWindowMessage(window, kProgressMessage, 0, 0);
    });
    while (!aboutToSend.load()) {
        std::this_thread::yield();
    }
    // Gives the sender time to get into its wait. If it is slower, the window is already gone when
    // it sends and the same results hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::DeallocateWindow(window);
    sender.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls, 0);
    // The abandoned message must not stay behind for a later pump.
    EXPECT_EQ(platform::ProcessMessages(), 0);
}

TEST(MessageWindow, ProcessMessagesHandlesOnlyTheCallingThreadsWindows) {
    std::atomic<int> otherCalls{0};
    std::atomic<platform::WindowHandle> otherWindow{0};
    std::atomic<bool> stop{false};
    // The window is created, pumped and destroyed on this one thread; the handle reaches the
    // others through an atomic, where 0 means not yet created.
    std::thread owner([&] {
        platform::MessageWindow window([&](platform::WindowMessage&) { otherCalls++; });
        otherWindow = window.Handle();
        PumpUntil(stop);
    });
    while (otherWindow.load() == 0) {
        std::this_thread::yield();
    }
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        platform::SendWindowMessage(otherWindow.load(), kProgressMessage, 0, 0);
        sent = true;
    });
    // This thread owns no window, so it never handles the other thread's message.
    EXPECT_EQ(platform::ProcessMessages(), 0);
    // The sender is joined before stop is set, because the owner has to keep pumping until the
    // message is handled.
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(otherCalls.load(), 1);
    stop = true;
    owner.join();
}

}  // namespace

namespace {

TEST(MessageWindow, WaitForMessagesWakesForAWaitingSenderWithoutHandlingIt) {
    int calls = 0;
    platform::MessageWindow window([&](platform::WindowMessage&) { calls++; });
    // With nothing waiting, the call runs out its time and returns false.
    EXPECT_FALSE(platform::WaitForMessages(std::chrono::milliseconds(10)));
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        platform::SendWindowMessage(window.Handle(), kProgressMessage, 0, 0);
        sent = true;
    });
    bool woke = false;
    // Allows up to 200 waits of 50 ms, about 10 seconds, for the sender thread to get going.
    for (int i = 0; i < 200 && !woke; ++i) {
        woke = platform::WaitForMessages(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(woke);
    EXPECT_EQ(calls, 0);
    // Waking only reports the message. The sender stays blocked until ProcessMessages handles it,
    // which returns 1 for the one message.
    EXPECT_FALSE(sent.load());
    EXPECT_EQ(platform::ProcessMessages(), 1);
    sender.join();
    EXPECT_EQ(calls, 1);
}

}  // namespace
