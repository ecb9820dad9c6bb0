// Makes writes fail part-way, which permissions cannot do when the tests run as root.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kelm::test {

/// A disk that is full for files beyond a size.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        const rlimit limit{bytes, oldLimit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
    }

private:
    void (*const oldHandler)(int);
    rlimit oldLimit{};
};

} // namespace kelm::test
