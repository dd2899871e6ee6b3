/*
 * Keeps the server's figures in one block of anonymous shared memory, so that every process made
 * by fork() after create() adds to the same atomic counters and any one of them can print the
 * whole set in the Prometheus text format. Each process takes a slot for its pid and queue depth
 * with enterProcess() and gives it back with leaveProcess(). Without the block (create() failed or
 * was not called), every recording call does nothing and render() returns an empty string.
 */
#include "serve/metrics.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <new>

namespace serve {

namespace {

// Rows are indexed by the status itself, so rows 0 to 99 stay unused; request() counts any status
// outside 100..599 as 500.
constexpr int kStatuses = 600; // HTTP status codes are three digits, 100..599
// render() labels row r with kRouteNames[r], so this order must follow the integer values of
// Route.
constexpr const char* kRouteNames[Metrics::kRoutes] = {"/",        "/cover.png", "/cover.jpg",   "/cover",
                                                       "/healthz", "/metrics",   "/favicon.ico", "other"};

using Counter = std::atomic<std::uint64_t>;
// The counters are shared between processes, where only lock-free atomics work with no lock of one
// process's own.
static_assert(Counter::is_always_lock_free, "the shared block needs lock-free counters");

// Resident memory of one process, from /proc (0 when it has gone).
std::uint64_t residentBytes(pid_t pid)
{
    char path[64];
    // statm's second field is the resident size in pages: 3000 pages at 4096 bytes come to
    // 12288000 bytes. A process that has gone has no file, the read fails, and 0 comes back.
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    std::ifstream in(path);
    std::uint64_t size = 0, resident = 0;
    if (!(in >> size >> resident))
        return 0;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void appendf(std::string& out, const char* format, auto... args)
{
    char line[256];
    // snprintf returns the length it wanted, not what fit, so a longer line is appended cut to its
    // first 255 characters; an encoding error (negative) appends nothing.
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0)
        out.append(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

} // namespace

struct Metrics::Block {
    Counter requests[kRoutes][kStatuses];
    Counter bytesOut;
    // drawn() puts a time into the first bucket whose bound it does not exceed, or into this last
    // slot past every bound.
    Counter drawBuckets[kBucketCount + 1]; // the last one is +Inf
    Counter drawCount;
    Counter drawMicroseconds;
    Counter cacheHits;
    Counter cacheMisses;
    struct Process {
        std::atomic<pid_t> pid;
        std::atomic<int> queueDepth;
    } processes[kMaxProcesses];
};

bool Metrics::create()
{
    // MAP_SHARED with no file: pages that children made later by fork() share with this process
    // rather than copy.
    void* memory = ::mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    // Anonymous shared memory comes zeroed: every counter starts at 0.
    block_ = new (memory) Block;
    return true;
}

void Metrics::enterProcess(pid_t pid)
{
    if (!block_)
        return;
    for (int i = 0; i < kMaxProcesses; ++i) {
        // The first compare_exchange takes an empty slot; when it fails it loads the holder's pid
        // into `expected`, and a holder that kill(pid, 0) finds gone is replaced by a second
        // compare_exchange, which fails if another process took the slot meanwhile. With every
        // slot held, slot_ is left unchanged.
        pid_t expected = 0;
        auto& p = block_->processes[i];
        // A slot left by a worker that died is taken again.
        if (p.pid.compare_exchange_strong(expected, pid)
            || (expected != pid && ::kill(expected, 0) != 0 && p.pid.compare_exchange_strong(expected, pid))) {
            p.queueDepth = 0;
            slot_ = i;
            return;
        }
    }
}

void Metrics::leaveProcess()
{
    if (block_ && slot_ >= 0) {
        block_->processes[slot_].queueDepth = 0;
        block_->processes[slot_].pid = 0;
        slot_ = -1;
    }
}

Metrics::Route Metrics::routeOf(std::string_view method, std::string_view path)
{
    if (path == "/")
        return Route::Page;
    if (path == "/cover.png")
        return Route::Cover;
    if (path == "/cover.jpg")
        return Route::CoverJpeg;
    if (path == "/favicon.ico")
        return Route::Icon;
    if (path == "/cover" && method == "POST")
        return Route::PostCover;
    if (path == "/healthz")
        return Route::Health;
    if (path == "/metrics")
        return Route::Metrics;
    return Route::Other;
}

void Metrics::request(Route route, int status, std::uint64_t bytesOut)
{
    if (!block_)
        return;
    // Keeps the index within the table, e.g. a status of 0 or 600 is counted as 500.
    if (status < 100 || status >= kStatuses)
        status = 500;
    block_->requests[static_cast<int>(route)][status].fetch_add(1, std::memory_order_relaxed);
    block_->bytesOut.fetch_add(bytesOut, std::memory_order_relaxed);
}

void Metrics::drawn(double seconds)
{
    if (!block_)
        return;
    int bucket = 0;
    // A time equal to a bound counts in that bucket, as Prometheus's "le" means.
    while (bucket < kBucketCount && seconds > kBuckets[bucket])
        ++bucket;
    block_->drawBuckets[bucket].fetch_add(1, std::memory_order_relaxed);
    block_->drawCount.fetch_add(1, std::memory_order_relaxed);
    // Stored as whole microseconds, rounded: 0.0123456 s adds 12346.
    block_->drawMicroseconds.fetch_add(static_cast<std::uint64_t>(seconds * 1e6 + 0.5), std::memory_order_relaxed);
}

void Metrics::cacheHit()
{
    if (block_)
        block_->cacheHits.fetch_add(1, std::memory_order_relaxed);
}

void Metrics::cacheMiss()
{
    if (block_)
        block_->cacheMisses.fetch_add(1, std::memory_order_relaxed);
}

void Metrics::setQueueDepth(int depth)
{
    if (block_ && slot_ >= 0)
        block_->processes[slot_].queueDepth.store(depth, std::memory_order_relaxed);
}

std::string Metrics::render() const
{
    std::string out;
    if (!block_)
        return out;
    const Block& b = *block_;

    out += "# HELP covermaker_http_requests_total Requests answered, by route and status.\n"
           "# TYPE covermaker_http_requests_total counter\n";
    // Only the route and status pairs seen at least once are printed.
    for (int r = 0; r < kRoutes; ++r)
        for (int s = 100; s < kStatuses; ++s)
            if (const auto n = b.requests[r][s].load(std::memory_order_relaxed))
                appendf(out, "covermaker_http_requests_total{route=\"%s\",status=\"%d\"} %" PRIu64 "\n", kRouteNames[r],
                        s, n);

    out += "# HELP covermaker_http_response_bytes_total Bytes of answers sent, headers excluded.\n"
           "# TYPE covermaker_http_response_bytes_total counter\n";
    appendf(out, "covermaker_http_response_bytes_total %" PRIu64 "\n", b.bytesOut.load());

    out += "# HELP covermaker_draw_seconds Time to draw and encode one new cover.\n"
           "# TYPE covermaker_draw_seconds histogram\n";
    std::uint64_t cumulative = 0;
    // Prometheus buckets are cumulative, so each line adds its own count to those of the buckets
    // below it.
    for (int i = 0; i <= kBucketCount; ++i) {
        cumulative += b.drawBuckets[i].load(std::memory_order_relaxed);
        if (i < kBucketCount)
            appendf(out, "covermaker_draw_seconds_bucket{le=\"%g\"} %" PRIu64 "\n", kBuckets[i], cumulative);
        else
            appendf(out, "covermaker_draw_seconds_bucket{le=\"+Inf\"} %" PRIu64 "\n", cumulative);
    }
    appendf(out, "covermaker_draw_seconds_sum %.6f\n", b.drawMicroseconds.load() / 1e6);
    // The count is the +Inf bucket's, so that the two always agree even
    // while another process is adding to them.
    appendf(out, "covermaker_draw_seconds_count %" PRIu64 "\n", cumulative);

    out += "# HELP covermaker_cache_hits_total GET covers answered from the cache.\n"
           "# TYPE covermaker_cache_hits_total counter\n";
    appendf(out, "covermaker_cache_hits_total %" PRIu64 "\n", b.cacheHits.load());
    out += "# HELP covermaker_cache_misses_total GET covers that had to be drawn.\n"
           "# TYPE covermaker_cache_misses_total counter\n";
    appendf(out, "covermaker_cache_misses_total %" PRIu64 "\n", b.cacheMisses.load());

    int depth = 0, processes = 0;
    std::uint64_t resident = 0;
    // Sums only the slots whose process still answers in /proc; the queue depth of a slot that was
    // never filled is not read.
    for (const auto& p : b.processes) {
        const pid_t pid = p.pid.load();
        if (pid <= 0)
            continue;
        const auto bytes = residentBytes(pid);
        if (bytes == 0)
            continue; // a worker that has died and not yet been replaced
        ++processes;
        depth += p.queueDepth.load();
        resident += bytes;
    }
    out += "# HELP covermaker_queue_depth Covers waiting to be drawn or being drawn, in all processes.\n"
           "# TYPE covermaker_queue_depth gauge\n";
    appendf(out, "covermaker_queue_depth %d\n", depth);
    out += "# HELP covermaker_processes Server processes drawing covers.\n"
           "# TYPE covermaker_processes gauge\n";
    appendf(out, "covermaker_processes %d\n", processes);
    out += "# HELP process_resident_memory_bytes Resident memory of all the server's processes.\n"
           "# TYPE process_resident_memory_bytes gauge\n";
    appendf(out, "process_resident_memory_bytes %" PRIu64 "\n", resident);
    return out;
}

} // namespace serve
