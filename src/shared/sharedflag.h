#pragma once

// A boolean that one thread writes and others read, usable like a plain bool member of a
// copyable record: copies take the value as it is at that moment.

#include <atomic>

class SharedFlag
{
public:
    SharedFlag(bool value = false) : value_(value) {}
    SharedFlag(const SharedFlag& other) : value_(other.load()) {}
    SharedFlag& operator=(const SharedFlag& other)
    {
        store(other.load());
        return *this;
    }
    SharedFlag& operator=(bool value)
    {
        store(value);
        return *this;
    }
    operator bool() const { return load(); }

    bool load() const { return value_.load(std::memory_order_acquire); }
    void store(bool value) { value_.store(value, std::memory_order_release); }

private:
    std::atomic<bool> value_;
};
