#include "inter_process_lock.h"

#include "app_error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what, const QString &path, int error)
{
    throw AppError(QStringLiteral("Cannot %1 %2: %3")
                       .arg(QLatin1String(what), path, QString::fromLocal8Bit(strerror(error))));
}

int openLockFile(const QString &path)
{
    // Close-on-exec: a child we start must not hold the lock on after we let it go.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("open", path, errno);
    return fd;
}

// flock(2) on `fd`, again when a signal interrupts it; 0 or the error.
int lock(int fd, int operation)
{
    while (::flock(fd, operation) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

} // namespace

InterProcessLock::InterProcessLock(const QString &path) : m_fd(openLockFile(path))
{
    if (const int error = lock(m_fd, LOCK_EX)) {
        ::close(m_fd);
        fail("lock", path, error);
    }
}

std::unique_ptr<InterProcessLock> InterProcessLock::tryToTake(const QString &path)
{
    const int fd = openLockFile(path);
    const int error = lock(fd, LOCK_EX | LOCK_NB);
    if (error == 0)
        return std::unique_ptr<InterProcessLock>(new InterProcessLock(fd));
    ::close(fd);
    if (error == EWOULDBLOCK)
        return nullptr;
    fail("lock", path, error);
}

InterProcessLock::~InterProcessLock()
{
    ::close(m_fd); // releases the lock
}
