#pragma once
// A file descriptor that is closed when its holder goes.
#include <unistd.h>
#include <utility>

namespace os {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(UniqueFd&& other) noexcept : fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd; }
    int Release() { return std::exchange(fd, -1); }
    void Reset(int other = -1)
    {
        Close();
        fd = other;
    }
    // False when close reports a failure (a write the kernel could not finish).
    bool Close()
    {
        if (fd < 0)
            return true;
        return ::close(std::exchange(fd, -1)) == 0;
    }

private:
    int fd;
};

} // namespace os
