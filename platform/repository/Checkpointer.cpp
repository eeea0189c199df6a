#include "repository/Checkpointer.h"

#include <sqlite3.h>

#include <system_error>

namespace {

// SQLite's own automatic checkpoint: every thousand pages of log.
constexpr int kCheckpointPages = 1000;
// A log the thread's checkpoints did not restart (the writer began its next
// transaction before they were done) is finished by the writer at this size.
constexpr int kLogBoundPages = 4 * kCheckpointPages;

}  // namespace

Checkpointer::Checkpointer(sqlite3* writer) : writer_(writer) {
    if (!Start()) {
        // The writer keeps SQLite's own checkpoints.
        sqlite3_close(own_);
        own_ = nullptr;
        return;
    }
    sqlite3_wal_hook(writer_, &Checkpointer::AfterCommit, this);
}

bool Checkpointer::Start() {
    const char* path = sqlite3_db_filename(writer_, "main");
    if (!path || !*path ||
        sqlite3_open_v2(path, &own_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return false;
    // A read opens the connection's view of the log, which a checkpoint needs.
    sqlite3_exec(own_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        return false;  // no thread to spare (the process limit is reached, by the workers say)
    }
    return true;
}

Checkpointer::~Checkpointer() {
    if (!own_) return;
    sqlite3_wal_autocheckpoint(writer_, kCheckpointPages);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(own_);
}

int Checkpointer::AfterCommit(void* self, sqlite3* writer, const char* database, int pages) {
    auto& checkpointer = *static_cast<Checkpointer*>(self);
    if (pages < checkpointer.pagesAsked_) checkpointer.pagesAsked_ = 0;  // the log was restarted
    if (pages >= kLogBoundPages) {
        // Most of it is merged already; what is left is this thread's, so the
        // next transaction starts the log again (busy while the other
        // thread checkpoints: the next commit tries again).
        sqlite3_wal_checkpoint_v2(writer, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages - checkpointer.pagesAsked_ >= kCheckpointPages) {
        checkpointer.pagesAsked_ = pages;
        {
            std::lock_guard lock(checkpointer.mutex_);
            checkpointer.asked_ = true;
        }
        checkpointer.wake_.notify_one();
    }
    return SQLITE_OK;
}

void Checkpointer::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return asked_ || stopping_; });
        if (stopping_) return;
        asked_ = false;
        lock.unlock();
        // Passive: never waits for the writer nor a reader; a failure leaves
        // the log to the next checkpoint.
        sqlite3_wal_checkpoint_v2(own_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}
