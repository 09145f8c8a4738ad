// The ".env" configuration file. DotEnv reads only from a path, so the input is handed over as
// an anonymous in-memory file: nothing touches the disk. A file is taken with every required key
// set, or refused with a message; every value read back is text the file contains (the parser
// cuts, never invents; the file is read as text, so carriage returns are gone).

#include "dot_env.h"
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The keys the App reads, and two a file may easily break: one empty, one with a space.
const QStringList probedKeys{QStringLiteral("AUTH0_DOMAIN"), QStringLiteral("AUTH0_CLIENT_ID"),
                             QStringLiteral("AUTH0_CUSTOM_SCHEME"), QString(),
                             QStringLiteral("export AUTH0_DOMAIN")};

// A file of `bytes` that lives in memory; closed with the object.
class MemoryFile
{
public:
    explicit MemoryFile(const QByteArray &bytes) : m_fd(memfd_create("dot_env", 0))
    {
        FUZZ_CHECK(m_fd >= 0 &&
                   write(m_fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size()));
    }
    ~MemoryFile() { close(m_fd); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const MemoryFile file(bytes);
    QString error;
    const std::optional<DotEnv> env = DotEnv::loadFile(file.path(), &error);
    if (!env) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    for (const QString &key : DotEnv::requiredKeys())
        FUZZ_CHECK(!env->value(key).trimmed().isEmpty());
    const QString text = QString::fromUtf8(QByteArray(bytes).replace('\r', ""));
    for (const QString &key : probedKeys)
        FUZZ_CHECK(!env->contains(key) || text.contains(env->value(key)));
    return 0;
}
