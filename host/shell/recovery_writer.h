#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/recovery_store.h"

namespace jex_studio::shell {

// Writes the recovery copy away from the window's thread. A copy of a large document takes tens
// of milliseconds to encode, write and flush, once a second while typing goes on; the window
// only hands it over. A copy handed over while another is being written replaces any that still
// waits, so the writer never falls behind by more than one copy.
class RecoveryWriter {
  public:
    explicit RecoveryWriter(RecoveryStore store);
    // Writes a copy that still waits, then stops: an end without a proper close keeps the work.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // What was found at start; set once, before the writer runs, and never changed.
    const RecoveryStore& store() const { return store_; }

    void save(RecoveryCopy copy);
    // The work is safe elsewhere: drops a waiting copy, waits for one being written, then
    // removes the copy and its lock. Nothing is written after this.
    void discard();
    // Waits until every copy handed over so far is on disk (or failed).
    void flush();

  private:
    void run();

    RecoveryStore store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<RecoveryCopy> waiting_;
    bool writing_ = false;
    bool discarded_ = false;
    bool stopping_ = false;
    bool failure_reported_ = false;
    std::thread thread_;
};

}  // namespace jex_studio::shell
