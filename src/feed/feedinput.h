#pragma once

// The program's feed input: the buffer that received and replayed feed lines wait in, the lock
// that guards it and the live race model, and the busy flag that keeps decodings and
// session-changing commands from running at the same time.
//
// - InputBuffer: raw feed text (one byte a character, lines with their CR LF). The input thread
//   and the replay append to it; the decoder takes whole messages off its front.
// - InputLock: held by whoever appends to InputBuffer, around every single call of the decoder
//   (TTallyrig::ProcessMessage), by every other writer of the live race model (the session
//   reset, feed injection, later the web-socket handlers and the replay rebuild), and by the
//   display while it copies the views. A decoding holds it one message at a time and releases it
//   in between, so appenders and the display get in between messages.
// - InputBusy: set while one decoding (the input tick's drain, the decoding worker, the replay)
//   or one command that replaces session data (the session reset, a database or Get Session
//   command) runs. Nothing else that decodes starts meanwhile; received lines wait in the buffer.
//
// The program has one (TheFeedInput()); tests build their own.

#include "feed/feedbuffer.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <thread>

class FeedInput
{
public:
    FeedInput() = default;
    FeedInput(const FeedInput&) = delete;
    FeedInput& operator=(const FeedInput&) = delete;

    FeedBuffer InputBuffer; // guarded by InputLock
    std::mutex InputLock;

    // --- InputBuffer under InputLock ----------------------------------------------------------
    void Append(std::string_view text);
    // Unread bytes of InputBuffer.
    size_t Size();
    // Drops every unread byte of InputBuffer.
    void Clear();

    // --- InputBusy ----------------------------------------------------------------------------
    bool IsBusy() const { return busy_.load(std::memory_order_acquire); }
    // A decoding starts only when nothing is busy: sets InputBusy and returns true, or returns
    // false at once when it was set (also when the calling thread set it: a drain never runs
    // inside another drain) or a command is waiting for it.
    bool TryStartDecoding();
    // A command takes InputBusy: when this thread holds it already (a command run from inside a
    // drain, or from a window opened by one) it only counts one more hold; otherwise it asks a
    // running decoding on another thread to stop after its current message (YieldRequested) and
    // waits until it has ended. Never call it while holding InputLock.
    void HoldBusy();
    // Ends one hold (or the decoding); InputBusy clears with the last one.
    void ReleaseBusy();
    // True when InputBusy is held by the calling thread.
    bool BusyHeldByThisThread() const;
    // Set while a command waits in HoldBusy(): a decoding on another thread ends after the
    // message it is decoding, and leaves the rest of the buffer for later.
    bool YieldRequested() const { return yield_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> busy_{false};
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; // holds of the owner; touched only by the thread that holds InputBusy
    std::atomic<bool> yield_{false};
};

// Holds InputBusy for its lifetime (FeedInput::HoldBusy / ReleaseBusy).
class InputBusyScope
{
public:
    explicit InputBusyScope(FeedInput& input) : input_(input) { input_.HoldBusy(); }
    ~InputBusyScope() { input_.ReleaseBusy(); }
    InputBusyScope(const InputBusyScope&) = delete;
    InputBusyScope& operator=(const InputBusyScope&) = delete;

private:
    FeedInput& input_;
};

// The program's feed input; made on first use, living for the process.
FeedInput& TheFeedInput();
