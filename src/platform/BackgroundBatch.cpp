#include "platform/BackgroundBatch.h"

#include <system_error>
#include <utility>

namespace platform {
namespace {

// Data given and not yet written, beyond which stage() waits for the thread: the bodies of a
// batch need not all be in memory at once when the disk is slow.
constexpr std::uint64_t kQueuedBytes = 16ull << 20;
// The thread is woken for a few files at a time rather than for each (and at the close).
constexpr std::size_t kWakeFiles = 16;
constexpr std::uint64_t kWakeBytes = 1ull << 20;

} // namespace

BackgroundBatch::~BackgroundBatch() {
    stopThread();
}

void BackgroundBatch::stage(std::filesystem::path target, std::string data, std::string_view ending,
                            const std::optional<std::timespec>& fileTime) {
    File file{std::move(target), std::move(data), std::string(ending), fileTime};
    const std::uint64_t size = file.data.size() + file.ending.size();
    if (!m_noThread && !m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { serve(); });
        } catch (const std::system_error&) {
            m_noThread = true; // no thread to spare: the files are staged here
        }
    }
    if (m_noThread) {
        stageNow(file);
    } else {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queuedBytes < kQueuedBytes || m_queue.empty(); });
        m_queuedBytes += size;
        m_queue.push_back(std::move(file));
        const bool wake = m_queue.size() >= kWakeFiles || m_queuedBytes >= kWakeBytes;
        lock.unlock();
        if (wake)
            m_changed.notify_all();
    }
    ++m_given;
    m_givenBytes += size;
}

void BackgroundBatch::stageNow(const File& file) {
    m_files.stage(file.target, {file.data, file.ending}, file.fileTime);
}

void BackgroundBatch::serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_state != State::Open; });
        if (m_state == State::Discarding || m_queue.empty())
            break;
        File file = std::move(m_queue.front());
        m_queue.pop_front();
        const bool stopped = m_stageFailure != nullptr;
        lock.unlock();
        // After a file that could not be staged none is: the batch ends before it.
        std::exception_ptr failure;
        if (!stopped) {
            try {
                stageNow(file);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        const std::uint64_t size = file.data.size() + file.ending.size();
        file = {};
        lock.lock();
        if (failure)
            m_stageFailure = failure;
        m_queuedBytes -= size;
        m_changed.notify_all();
    }
    if (m_state != State::Closed)
        return;
    m_state = State::Committing;
    lock.unlock();
    try {
        m_files.commit();
    } catch (...) {
        m_commitFailure = std::current_exception();
    }
    m_committed = m_files.committed();
}

void BackgroundBatch::commitInBackground() noexcept {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_state == State::Open)
            m_state = State::Closed;
    }
    m_changed.notify_all();
}

void BackgroundBatch::commit() {
    if (m_thread.joinable()) {
        commitInBackground();
        m_thread.join();
    } else if (m_state == State::Open) {
        m_state = State::Committing;
        try {
            m_files.commit();
        } catch (...) {
            m_commitFailure = std::current_exception();
        }
        m_committed = m_files.committed();
    }
    // A file that failed to commit comes before the first one that could not be staged.
    if (std::exception_ptr failure = m_commitFailure ? std::exchange(m_commitFailure, nullptr)
                                                     : std::exchange(m_stageFailure, nullptr))
        std::rethrow_exception(failure);
}

void BackgroundBatch::discard() noexcept {
    stopThread();
    m_files.discard();
    m_queue.clear();
    m_queuedBytes = 0;
    m_given = 0;
    m_givenBytes = 0;
    m_committed = 0;
    m_stageFailure = nullptr;
    m_commitFailure = nullptr;
    m_state = State::Open;
}

void BackgroundBatch::stopThread() noexcept {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_state == State::Open || m_state == State::Closed)
            m_state = State::Discarding;
    }
    m_changed.notify_all();
    m_thread.join();
}

} // namespace platform
