// A full disk without mounting one: while it lives, no file of this process
// can grow past `bytes` (RLIMIT_FSIZE); a write beyond fails with EFBIG
// instead of raising SIGXFSZ.
#ifndef FILESIZELIMIT_H
#define FILESIZELIMIT_H

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ok = ::getrlimit(RLIMIT_FSIZE, &previous) == 0;
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        ok = ok && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (ok)
            ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return ok; }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
    bool ok = false;
};

#endif
