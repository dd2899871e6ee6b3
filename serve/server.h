// The cover server: HTTP on worker threads, covers drawn one at a time on the
// main thread (the window the renderer builds is made of toolkit widgets,
// which live on the thread of the QApplication).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace serve {

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port, printed once bound
    bool reusePort = false; // several processes on one port (--workers)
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
    // Connections served at once. Most of them wait, for a cover or for a
    // slow client, so there are many: 32 stalled clients must not starve
    // the others (a thread is a stack and a blocked read, nothing more).
    int threads = 64;
    // Seconds a client may stay silent while it sends its request, or while
    // it takes the answer.
    int readTimeout = 5;
    int writeTimeout = 5;
    // Encoded covers kept for GET requests, in bytes.
    std::size_t cacheBytes = 64u * 1024 * 1024;
};

// Serves until SIGTERM or SIGINT arrives on `signalFd` (a signalfd with those
// signals blocked): then it takes no new connections, finishes the requests
// it holds and returns 0. Returns 1 when it can't listen. A QApplication must
// exist on the calling thread.
int run(const Settings& settings, int signalFd);

} // namespace serve
