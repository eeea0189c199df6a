#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// The log's checkpoints of a connection that commits transaction after
// transaction (a verify's groups), run by a thread with a connection of its
// own: the copy of the log into the database and its two syncs are made
// beside the writer instead of on its path. The writer still finishes a
// checkpoint itself when the log passes a bound, so the log is restarted and
// stays bounded. Checkpoints are SQLite's own passive ones: a reader or a
// killed process sees the workspace as with the writer's own checkpoints.
class Checkpointer {
public:
    // Takes over the automatic checkpoints of `writer` (in WAL mode); nothing
    // is taken over when a second connection or its thread cannot be had.
    explicit Checkpointer(sqlite3* writer);
    // Stops the thread and gives the writer its automatic checkpoints back.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

private:
    // Opens the second connection and starts the thread; false when either fails.
    bool Start();
    static int AfterCommit(void* self, sqlite3* writer, const char* database, int pages);
    void Loop();

    sqlite3* writer_;
    sqlite3* own_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    bool stopping_ = false;
    int pagesAsked_ = 0;  // the log's pages when a checkpoint was last asked for (writer thread only)
    std::thread thread_;
};
