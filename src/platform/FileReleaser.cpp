#include "platform/FileReleaser.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

std::size_t holdingBound() {
    static const std::size_t bound = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::size_t{0};
        return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur / 4, 1024));
    }();
    return bound;
}

} // namespace

FileReleaser::~FileReleaser() {
    release();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_handed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : m_releasing)
        close(fd);
}

void FileReleaser::hold(const std::filesystem::path& path) noexcept {
    if (m_holding >= holdingBound())
        return;
    // A path descriptor keeps the file without reading rights, and never opens a device or FIFO.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    try {
        m_held.push_back(fd);
        ++m_holding;
    } catch (const std::bad_alloc&) {
        ::close(fd);
    }
}

void FileReleaser::close(int fd) noexcept {
    ::close(fd);
    --m_holding;
}

void FileReleaser::release() noexcept {
    if (m_held.empty())
        return;
    try {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { serve(); });
        {
            const std::lock_guard lock(m_mutex);
            m_releasing.insert(m_releasing.end(), m_held.begin(), m_held.end());
        }
        m_held.clear();
        m_handed.notify_one();
    } catch (const std::exception&) {
        // No thread or no memory to spare: the files are let go of here.
        for (const int fd : std::exchange(m_held, {}))
            close(fd);
    }
}

void FileReleaser::serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_handed.wait(lock, [this] { return m_stopping || !m_releasing.empty(); });
        if (m_releasing.empty())
            return;
        const std::deque<int> batch = std::exchange(m_releasing, {});
        lock.unlock();
        for (const int fd : batch)
            close(fd);
        lock.lock();
    }
}

} // namespace platform
