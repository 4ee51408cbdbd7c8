/*
 * Polls the watched file's stamp on a repeating backend timer and reports each difference from the
 * last known stamp once through report_. watch() resets the path, the known stamp and the timer.
 * The timer re-arms itself after each check for as long as a path is set.
 */
#include "shell/document/file_watch.h"

namespace jex_studio::shell {

FileWatch::FileWatch(Backend& backend, Report report, std::chrono::milliseconds interval)
    : backend_(backend), report_(std::move(report)), interval_(interval) {}

FileWatch::~FileWatch() {
    if (timer_ != 0)
        backend_.cancel_timer(timer_);
}

void FileWatch::watch(const std::string& path, std::optional<core::FileStamp> stamp) {
    path_ = path;
    known_ = stamp;
    if (timer_ != 0)
        backend_.cancel_timer(timer_);
    timer_ = 0;
    if (!path_.empty())
        arm();
}

void FileWatch::arm() {
    // The watch lives as long as its owner, which cancels the timer when it goes.
    timer_ = backend_.start_timer(interval_, [this] {
        // Cleared before check() because report_ may call watch(), which arms its own timer. The
        // test below then sees a nonzero timer_ and does not arm a second one.
        timer_ = 0;
        check();
        if (timer_ == 0 && !path_.empty())
            arm();
    });
}

void FileWatch::check() {
    if (path_.empty())
        return;
    const auto now = core::file_stamp(path_);
    // Absent equals absent, so a deleted file is reported once, not every second.
    if (now == known_)
        return;
    known_ = now;
    // No stamp means Deleted. A stamp on something that is not a regular file means NotAFile.
    // Otherwise it is Changed.
    const auto kind = !now                            ? DiskChange::Kind::Deleted
                      : !core::is_regular_file(path_) ? DiskChange::Kind::NotAFile
                                                      : DiskChange::Kind::Changed;
    report_(DiskChange{kind, path_});
}

}  // namespace jex_studio::shell
