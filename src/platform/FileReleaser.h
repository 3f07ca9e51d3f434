#pragma once
// A file replaced by a rename is freed when the last reference to it goes, and freeing a file
// (truncating it, discarding its blocks) can cost more than writing its replacement. A file held
// open across the rename is freed only when it is let go of; a releaser lets go of the files it
// holds on a thread of its own, so a run replacing thousands of files does not wait for that.
// It holds a bounded number (a quarter of the descriptors the process may open, at most 1,024),
// so the run's own files always find descriptors; beyond it a file is freed by its replacement.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace platform {

class FileReleaser {
public:
    FileReleaser() = default;
    // Lets go of every file still held, waiting for the ones already handed to the thread.
    ~FileReleaser();
    FileReleaser(const FileReleaser&) = delete;
    FileReleaser& operator=(const FileReleaser&) = delete;

    // Holds the file at `path`, which is about to be replaced; nothing when there is none or
    // the bound is reached.
    void hold(const std::filesystem::path& path) noexcept;
    // Files held, here or on the thread, and not let go of yet.
    std::size_t holding() const { return m_holding; }
    // Hands every file held to the releasing thread (or lets go of them here without one).
    void release() noexcept;

private:
    void serve();
    void close(int fd) noexcept;

    std::atomic<std::size_t> m_holding = 0;
    std::deque<int> m_held;
    std::mutex m_mutex;
    std::condition_variable m_handed;
    std::deque<int> m_releasing;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace platform
