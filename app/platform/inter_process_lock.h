#pragma once

#include "vellora_app_export.h"

#include <QString>

#include <memory>

// An exclusive lock shared by every process of the user: flock(2) on `path`, a file created
// with mode 0600 when missing. Held until destroyed; the death of the process releases it too.
class VELLORA_APP_EXPORT InterProcessLock
{
public:
    // Waits until the lock is free (run it off the GUI thread). Throws AppError when the file
    // cannot be opened or locked.
    explicit InterProcessLock(const QString &path);
    // The lock when it is free now; nullptr when another holds it. Throws AppError when the file
    // cannot be opened or locked.
    static std::unique_ptr<InterProcessLock> tryToTake(const QString &path);
    ~InterProcessLock();

    InterProcessLock(const InterProcessLock &) = delete;
    InterProcessLock &operator=(const InterProcessLock &) = delete;

private:
    // Owns `fd`, which holds the lock.
    explicit InterProcessLock(int fd) : m_fd(fd) {}

    int m_fd = -1;
};
