#include "feed/feedinput.h"

#include <chrono>

void FeedInput::Append(std::string_view text)
{
    size_t growth = 0;
    {
        const std::lock_guard<std::mutex> lock(InputLock);
        growth = InputBuffer.GrowthFor(text.size());
        if (growth == 0) {
            InputBuffer.Append(text);
            return;
        }
    }
    // A backlog outgrows the store: the new one is made and its pages touched without the lock, so
    // the decoder (and the window it runs on) does not wait for tens of megabytes to be paged in.
    std::string fresh(growth, '\0');
    {
        const std::lock_guard<std::mutex> lock(InputLock);
        InputBuffer.Adopt(fresh, text.size());
        InputBuffer.Append(text);
    }
    // The old store is freed here, after the lock.
}

size_t FeedInput::Size()
{
    const std::lock_guard<std::mutex> lock(InputLock);
    return InputBuffer.Size();
}

void FeedInput::Clear()
{
    const std::lock_guard<std::mutex> lock(InputLock);
    InputBuffer.Clear();
}

bool FeedInput::TryStartDecoding()
{
    if (yield_.load(std::memory_order_acquire))
        return false; // a command is waiting for its turn
    bool expected = false;
    if (!busy_.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    depth_ = 1;
    return true;
}

void FeedInput::HoldBusy()
{
    if (BusyHeldByThisThread()) {
        ++depth_;
        return;
    }
    bool expected = false;
    if (!busy_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        yield_.store(true, std::memory_order_release);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            expected = false;
        } while (!busy_.compare_exchange_weak(expected, true, std::memory_order_acq_rel));
        yield_.store(false, std::memory_order_release);
    }
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    depth_ = 1;
}

void FeedInput::ReleaseBusy()
{
    if (!BusyHeldByThisThread())
        return;
    if (--depth_ > 0)
        return;
    owner_.store(std::thread::id(), std::memory_order_release);
    busy_.store(false, std::memory_order_release);
}

bool FeedInput::BusyHeldByThisThread() const
{
    return busy_.load(std::memory_order_acquire) &&
           owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

FeedInput& TheFeedInput()
{
    static FeedInput input;
    return input;
}
