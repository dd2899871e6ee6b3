// The server's figures in the Prometheus text format (GET /metrics): requests
// by route and status, the seconds covers take to draw (a histogram), covers
// waiting, GET-cache hits and misses, bytes sent, and resident memory.
//
// The counters live in one block of memory shared by every process of a
// server (made before --workers forks), so whichever worker a scrape reaches
// answers for them all: a scraper sees one server, however many processes it
// runs. Every field is a lock-free atomic; no worker ever waits on another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace serve {

class Metrics {
public:
    enum class Route { Page, Cover, CoverJpeg, PostCover, Health, Metrics, Icon, Other };
    static constexpr int kRoutes = 8;
    static constexpr int kMaxProcesses = 256;
    // Upper bounds of the drawing-time buckets, in seconds.
    static constexpr double kBuckets[] = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};
    static constexpr int kBucketCount = sizeof(kBuckets) / sizeof(kBuckets[0]);

    // Maps the shared block; false when the system refuses (the server then
    // runs without metrics rather than not at all).
    bool create();
    bool ready() const { return block_ != nullptr; }

    // Called in each process that serves (the supervisor's children, or the
    // one process): it takes a slot for its queue depth and memory.
    void enterProcess(pid_t pid);
    void leaveProcess();

    static Route routeOf(std::string_view method, std::string_view path);
    void request(Route route, int status, std::uint64_t bytesOut);
    void drawn(double seconds);
    void cacheHit();
    void cacheMiss();
    void setQueueDepth(int depth);

    // The exposition text, version 0.0.4.
    std::string render() const;

private:
    struct Block;
    Block* block_ = nullptr;
    int slot_ = -1;
};

} // namespace serve
