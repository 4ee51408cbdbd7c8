#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/recovery_store.h"

namespace jex_studio::core {

// Writes the recovery copy away from the window's thread. A copy of a large document takes tens
// of milliseconds to encode, write and flush, once a second while typing goes on; the window
// only hands it over. A copy handed over while another is being written replaces any that still
// waits, so the writer never falls behind by more than one copy.
class RecoveryWriter {
  public:
    // Told when copies stop or start being written again: the system's error text when a copy
    // could not be written after the last one was (or after the start), nothing when one was
    // written after a failure. Once per change, so a full disk is said once and not every
    // second. Called on the writer's thread: hand it to the main thread before touching the
    // window.
    using CopyReport = std::function<void(const std::optional<std::string>& error)>;

    // Without `report`, failures go to standard error.
    explicit RecoveryWriter(RecoveryStore store, CopyReport report = {});
    // Writes a copy that still waits, then stops: an end without a proper close keeps the work.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // What was found at start; set once, before the writer runs, and never changed.
    const RecoveryStore& store() const { return store_; }

    void save(RecoveryCopy copy);
    // Nothing is unsaved for now: the copy goes (after one being written), a waiting one too.
    void clear();
    // The work is safe elsewhere: drops a waiting copy, waits for one being written, then
    // removes the copy and its lock. Nothing is written after this.
    void discard();
    // Waits until every copy handed over so far is on disk (or failed).
    void flush();

  private:
    void run();
    void tell(const std::optional<std::string>& error) const;

    RecoveryStore store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<RecoveryCopy> waiting_;
    bool clear_waiting_ = false;
    bool writing_ = false;
    bool discarded_ = false;
    bool stopping_ = false;
    CopyReport report_;
    bool failing_ = false;  // the last copy could not be written
    std::thread thread_;
};

}  // namespace jex_studio::core
