#pragma once

#include <httplib.h>

#include <chrono>

namespace localserver {

// httplib's server with its connections under deadlines. httplib's read timeout only bounds the
// pause between two reads, so a client trickling a byte now and then would hold a worker for
// as long as it liked; here every request must arrive at a minimum pace (a start allowance plus
// one second per minBytesPerSecond received) and its head within headLimitBytes, or its
// connection is dropped. Connections are served by a pool of `workers` threads.
class GuardedServer : public httplib::Server
{
public:
    struct Limits
    {
        std::chrono::milliseconds startAllowance{10000};
        size_t minBytesPerSecond = 64 * 1024;
        size_t headLimitBytes = 64 * 1024;
        size_t workers = 32;
    };

    explicit GuardedServer(Limits limits);

    // Called from a route (on the thread serving the request): the head has been read and is in
    // order. Without `bodyFollows` (no length and not chunked) the body is empty, as HTTP/1.1
    // has it, where httplib would wait for one until the connection closed.
    static void headAccepted(bool bodyFollows);
    // Called from a route: the connection closes after this response, since the rest of the body
    // was refused and must not be read as the next request.
    static void closeAfterResponse(httplib::Response &response);

private:
    bool process_and_close_socket(socket_t sock) override;

    Limits m_limits;
};

} // namespace localserver
