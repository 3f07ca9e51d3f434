#pragma once
// A DurableBatch written, synced and committed on a thread of its own, so the thread that makes
// the files' contents (a run decoding messages) spends no time creating, writing and naming them.
// Files are staged in the order given; once the batch is closed the thread syncs and commits the
// files staged. A file that cannot be staged stops the staging: the files before it are still
// committed, and the failure is reported by commit() after any failure of theirs. Without a
// thread to spare the files are staged by the caller, and a failure is thrown at once.

#include "platform/DurableWrite.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class BackgroundBatch {
public:
    BackgroundBatch() = default;
    // Stops the thread, waiting for a commit it has begun; files never committed are removed.
    ~BackgroundBatch();
    BackgroundBatch(const BackgroundBatch&) = delete;
    BackgroundBatch& operator=(const BackgroundBatch&) = delete;

    // Queues `data` followed by `ending` as the file `target`, with `fileTime` as in
    // DurableBatch::stage; waits while much data is queued and not yet written.
    void stage(std::filesystem::path target, std::string data, std::string_view ending,
               const std::optional<std::timespec>& fileTime);
    // Files and bytes given to stage().
    std::size_t size() const { return m_given; }
    std::uint64_t bytes() const { return m_givenBytes; }

    // No more files: the thread syncs and commits once the files given are staged.
    void commitInBackground() noexcept;
    // Waits for the commit (closing the batch first) and throws the first failure in file order,
    // naming the path and the reason; committed() then tells how many leading files are durable.
    void commit();
    std::size_t committed() const { return m_committed; }
    // Drops the files not staged yet and removes the staged ones; nothing is committed.
    void discard() noexcept;

private:
    struct File {
        std::filesystem::path target;
        std::string data;
        std::string ending;
        std::optional<std::timespec> fileTime;
    };

    void serve();
    // Ends the thread: a batch not yet being committed is discarded.
    void stopThread() noexcept;
    void stageNow(const File& file);

    DurableBatch m_files;
    std::size_t m_given = 0;
    std::uint64_t m_givenBytes = 0;
    std::size_t m_committed = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<File> m_queue;
    std::uint64_t m_queuedBytes = 0;
    // Open: files may come. Closed: the thread commits once the queue is empty. Committing: it
    // does. Discarding: it stops without committing.
    enum class State { Open, Closed, Committing, Discarding } m_state = State::Open;
    std::exception_ptr m_stageFailure;
    std::exception_ptr m_commitFailure;
    bool m_noThread = false;
    std::thread m_thread;
};

} // namespace platform
