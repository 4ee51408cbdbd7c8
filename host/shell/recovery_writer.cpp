/*
 * Moves recovery writes onto one background thread. Callers and the thread share a mutex, a
 * one-slot waiting_ copy and the writing_ flag; wake_ rouses the thread, and idle_ tells flush and
 * discard that it has finished.
 */
#include "shell/recovery_writer.h"

#include <iostream>

namespace jex_studio::shell {

RecoveryWriter::RecoveryWriter(RecoveryStore store)
    : store_(std::move(store)), thread_([this] { run(); }) {}

RecoveryWriter::~RecoveryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // run returns only once waiting_ is empty, so a copy still waiting at destruction is written
    // before join returns.
    thread_.join();
}

void RecoveryWriter::save(RecoveryCopy copy) {
    {
        std::lock_guard lock(mutex_);
        if (discarded_)
            return;
        waiting_ = std::move(copy);
    }
    wake_.notify_all();
}

void RecoveryWriter::discard() {
    std::unique_lock lock(mutex_);
    waiting_.reset();
    discarded_ = true;
    idle_.wait(lock, [this] { return !writing_; });
    store_.discard();
}

void RecoveryWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && !waiting_; });
}

void RecoveryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || stopping_; });
        if (!waiting_)
            return;  // stopping, nothing left to write
        RecoveryCopy copy = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        // The copy is written without the lock, so save can replace waiting_ meanwhile without
        // blocking the window thread.
        lock.unlock();
        auto error = store_.save(copy);
        lock.lock();
        writing_ = false;
        // The editor keeps working without a copy; say so once, where a user who looks finds it.
        if (error && !failure_reported_)
            std::cerr << "cannot keep a recovery copy in " << store_.copy_path() << ": " << *error
                      << std::endl;
        // Stays true after the first failure, so later errors print nothing.
        failure_reported_ = failure_reported_ || error.has_value();
        idle_.notify_all();
    }
}

}  // namespace jex_studio::shell
