/*
 * Moves recovery copies from the window's thread to one background thread that writes them through
 * the store. save and clear fill a single slot under the mutex and wake the thread. run empties
 * the slot, writes without the lock, and signals idle so that flush and discard can wait for it.
 */
#include "core/recovery_writer.h"

#include <iostream>
#include <utility>

namespace jex_studio::core {

RecoveryWriter::RecoveryWriter(RecoveryStore store, CopyReport report)
    : store_(std::move(store)), report_(std::move(report)), thread_([this] { run(); }) {}

RecoveryWriter::~RecoveryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RecoveryWriter::save(RecoveryCopy copy) {
    {
        std::lock_guard lock(mutex_);
        if (discarded_)
            return;
        waiting_ = std::move(copy);
        // A newer copy replaces whatever a pending clear would have removed, so the clear is
        // dropped.
        clear_waiting_ = false;
    }
    wake_.notify_all();
}

void RecoveryWriter::clear() {
    {
        std::lock_guard lock(mutex_);
        if (discarded_)
            return;
        waiting_.reset();
        clear_waiting_ = true;
    }
    wake_.notify_all();
}

void RecoveryWriter::discard() {
    std::unique_lock lock(mutex_);
    waiting_.reset();
    clear_waiting_ = false;
    discarded_ = true;
    // Waiting here keeps a write still in progress from putting a copy back after store_.discard()
    // removes it.
    idle_.wait(lock, [this] { return !writing_; });
    store_.discard();
}

void RecoveryWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && !waiting_ && !clear_waiting_; });
}

void RecoveryWriter::tell(const std::optional<std::string>& error) const {
    if (report_)
        report_(error);
    else if (error)
        std::cerr << "cannot keep a recovery copy in " << store_.copy_path() << ": " << *error
                  << std::endl;
}

void RecoveryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Stopping ends the loop only once nothing waits, so a destructor still writes the last
        // copy.
        wake_.wait(lock, [this] { return waiting_ || clear_waiting_ || stopping_; });
        if (std::exchange(clear_waiting_, false)) {
            store_.clear();
            idle_.notify_all();
            continue;
        }
        if (!waiting_)
            return;  // stopping, nothing left to write
        RecoveryCopy copy = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        // Unlocked during the disk write, so save() on the window's thread never blocks on it.
        lock.unlock();
        const auto error = store_.save(copy);
        // The editor keeps working without a copy; say so when that changes, not every time.
        if (error.has_value() != failing_)
            tell(error);
        failing_ = error.has_value();
        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
}

}  // namespace jex_studio::core
