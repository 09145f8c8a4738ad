#pragma once

// What every fuzz target shares: the input as Qt bytes and a check that stops the run, naming
// the broken invariant, so libFuzzer keeps the input as a crash.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as a sequence of messages, one per line: a single input then covers what a parser
// keeps between messages.
inline QList<QByteArray> lines(const uint8_t *data, size_t size)
{
    return bytes(data, size).split('\n');
}

[[noreturn]] inline void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? void() : fuzz::fail(#condition, __FILE__, __LINE__))
