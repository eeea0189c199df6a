#pragma once
// A lock taken only while the process has more than one thread: a lone thread
// cannot race itself, and an uncontended lock and unlock cost some 75
// instructions at places a verify worker passes hundreds of times a source.
// No section so guarded may start a thread.
#include <mutex>

#include <sys/single_threaded.h>

inline std::unique_lock<std::mutex> LockUnlessAlone(std::mutex& mutex) {
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    if (!__libc_single_threaded) lock.lock();
    return lock;
}
