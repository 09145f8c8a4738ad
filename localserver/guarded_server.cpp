#include "guarded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace localserver {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits are cut into slices so a stopping server is noticed soon.
constexpr milliseconds kWaitSlice{100};
// How long the rest of a refused body is taken in and dropped after the answer.
constexpr milliseconds kLingerAfterRefusal{5000};

void numericAddress(const sockaddr_storage &address, socklen_t length, std::string &ip, int &port)
{
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, host.data(), host.size(),
                    service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host.data();
        port = std::atoi(service.data());
    }
}

// One connection's socket as httplib reads and writes it, with the deadline of the request
// being read.
class PacedStream : public httplib::Stream
{
public:
    PacedStream(int fd, const GuardedServer::Limits &limits, milliseconds readTimeout,
                milliseconds writeTimeout, const std::atomic<socket_t> &listener)
        : m_fd(fd), m_limits(limits), m_readTimeout(readTimeout), m_writeTimeout(writeTimeout),
          m_listener(listener)
    {
    }

    // Waits (up to `idle`) for the first byte of the next request and starts its clock.
    bool awaitRequest(milliseconds idle)
    {
        if (m_bufferStart == m_bufferEnd && !waitFor(POLLIN, Clock::now() + idle))
            return false;
        m_started = Clock::now();
        m_delivered = 0;
        m_headDone = false;
        m_bodyFollows = true;
        m_closeAfterResponse = false;
        return true;
    }
    void headAccepted(bool bodyFollows)
    {
        m_headDone = true;
        m_bodyFollows = bodyFollows;
    }
    void closeAfterResponse() { m_closeAfterResponse = true; }
    bool mustClose() const { return m_closeAfterResponse || m_refused; }

    // A client may still be sending the body it was refused: reading and dropping it for a
    // moment after the answer lets the client take that answer in, where closing at once would
    // meet its data with a reset and lose the answer.
    void lingerIfRefused()
    {
        if (!m_closeAfterResponse)
            return;
        ::shutdown(m_fd, SHUT_WR);
        const auto until = Clock::now() + kLingerAfterRefusal;
        while (waitFor(POLLIN, until))
            if (receive(m_buffer.data(), m_buffer.size()) <= 0)
                return;
    }

    bool is_readable() const override
    {
        return m_bufferStart < m_bufferEnd || waitFor(POLLIN, readDeadline());
    }
    bool is_writable() const override { return waitFor(POLLOUT, Clock::now() + m_writeTimeout); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!m_bodyFollows)
            return 0;
        if (!m_headDone && m_delivered >= m_limits.headLimitBytes) {
            m_refused = true; // a head this long is not a request
            return -1;
        }
        if (m_bufferStart == m_bufferEnd) {
            if (!is_readable()) {
                m_refused = true; // too slow: the connection ends with this request
                return -1;
            }
            const ssize_t received = receive(m_buffer.data(), m_buffer.size());
            if (received <= 0)
                return received;
            m_bufferStart = 0;
            m_bufferEnd = size_t(received);
        }
        const size_t n = std::min(size, m_bufferEnd - m_bufferStart);
        std::memcpy(ptr, m_buffer.data() + m_bufferStart, n);
        m_bufferStart += n;
        m_delivered += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t sent;
        do {
            sent = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getpeername(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            numericAddress(address, length, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            numericAddress(address, length, ip, port);
    }
    socket_t socket() const override { return m_fd; }

private:
    // The request must be in by its start allowance plus a second per minBytesPerSecond.
    Clock::time_point readDeadline() const
    {
        const auto earned = milliseconds(m_delivered * 1000 / m_limits.minBytesPerSecond);
        return std::min(m_started + m_limits.startAllowance + earned, Clock::now() + m_readTimeout);
    }

    bool waitFor(short events, Clock::time_point deadline) const
    {
        for (;;) {
            if (m_listener == INVALID_SOCKET)
                return false; // the server is stopping
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd entry{m_fd, events, 0};
            const int ready = ::poll(&entry, 1, int(std::min(left, kWaitSlice).count()));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    ssize_t receive(char *into, size_t size)
    {
        ssize_t received;
        do {
            received = ::recv(m_fd, into, size, 0);
        } while (received < 0 && errno == EINTR);
        return received;
    }

    int m_fd;
    const GuardedServer::Limits &m_limits;
    milliseconds m_readTimeout;
    milliseconds m_writeTimeout;
    const std::atomic<socket_t> &m_listener;

    std::array<char, 16 * 1024> m_buffer{};
    size_t m_bufferStart = 0;
    size_t m_bufferEnd = 0;

    Clock::time_point m_started = Clock::now();
    size_t m_delivered = 0;
    bool m_headDone = false;
    bool m_bodyFollows = true;
    bool m_closeAfterResponse = false;
    bool m_refused = false;
};

// The stream of the request this worker thread is serving.
thread_local PacedStream *t_stream = nullptr;

} // namespace

GuardedServer::GuardedServer(Limits limits) : m_limits(limits)
{
    new_task_queue = [workers = limits.workers] { return new httplib::ThreadPool(workers); };
}

void GuardedServer::headAccepted(bool bodyFollows)
{
    if (t_stream)
        t_stream->headAccepted(bodyFollows);
}

void GuardedServer::closeAfterResponse(httplib::Response &response)
{
    response.set_header("Connection", "close");
    if (t_stream)
        t_stream->closeAfterResponse();
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    PacedStream stream(sock, m_limits, std::chrono::seconds(read_timeout_sec_),
                       std::chrono::seconds(write_timeout_sec_), svr_sock_);
    t_stream = &stream;
    bool served = true;
    for (size_t count = 0; count < keep_alive_max_count_; ++count) {
        if (!stream.awaitRequest(std::chrono::seconds(keep_alive_timeout_sec_)))
            break;
        bool connectionClosed = false;
        const bool last = count + 1 == keep_alive_max_count_;
        served = process_request(stream, last, connectionClosed, nullptr);
        if (!served || connectionClosed || stream.mustClose())
            break;
    }
    t_stream = nullptr;
    stream.lingerIfRefused();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

} // namespace localserver
