// The cover server: HTTP on one event-driven thread (a slow client costs a
// connection's buffer, never a thread), covers drawn one at a time on the
// main thread (the window the renderer builds is made of toolkit widgets,
// which live on the thread of the QApplication).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace serve {

class Metrics;

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port, printed once bound
    // Each of the six texts, in characters (code points).
    std::size_t maxTextChars = 1000;
    // A request body (the whole multipart upload).
    std::size_t maxBodyBytes = 20u * 1024 * 1024;
    // A posted picture, width times height. Well under the decoders' own
    // 64 megapixels: a 16-megapixel photo is far beyond what the 560x816
    // cover can show, and it bounds the memory and time one upload costs.
    std::uint64_t maxPicturePixels = 16ull * 1024 * 1024;
    // Covers waiting to be drawn; beyond this a request gets 503.
    int queueLimit = 32;
    // Bytes held for posted pictures: bodies being received, and the
    // pictures waiting to be drawn with what their decoding will take.
    // Beyond it a request gets 503 with Retry-After.
    std::uint64_t pictureBudgetBytes = 512ull * 1024 * 1024;
    // Connections at once, in all and from one client address (0: no
    // limit for one address, as behind a reverse proxy).
    int maxConnections = 2048;
    int maxConnectionsPerClient = 64;
    // The whole request header block; beyond it 431 and the connection is
    // closed. Also the memory one connection may hold for its request.
    std::size_t maxHeaderBytes = 64 * 1024;
    // A request's headers must have arrived this long after the connection
    // opened or the answer before went out; its body, after the same grace,
    // at least minBytesPerSecond on average. The answer leaves at that rate
    // too. Otherwise the connection is closed.
    int headerSeconds = 10;
    std::size_t minBytesPerSecond = 16 * 1024;
    // After SIGTERM: requests still arriving this long after it are cut off.
    int graceSeconds = 5;
    // Encoded covers kept for GET requests, in bytes.
    std::size_t cacheBytes = 64u * 1024 * 1024;
    // Where people reach the server ("https://covers.example.org"), for the
    // links a page gives (see publicBase() in page.h). Empty: from each
    // request's Host header, or the address it came in on.
    std::string publicBase;
};

// Why the page built into the program can't be answered (its markers are
// missing or doubled), or an empty string.
std::string pageProblem();

// A listening socket: made here (bound and listening, close-on-exec), or -1
// with a message on the error output.
int listenOn(const std::string& host, int port);

// The socket a service manager passed (LISTEN_FDS / LISTEN_PID naming this
// process), or -1; the variables are then removed, so no child takes them
// for its own.
int inheritedSocket();

// Builds the cover window and then serves on `listenFd` until SIGTERM or
// SIGINT arrives on `signalFd` (a signalfd with those signals blocked): then
// it takes no new connections, finishes the requests it holds, cuts off
// those still arriving after the grace, and returns 0. Returns 1 when the
// window can't be built or the HTTP side can't start. A QApplication must
// exist on the calling thread. Its figures go to `metrics` (GET /metrics),
// which the processes of one server share.
int run(const Settings& settings, int listenFd, int signalFd, Metrics& metrics);

} // namespace serve
