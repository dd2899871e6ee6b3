#include "serve/server.h"

#include "serve/metrics.h"
#include "serve/page.h"

#include "app/identity.h"
#include "assets/assets.h"
#include "assets/cover_styles.h"
#include "cover/picture/kind_names.h"
#include "cover/picture/picture.h"
#include "cover/picture/probe.h"
#include "cover/picture/refusal.h"
#include "render/renderer.h"
#include "render/text_keys.h"

#include <microhttpd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

extern const unsigned char serve_page_data[];
extern const std::size_t serve_page_data_size;

namespace serve {

namespace {

using Clock = std::chrono::steady_clock;

// What decoding a picture scaled to the cover's frame as it is read holds at
// most: the 560 x 816 frame and some rows, with room to spare.
constexpr std::uint64_t kFittedDecodeBytes = 8ull * 1024 * 1024;

// The longest request address taken, as proxies and browsers take them:
// long texts belong in a POST.
constexpr std::size_t kMaxUriBytes = 8192;

// What a posted picture may be, for the messages that refuse one.
const std::string kKindsTaken = cover::picture::kindsInWords(true);
const std::string kKnownFields = render::textKeyList() + ", format, fit, scale, style";

// The server's own refusals: status, the stable code a program can test
// and the sentence people read. Picture refusals come from the picture
// side's table.
struct Refusal {
    int status = 0;
    std::string code;
    std::string message;
};

Refusal refusal(int status, const char* code, std::string message)
{
    return Refusal{status, code, std::move(message)};
}

// ---------------------------------------------------------------------------
// Connections and their deadlines.

// Where a connection is in its request. The deadlines hang on this.
enum class Phase {
    Waiting, // for a request (new, or after an answer): its headers are due
    Headers, // the request line arrived; the headers are due
    Body, // the handler took the headers; the body arrives
    Drawing, // the request is complete and waits for its cover
    Answering, // the answer is queued and leaves
};

struct Connection {
    int fd = -1;
    Phase phase = Phase::Waiting;
    Clock::time_point since; // when the phase began
    std::uint64_t bytes = 0; // body received (Body) or answer size (Answering)
    bool cut = false; // shut down by us; MHD will close it
};

// Every open connection, by MHD's handle, and the one thread that cuts off
// those past their deadline by shutting their socket down: MHD then sees
// the end of the stream and closes the connection itself. MHD reports a
// connection closed before it closes the socket, and both sides hold the
// lock, so a socket is never shut down after its number could be reused.
class Connections {
public:
    explicit Connections(const Settings& settings)
        : headerTime_(std::chrono::seconds(settings.headerSeconds))
        , minRate_(static_cast<double>(settings.minBytesPerSecond))
        , grace_(std::chrono::seconds(settings.graceSeconds))
    {
        reaper_ = std::thread([this] { reap(); });
    }

    ~Connections()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        reaper_.join();
    }

    void opened(MHD_Connection* c, int fd)
    {
        std::lock_guard lock(mutex_);
        auto& conn = open_[c];
        conn.fd = fd;
        conn.phase = Phase::Waiting;
        conn.since = Clock::now();
    }

    void closed(MHD_Connection* c)
    {
        std::lock_guard lock(mutex_);
        open_.erase(c);
    }

    void enter(MHD_Connection* c, Phase phase, std::uint64_t bytes = 0)
    {
        std::lock_guard lock(mutex_);
        const auto it = open_.find(c);
        if (it == open_.end())
            return;
        // The request line is part of the request's headers: their time
        // runs on from when the connection began waiting.
        if (!(phase == Phase::Headers && it->second.phase == Phase::Waiting))
            it->second.since = Clock::now();
        it->second.phase = phase;
        it->second.bytes = bytes;
    }

    void received(MHD_Connection* c, std::uint64_t bytes)
    {
        std::lock_guard lock(mutex_);
        const auto it = open_.find(c);
        if (it != open_.end())
            it->second.bytes += bytes;
    }

    // From now on: idle connections are closed, those still sending their
    // request are closed after the grace, answers are finished.
    void stop()
    {
        std::lock_guard lock(mutex_);
        stopAt_ = Clock::now();
        wake_.notify_all();
    }

    bool cut(MHD_Connection* c)
    {
        std::lock_guard lock(mutex_);
        const auto it = open_.find(c);
        return it != open_.end() && it->second.cut;
    }

    std::size_t count()
    {
        std::lock_guard lock(mutex_);
        return open_.size();
    }

private:
    // Whether a connection is past what it may take, at `now`.
    bool overdue(const Connection& conn, Clock::time_point now) const
    {
        const double seconds = std::chrono::duration<double>(now - conn.since).count();
        switch (conn.phase) {
        case Phase::Waiting:
            // Idle means nothing sent: a request already in the socket,
            // not yet read because the connection was only just taken, is
            // a request in hand and gets the grace like one being read.
            if (stopAt_ && unread(conn.fd) == 0)
                return true;
            [[fallthrough]];
        case Phase::Headers:
            if (stopAt_ && now - *stopAt_ >= grace_)
                return true;
            return now - conn.since >= headerTime_;
        case Phase::Body: {
            if (stopAt_ && now - *stopAt_ >= grace_)
                return true;
            // The body's first seconds are free; after them it must keep up
            // the rate from its start.
            const double owed = (seconds - std::chrono::duration<double>(headerTime_).count()) * minRate_;
            return owed > static_cast<double>(conn.bytes);
        }
        case Phase::Drawing: return false; // bounded by the queue
        case Phase::Answering: {
            const double allowed =
                std::chrono::duration<double>(headerTime_).count() + static_cast<double>(conn.bytes) / minRate_;
            if (stopAt_ && now - *stopAt_ >= grace_ && seconds > 2)
                return true;
            return seconds > allowed;
        }
        }
        return false;
    }

    static int unread(int fd)
    {
        int n = 0;
        return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
    }

    void reap()
    {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            const auto now = Clock::now();
            for (auto& [c, conn] : open_) {
                if (!conn.cut && overdue(conn, now)) {
                    conn.cut = true;
                    ::shutdown(conn.fd, SHUT_RDWR);
                }
            }
        }
    }

    const Clock::duration headerTime_;
    const double minRate_;
    const Clock::duration grace_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<MHD_Connection*, Connection> open_;
    std::optional<Clock::time_point> stopAt_;
    bool quit_ = false;
    std::thread reaper_;
};

// ---------------------------------------------------------------------------
// Drawing.

struct Request;

// Covers are drawn on the main thread, one at a time, in the order asked.
// The HTTP thread suspends the connection and hands the request over; when
// it is drawn the connection is resumed and answered. When `limit` requests
// are already waiting or being drawn, a new one is refused at once.
class Drawer {
public:
    struct Job {
        render::Request request;
        const char* format = "png";
        MHD_Connection* connection = nullptr;
        // Filled on the main thread, read once the connection is resumed.
        QByteArray bytes;
        cover::picture::Refusal refusal;
        QString error;
        std::string cut; // the keys of the texts cut, "subject,volume"
    };

    Drawer(int limit, render::CoverWindow& window, Metrics& metrics)
        : limit_(limit)
        , window_(window)
        , metrics_(metrics)
    {
    }

    bool submit(Job* job)
    {
        {
            std::lock_guard lock(mutex_);
            if (pending_ >= limit_)
                return false;
            ++pending_;
            jobs_.push_back(job);
            metrics_.setQueueDepth(pending_);
        }
        QMetaObject::invokeMethod(
            qApp, [this] { drain(); }, Qt::QueuedConnection);
        return true;
    }

    int pending()
    {
        std::lock_guard lock(mutex_);
        return pending_;
    }

private:
    // Main thread only. The renderer lets the toolkit process its events,
    // which may run a later drain() inside this one: that one returns at
    // once and this loop takes its job.
    void drain()
    {
        if (draining_)
            return;
        draining_ = true;
        for (;;) {
            Job* job = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty())
                    break;
                job = jobs_.front();
                jobs_.pop_front();
            }
            const auto began = Clock::now();
            render::Drawn drawn = window_.draw(job->request);
            job->refusal = std::move(drawn.refusal);
            job->error = drawn.error;
            if (!drawn.cover.isNull()) {
                job->bytes = render::encodeCover(drawn.cover, job->format, job->error);
                job->cut = render::cutKeys(drawn.outcome);
                metrics_.drawn(std::chrono::duration<double>(Clock::now() - began).count());
            }
            job->request = {};
            {
                std::lock_guard lock(mutex_);
                --pending_;
                metrics_.setQueueDepth(pending_);
            }
            MHD_resume_connection(job->connection);
        }
        draining_ = false;
    }

    std::mutex mutex_;
    std::deque<Job*> jobs_;
    int pending_ = 0;
    const int limit_;
    bool draining_ = false;
    render::CoverWindow& window_;
    Metrics& metrics_;
};

// An encoded cover and the texts its places cut.
struct Cover {
    QByteArray bytes;
    std::string cut;
};

// Encoded GET covers, the least recently used dropped first, at most
// `capacity` bytes of them.
class CoverCache {
public:
    explicit CoverCache(std::size_t capacity)
        : capacity_(capacity)
    {
    }

    std::optional<Cover> find(const QByteArray& key)
    {
        std::lock_guard lock(mutex_);
        const auto it = index_.find(key);
        if (it == index_.end())
            return std::nullopt;
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->second;
    }

    void put(const QByteArray& key, const Cover& cover)
    {
        const std::size_t size = static_cast<std::size_t>(cover.bytes.size());
        if (size > capacity_)
            return;
        std::lock_guard lock(mutex_);
        if (index_.count(key))
            return;
        entries_.emplace_front(key, cover);
        index_.emplace(key, entries_.begin());
        used_ += size;
        while (used_ > capacity_) {
            used_ -= static_cast<std::size_t>(entries_.back().second.bytes.size());
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
    }

private:
    using Entry = std::pair<QByteArray, Cover>;
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::unordered_map<QByteArray, std::list<Entry>::iterator> index_;
    std::size_t used_ = 0;
    const std::size_t capacity_;
};

// Bytes held for posted pictures (see Settings::pictureBudgetBytes).
class Budget {
public:
    explicit Budget(std::uint64_t limit)
        : limit_(limit)
    {
    }

    bool take(std::uint64_t bytes)
    {
        std::uint64_t used = used_.load();
        do {
            if (used + bytes > limit_)
                return false;
        } while (!used_.compare_exchange_weak(used, used + bytes));
        return true;
    }

    void give(std::uint64_t bytes) { used_ -= bytes; }

private:
    const std::uint64_t limit_;
    std::atomic<std::uint64_t> used_{0};
};

// ---------------------------------------------------------------------------
// One request.

struct Field {
    std::string value;
    bool tooLong = false;
};

struct Request {
    Clock::time_point start = Clock::now();
    std::string address = "-";
    std::string method = "-";
    std::string path = "-"; // for the log: no query, escaped
    std::size_t uriLength = 0;
    bool handled = false; // the access handler has seen the headers
    int status = 0;
    std::uint64_t bytes = 0;
    bool answered = false;

    // POST /cover
    MHD_PostProcessor* post = nullptr;
    std::uint64_t received = 0;
    std::uint64_t held = 0; // taken from the budget
    std::map<std::string, Field> fields;
    std::string lastKey;
    std::optional<Refusal> formError;

    // GET /cover.png
    QByteArray cacheKey;

    std::unique_ptr<Drawer::Job> job;
    bool drawn = false;

    ~Request()
    {
        if (post)
            MHD_destroy_post_processor(post);
    }
};

// The request's path for the log: the query left out (it holds what people
// write on their covers), anything unprintable escaped, and kept short.
std::string loggedPath(const char* uri)
{
    std::string out;
    const char* end = std::strchr(uri, '?');
    const std::size_t length = end ? static_cast<std::size_t>(end - uri) : std::strlen(uri);
    for (std::size_t i = 0; i < length && i < 200; ++i) {
        const auto u = static_cast<unsigned char>(uri[i]);
        if (u < 0x20 || u >= 0x7f || u == '"' || u == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += static_cast<char>(u);
        }
    }
    if (length > 200)
        out += "...";
    if (end)
        out += "?...";
    return out;
}

std::string addressOf(const sockaddr* addr)
{
    char host[INET6_ADDRSTRLEN] = "-";
    if (!addr)
        return host;
    if (addr->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, host, sizeof host);
    else if (addr->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, host, sizeof host);
    return host;
}

std::string quoted(const QByteArray& hash)
{
    return "\"" + hash.toHex().left(32).toStdString() + "\"";
}

// Whether an If-None-Match header names this entity tag (or is "*").
bool matches(const char* header, const std::string& etag)
{
    if (!header)
        return false;
    const std::string value(header);
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        std::string tag = value.substr(start, end - start);
        const auto first = tag.find_first_not_of(" \t");
        const auto last = tag.find_last_not_of(" \t");
        tag = first == std::string::npos ? "" : tag.substr(first, last - first + 1);
        if (tag.rfind("W/", 0) == 0)
            tag = tag.substr(2);
        if (tag == "*" || tag == etag)
            return true;
        start = end + 1;
    }
    return false;
}

// Whether the client's Accept header puts JSON above plain text.
bool prefersJson(const char* accept)
{
    if (!accept)
        return false;
    double json = -1, text = 0;
    bool textNamed = false;
    const std::string value(accept);
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        std::string item = value.substr(start, end - start);
        double q = 1;
        if (const auto semi = item.find(';'); semi != std::string::npos) {
            const auto qAt = item.find("q=", semi);
            if (qAt != std::string::npos)
                q = std::strtod(item.c_str() + qAt + 2, nullptr);
            item.resize(semi);
        }
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        item = first == std::string::npos ? "" : item.substr(first, last - first + 1);
        for (char& ch : item)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (item == "application/json")
            json = std::max(json, q);
        else if (item == "text/plain" || item == "text/*" || (item == "*/*" && !textNamed)) {
            text = std::max(text, q);
            textNamed = textNamed || item != "*/*";
        }
        start = end + 1;
    }
    return json > 0 && json >= text;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A text field: UTF-8 without NUL, at most the character limit.
std::optional<Refusal> decodeText(const std::string& name, const std::string& value, std::size_t maxChars, QString& out)
{
    if (value.find('\0') != std::string::npos)
        return refusal(400, "text-nul", "text \"" + name + "\" holds a NUL character");
    // Stateless: a sequence cut short at the end is an error, not kept for
    // more input that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
    if (decoder.hasError())
        return refusal(400, "text-not-utf8", "text \"" + name + "\" is not valid UTF-8");
    std::size_t chars = 0;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (!out[i].isLowSurrogate())
            ++chars;
    if (chars > maxChars)
        return refusal(400, "text-too-long",
                       "text \"" + name + "\" has " + std::to_string(chars) + " characters; at most "
                           + std::to_string(maxChars) + " are taken");
    return std::nullopt;
}

// "png" or "jpeg" from the format field, or nullptr.
const char* coverFormat(const std::string& value)
{
    if (value.empty() || value == "png")
        return "png";
    if (value == "jpg" || value == "jpeg")
        return "jpeg";
    return nullptr;
}

// The fields beside the texts, in a query or a form: format (png, jpg),
// fit (0, 1: long texts drawn smaller rather than cut), scale (1, 2:
// 560x816 or 1120x1632) and style (a cover style's subject or pinyin).
// False when `name` is none of them; `error` is set when its value is not
// one of those.
bool optionField(const std::string& name, const std::string& value, Drawer::Job& job, std::optional<Refusal>& error)
{
    if (name == "format") {
        job.format = coverFormat(value);
        if (!job.format)
            error = refusal(400, "bad-format", "format must be png or jpg");
    } else if (name == "fit") {
        if (value != "0" && value != "1")
            error = refusal(400, "bad-fit", "fit must be 0 or 1");
        job.request.fit = value == "1";
    } else if (name == "scale") {
        if (value != "1" && value != "2")
            error = refusal(400, "bad-scale", "scale must be 1 or 2");
        job.request.scale = value == "2" ? 2 : 1;
    } else if (name == "style") {
        const auto style = assets::findCoverStyle(value);
        if (!style)
            error = refusal(400, "unknown-style",
                            "style must be one of " + assets::coverStyleNames() + " (or its pinyin, as shuxue)");
        job.request.style = style.value_or(0);
    } else {
        return false;
    }
    return true;
}

// A picture refusal as the server answers it: status and code from the
// picture side's one table, its sentence, and what to send instead.
Refusal pictureRefusal(const cover::picture::Refusal& why, std::uint64_t maxPixels)
{
    const cover::picture::RefusalText& row = cover::picture::refusalText(why.code);
    std::string message = cover::picture::describe(why);
    if (why.code == cover::picture::Error::TooLarge)
        message += "; this server takes at most " + std::to_string(maxPixels / (1024 * 1024)) + " megapixels";
    return Refusal{row.httpStatus, row.name, message + "; send a " + kKindsTaken + " file"};
}

// Why a posted picture can't be taken, or nothing; `decodeBytes` gets what
// drawing it will take. Only the headers are read here, on the HTTP thread
// (no pixel is decoded before the drawing thread takes the picture), with
// the server's own pixel cap.
std::optional<Refusal> checkPicture(const std::string& bytes, std::uint64_t maxPixels, std::uint64_t& decodeBytes)
{
    namespace picture = cover::picture;
    if (bytes.empty())
        return pictureRefusal(picture::Refusal{picture::Kind::None, picture::Error::FileEmpty, {}}, maxPixels);
    picture::Limits limits;
    limits.maxPixels = maxPixels;
    const base::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const picture::ProbeResult found = picture::probe(view, limits);
    if (!found)
        return pictureRefusal(found.refusal, maxPixels);
    // What decoding it will hold. Most kinds are scaled to the frame row by
    // row as they are decoded (a GIF's first frame too), so a few of the
    // frame's rows and the frame itself; a PNG is counted whole, since an
    // interlaced one is decoded whole and the headers read here don't say.
    const picture::Kind kind = found.probe->kind;
    const std::uint64_t whole =
        static_cast<std::uint64_t>(found.probe->width) * static_cast<std::uint64_t>(found.probe->height) * 4;
    const bool fitted = kind == picture::Kind::Jpeg || kind == picture::Kind::Bmp || kind == picture::Kind::Pcx256
        || kind == picture::Kind::PcxMono || kind == picture::Kind::Gif
        || (kind == picture::Kind::Webp && found.probe->frames == 1);
    decodeBytes = fitted ? std::min<std::uint64_t>(whole, kFittedDecodeBytes) : whole;
    return std::nullopt;
}

// The page as built, cut at its markers; nothing when they are missing,
// with the reason in `error`.
std::optional<PageTemplate> builtPage(std::string& error)
{
    return PageTemplate::parse(std::string_view(reinterpret_cast<const char*>(serve_page_data), serve_page_data_size),
                               error);
}

// "http://" and the address a connection came in on: the host part of the
// links a page gives when the request names no usable host.
std::string localBase(MHD_Connection* c)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (!info || ::getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return "http://localhost";
    const auto* addr = reinterpret_cast<const sockaddr*>(&local);
    int port = 0;
    if (local.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in*>(addr)->sin_port);
    else if (local.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6*>(addr)->sin6_port);
    const std::string host = addressOf(addr);
    const bool v6 = local.ss_family == AF_INET6;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The browser's tab icon: the program's icon file with its images of at
// most 32 pixels at 32 bits only (about 6 KB of its 90), which is all a tab
// or a bookmark shows. The whole file if it holds none such or is not as
// expected.
std::string tabIcon(base::ByteView ico)
{
    auto u16 = [&ico](std::size_t at) { return static_cast<unsigned>(ico[at] | ico[at + 1] << 8); };
    auto u32 = [&ico, &u16](std::size_t at) { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
    const std::string whole(reinterpret_cast<const char*>(ico.data()), ico.size());
    if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1 || ico.size() < 6 + 16 * std::size_t(u16(4)))
        return whole;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0, n = u16(4); i < n; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const unsigned side = ico[entry] == 0 ? 256 : ico[entry];
        const std::uint64_t end = std::uint64_t(u32(entry + 12)) + u32(entry + 8);
        if (end > ico.size())
            return whole;
        if (side <= 32 && u16(entry + 6) == 32)
            kept.push_back(entry);
    }
    if (kept.empty())
        return whole;
    std::string out = whole.substr(0, 4);
    out += static_cast<char>(kept.size() & 0xff);
    out += static_cast<char>(kept.size() >> 8);
    std::string images;
    const std::size_t first = 6 + 16 * kept.size();
    for (const std::size_t entry : kept) {
        std::string e = whole.substr(entry, 16);
        const std::uint32_t offset = static_cast<std::uint32_t>(first + images.size());
        for (int b = 0; b < 4; ++b)
            e[12 + b] = static_cast<char>(offset >> (8 * b));
        out += e;
        images += whole.substr(u32(entry + 12), u32(entry + 8));
    }
    return out + images;
}

const char* reasonFor(int status)
{
    switch (status) {
    case 400: return "the request is malformed";
    case 404:
        return "no such page: the server has /, /cover.png, /cover.jpg, /cover, /favicon.ico, /healthz and /metrics";
    case 405: return "method not allowed here";
    case 408: return "the request took too long to arrive";
    case 413: return "the request is too large (at most 20 MiB)";
    case 414: return "the address is too long: send long texts with POST /cover";
    case 431: return "the request's headers are too large";
    case 500: return "the server failed; try again";
    case 503: return "the server is busy; try again shortly";
    default: return "the request can't be served";
    }
}

// ---------------------------------------------------------------------------
// The server.

class Server {
public:
    Server(const Settings& settings, render::CoverWindow& window, Metrics& metrics)
        : settings_(settings)
        , connections_(settings)
        , drawer_(settings.queueLimit, window, metrics)
        , metrics_(metrics)
        , cache_(settings.cacheBytes)
        , budget_(settings.pictureBudgetBytes)
        , version_(app::version())
    {
        std::string error;
        if (auto page = builtPage(error))
            page_ = std::move(*page);
        // What the page is besides its address: the page as built, the
        // presets and the program.
        QCryptographicHash built(QCryptographicHash::Sha256);
        built.addData(QByteArrayView(serve_page_data, static_cast<qsizetype>(serve_page_data_size)));
        built.addData(version_);
        for (std::size_t i = 0; i < presets_.size(); ++i) {
            presets_[i] = window.presetText(i).toStdString();
            built.addData(QByteArray::number(static_cast<qsizetype>(presets_[i].size())) + ':'
                          + QByteArray::fromStdString(presets_[i]));
        }
        pageHash_ = built.result();
    }

    ~Server() { stopDaemon(); }

    bool start(int listenFd)
    {
        const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
        daemon_ = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &Server::access, this, MHD_OPTION_EXTERNAL_LOGGER, &Server::libraryLog, this,
            MHD_OPTION_LISTEN_SOCKET, listenFd, MHD_OPTION_CONNECTION_MEMORY_LIMIT, settings_.maxHeaderBytes,
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(settings_.maxConnections),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(settings_.maxConnectionsPerClient),
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(settings_.headerSeconds), MHD_OPTION_STRICT_FOR_CLIENT,
            1, MHD_OPTION_URI_LOG_CALLBACK, &Server::began, this, MHD_OPTION_NOTIFY_COMPLETED, &Server::completed, this,
            MHD_OPTION_NOTIFY_CONNECTION, &Server::notified, this, MHD_OPTION_END);
        return daemon_ != nullptr;
    }

    // SIGTERM: no new connections; the rest as Connections::stop says.
    void stop()
    {
        stopping_ = true;
        const MHD_socket listening = MHD_quiesce_daemon(daemon_);
        if (listening != MHD_INVALID_SOCKET)
            ::close(listening);
        connections_.stop();
    }

    // Once stopping: whether every connection is gone.
    bool finished() { return connections_.count() == 0 && drawer_.pending() == 0; }

    void stopDaemon()
    {
        if (daemon_)
            MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }

private:
    static void libraryLog(void*, const char* format, va_list args)
    {
        // The library's own notes (a client that broke the protocol, a
        // connection refused at a limit): one line each, marked as its own.
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        // Notes about one connection's end say what the request's own log
        // line says already.
        for (const char* known : {"Application reported internal error", "Connection socket is closed",
                                  "Socket has been disconnected", "Failed to receive data", "Failed to send data"})
            if (std::strncmp(line, known, std::strlen(known)) == 0)
                return;
        std::size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[--n] = '\0';
        std::fprintf(stderr, "covermaker-serve: http: %s\n", line);
    }

    static void notified(void* cls, MHD_Connection* c, void**, MHD_ConnectionNotificationCode code)
    {
        auto* self = static_cast<Server*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            self->connections_.opened(c, info ? info->connect_fd : -1);
        } else {
            self->connections_.closed(c);
        }
    }

    // The request line has arrived: the request begins here, for the log
    // and its duration, whatever becomes of it.
    static void* began(void* cls, const char* uri, MHD_Connection* c)
    {
        auto* self = static_cast<Server*>(cls);
        auto* r = new Request;
        r->path = loggedPath(uri);
        r->uriLength = std::strlen(uri);
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (info)
            r->address = addressOf(info->client_addr);
        self->connections_.enter(c, Phase::Headers);
        return r;
    }

    static void completed(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode code)
    {
        auto* self = static_cast<Server*>(cls);
        auto* r = static_cast<Request*>(*context);
        *context = nullptr;
        if (!r)
            return;
        int status = r->status;
        if (!r->answered) {
            // Refused by the library itself before the handler saw it (a
            // malformed request, headers over the limit): its status.
            const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_HTTP_STATUS);
            status = info ? static_cast<int>(info->http_status) : 0;
        }
        const char* how = "";
        if (self->connections_.cut(c))
            how = self->stopping_ ? " (cut off: the server stops)" : " (cut off: too slow)";
        else if (code == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED)
            how = " (timed out)";
        else if (code == MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN)
            how = " (server stopping)";
        else if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK)
            how = " (connection closed)";
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - r->start).count();
        std::fprintf(stderr, "%s %s %s %s %llu %.1fms%s\n", r->address.c_str(), r->method.c_str(), r->path.c_str(),
                     status ? std::to_string(status).c_str() : "-", static_cast<unsigned long long>(r->bytes), ms, how);
        if (r->held)
            self->budget_.give(r->held);
        if (!r->answered)
            self->metrics_.request(routeOf(*r), status, r->bytes);
        delete r;
        self->connections_.enter(c, Phase::Waiting);
    }

    static Metrics::Route routeOf(const Request& r)
    {
        return Metrics::routeOf(r.method, std::string_view(r.path).substr(0, r.path.find('?')));
    }

    // Counted as soon as it is queued, before its first byte can reach the
    // client: whoever has an answer in hand and then scrapes /metrics, on
    // any worker, finds it counted.
    void queuedAnswer(MHD_Connection* c, Request* r, int status, std::size_t bytes)
    {
        r->answered = true;
        r->status = status;
        r->bytes = bytes;
        connections_.enter(c, Phase::Answering, bytes);
        metrics_.request(routeOf(*r), status, bytes);
    }

    // Queues an answer; `headers` are name, value pairs.
    MHD_Result answer(MHD_Connection* c, Request* r, int status, const std::string& body, const char* type,
                      const std::vector<std::pair<const char*, std::string>>& headers = {}, bool closeAfter = false)
    {
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        if (type)
            MHD_add_response_header(response, "Content-Type", type);
        for (const auto& [name, value] : headers)
            MHD_add_response_header(response, name, value.c_str());
        if (closeAfter || stopping_)
            MHD_add_response_header(response, "Connection", "close");
        const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(status), response);
        MHD_destroy_response(response);
        if (queued == MHD_YES)
            queuedAnswer(c, r, status, body.size());
        return queued;
    }

    // A refusal's body and its type: the code and the sentence as JSON for
    // a client that prefers it, else the sentence alone.
    static std::string refusalBody(MHD_Connection* c, const Refusal& why, const char*& type)
    {
        if (prefersJson(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Accept"))) {
            type = "application/json";
            return "{\"code\": " + jsonString(why.code) + ", \"message\": " + jsonString(why.message) + "}\n";
        }
        type = "text/plain; charset=utf-8";
        return why.message + "\n";
    }

    MHD_Result refuse(MHD_Connection* c, Request* r, const Refusal& why,
                      std::initializer_list<std::pair<const char*, std::string>> headers = {}, bool closeAfter = false)
    {
        const char* type = nullptr;
        const std::string body = refusalBody(c, why, type);
        std::vector<std::pair<const char*, std::string>> all(headers);
        all.emplace_back("Cache-Control", "no-store");
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        MHD_add_response_header(response, "Content-Type", type);
        for (const auto& [name, value] : all)
            MHD_add_response_header(response, name, value.c_str());
        if (closeAfter || stopping_)
            MHD_add_response_header(response, "Connection", "close");
        const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(why.status), response);
        MHD_destroy_response(response);
        if (queued == MHD_YES)
            queuedAnswer(c, r, why.status, body.size());
        return queued;
    }

    MHD_Result busy(MHD_Connection* c, Request* r)
    {
        return refuse(c, r, refusal(503, "busy", reasonFor(503)), {{"Retry-After", "1"}});
    }

    static MHD_Result access(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                             const char* data, std::size_t* size, void** context)
    {
        auto* self = static_cast<Server*>(cls);
        auto* r = static_cast<Request*>(*context);
        if (!r) {
            r = new Request;
            r->path = loggedPath(url);
            *context = r;
        }
        if (r->answered) {
            // Refused before its body ended: the rest is thrown away.
            *size = 0;
            return MHD_YES;
        }
        if (!r->handled) {
            r->handled = true;
            r->method = method;
            return self->headers(c, r, url, method);
        }
        if (*size > 0) {
            const std::size_t n = *size;
            *size = 0;
            return self->body(c, r, data, n);
        }
        return self->complete(c, r, url);
    }

    // The headers are in: framing, route and method; what can be answered
    // from them is answered.
    MHD_Result headers(MHD_Connection* c, Request* r, const std::string& url, const std::string& method)
    {
        // Framing: one Content-Length of digits, never beside a
        // Transfer-Encoding, so that no proxy in front reads this request's
        // end elsewhere.
        struct Lengths {
            int count = 0;
            bool bad = false;
        } lengths;
        MHD_get_connection_values(
            c, MHD_HEADER_KIND,
            [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
                auto* seen = static_cast<Lengths*>(cls);
                if (strcasecmp(key, "Content-Length") == 0) {
                    ++seen->count;
                    const std::size_t n = value ? std::strlen(value) : 0;
                    if (n == 0 || n > 18 || std::strspn(value, "0123456789") != n)
                        seen->bad = true;
                }
                return MHD_YES;
            },
            &lengths);
        const char* transfer = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Transfer-Encoding");
        if (lengths.count > 1 || lengths.bad)
            return refuse(c, r, refusal(400, "bad-content-length", "Content-Length must be one number"), {}, true);
        if (lengths.count == 1 && transfer)
            return refuse(c, r,
                          refusal(400, "bad-framing", "Content-Length and Transfer-Encoding may not come together"), {},
                          true);
        if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
            info && info->header_size > settings_.maxHeaderBytes)
            return refuse(c, r, refusal(431, "headers-too-large", reasonFor(431)), {}, true);
        // Long texts belong in a POST; an address this long is no cover's.
        // A link to the page is still answered: its texts are cut to fit.
        if (r->uriLength > kMaxUriBytes && url != "/")
            return refuse(c, r, refusal(414, "address-too-long", reasonFor(414)));
        std::uint64_t declared = 0;
        if (const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length"))
            declared = std::strtoull(length, nullptr, 10);
        const bool hasBody = declared > 0 || transfer;

        if (url == "/cover" && method == "POST") {
            if (declared > settings_.maxBodyBytes)
                return refuse(c, r, refusal(413, "request-too-large", reasonFor(413)), {}, true);
            const char* type = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Type");
            if (!type || strncasecmp(type, "multipart/form-data", 19) != 0)
                return refuse(c, r,
                              refusal(415, "not-multipart", "send the texts and the picture as multipart/form-data"),
                              {}, hasBody);
            r->post = MHD_create_post_processor(c, 64 * 1024, &Server::field, r);
            if (!r->post)
                return refuse(c, r, refusal(400, "form-malformed", "the form's Content-Type names no boundary"), {},
                              hasBody);
            connections_.enter(c, Phase::Body);
            return MHD_YES;
        }
        if (const auto wrong = misrouted(url, method); wrong && hasBody)
            return refuse(c, r, *wrong, wrongMethodHeaders(url), true);
        if (hasBody)
            return refuse(c, r, refusal(400, "unexpected-body", "this request takes no body"), {}, true);
        // Answered once MHD has the whole request: an answer queued before
        // that would make it close the connection.
        return MHD_YES;
    }

    // 404 or 405 for a path and method the server has no answer for.
    static std::optional<Refusal> misrouted(const std::string& url, const std::string& method)
    {
        const bool get = method == "GET" || method == "HEAD";
        const bool known = url == "/" || url == "/cover.png" || url == "/cover.jpg" || url == "/favicon.ico"
            || url == "/healthz" || url == "/metrics";
        if (url == "/cover" ? method == "POST" : get && known)
            return std::nullopt;
        if (known || url == "/cover")
            return refusal(405, "method-not-allowed", reasonFor(405));
        return refusal(404, "no-such-page", reasonFor(404));
    }

    static std::initializer_list<std::pair<const char*, std::string>> wrongMethodHeaders(const std::string& url)
    {
        static const std::initializer_list<std::pair<const char*, std::string>> post = {{"Allow", "POST"}};
        static const std::initializer_list<std::pair<const char*, std::string>> get = {{"Allow", "GET, HEAD"}};
        return url == "/cover" ? post : get;
    }

    // A request without a body, whole.
    MHD_Result route(MHD_Connection* c, Request* r, const std::string& url, const std::string& method)
    {
        if (const auto wrong = misrouted(url, method))
            return refuse(c, r, *wrong, wrongMethodHeaders(url));
        if (url == "/healthz")
            return answer(c, r, 200, "ok\n", "text/plain; charset=utf-8", {{"Cache-Control", "no-store"}});
        if (url == "/metrics")
            return answer(c, r, 200, metrics_.render(), "text/plain; version=0.0.4; charset=utf-8",
                          {{"Cache-Control", "no-store"}});
        if (url == "/")
            return page(c, r);
        if (url == "/favicon.ico")
            return icon(c, r);
        return coverByAddress(c, r, url == "/cover.jpg");
    }

    // The texts of the page's address, as a shared link gives them: unknown
    // parameters (chat apps add their own) and texts a cover would refuse are
    // left out, the first of a text given twice is kept, and the texts stop
    // where the link to their cover would grow too long to be taken.
    PageTexts pageTexts(MHD_Connection* c)
    {
        struct Args {
            PageTexts texts;
            std::array<bool, 6> seen{};
            std::size_t maxChars = 0;
        } args;
        args.maxChars = settings_.maxTextChars;
        MHD_get_connection_values_n(
            c, MHD_GET_ARGUMENT_KIND,
            [](void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
               std::size_t valueSize) -> MHD_Result {
                auto* a = static_cast<Args*>(cls);
                const int index = render::textKeyIndex(std::string_view(key, keySize));
                if (index < 0 || std::exchange(a->seen[static_cast<std::size_t>(index)], true))
                    return MHD_YES;
                QString text;
                if (!decodeText(render::kTextKeys[static_cast<std::size_t>(index)],
                                value ? std::string(value, valueSize) : std::string(), a->maxChars, text))
                    a->texts[static_cast<std::size_t>(index)] = text.toUtf8().toStdString();
                return MHD_YES;
            },
            &args);
        PageTexts kept;
        // Room is left for the longest style a link may carry after them,
        // percent-encoded.
        std::size_t styleRoom = 0;
        for (const assets::CoverStyle& style : assets::coverStyles())
            styleRoom = std::max(styleRoom, std::strlen("&style=") + 3 * std::strlen(style.name));
        const std::size_t room = kMaxUriBytes - std::strlen("/cover.jpg?fit=1&") - styleRoom;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!args.texts[i])
                continue;
            kept[i] = args.texts[i];
            if (shareQuery(kept).size() > room)
                kept[i].reset();
        }
        return kept;
    }

    MHD_Result page(MHD_Connection* c, Request* r)
    {
        const PageTexts texts = pageTexts(c);
        // A style the link names is kept; any other is ignored, as bad texts are.
        const char* styleName = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "style");
        const std::optional<std::size_t> style =
            styleName ? assets::findCoverStyle(styleName) : std::optional<std::size_t>();
        std::string base = settings_.publicBase;
        if (base.empty()) {
            const char* host = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Host");
            base = host && linkableHost(host) ? "http://" + std::string(host) : localBase(c);
        }
        // The page differs with the build, the address's texts and style and
        // the links' host; each with its length before it.
        QByteArray key = pageHash_;
        for (const std::string& part : {base, shareQuery(texts, style)})
            key += QByteArray::number(static_cast<qsizetype>(part.size())) + ':' + QByteArray::fromStdString(part);
        const std::string etag = quoted(QCryptographicHash::hash(key, QCryptographicHash::Sha256));
        std::initializer_list<std::pair<const char*, std::string>> headers = {
            {"ETag", etag},
            {"Cache-Control", "no-cache"},
            {"Content-Security-Policy",
             "default-src 'self'; img-src 'self' blob: data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
             "connect-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; form-action 'self'"},
            {"Referrer-Policy", "no-referrer"}};
        if (matches(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match"), etag))
            return answer(c, r, 304, "", nullptr, headers);
        return answer(c, r, 200, page_.fill(base, texts, presets_, style), "text/html; charset=utf-8", headers);
    }

    // The program's own icon, for the browser's tab.
    MHD_Result icon(MHD_Connection* c, Request* r)
    {
        std::initializer_list<std::pair<const char*, std::string>> headers = {
            {"ETag", iconTag_},
            {"Cache-Control", "public, max-age=86400"}};
        if (matches(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match"), iconTag_))
            return answer(c, r, 304, "", nullptr, headers);
        return answer(c, r, 200, icon_, "image/x-icon", headers);
    }

    // A GET cover depends on nothing but its address and the program's
    // version, so it is cached here and by clients, and an unchanged one is
    // answered by its tag alone. /cover.png, or /cover.jpg (`jpeg`), whose
    // format is JPEG and can't be asked otherwise.
    MHD_Result coverByAddress(MHD_Connection* c, Request* r, bool jpeg)
    {
        struct Args {
            std::vector<std::pair<std::string, std::string>> list;
        } args;
        MHD_get_connection_values_n(
            c, MHD_GET_ARGUMENT_KIND,
            [](void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
               std::size_t valueSize) -> MHD_Result {
                static_cast<Args*>(cls)->list.emplace_back(std::string(key, keySize),
                                                           value ? std::string(value, valueSize) : std::string());
                return MHD_YES;
            },
            &args);
        auto job = std::make_unique<Drawer::Job>();
        if (jpeg)
            job->format = "jpeg";
        std::map<std::string, int> seen;
        for (const auto& [name, value] : args.list) {
            if (++seen[name] > 1)
                return refuse(c, r, refusal(400, "field-twice", "\"" + name + "\" is given twice"));
            std::optional<Refusal> bad;
            if (optionField(name, value, *job, bad)) {
                if (!bad && jpeg && std::strcmp(job->format, "jpeg") != 0)
                    bad = refusal(400, "bad-format", "/cover.jpg is a JPEG: leave out format, or give jpg");
                if (bad)
                    return refuse(c, r, *bad);
                continue;
            }
            const int index = render::textKeyIndex(name);
            if (index < 0)
                return refuse(
                    c, r,
                    refusal(400, "unknown-field",
                            "unknown parameter \"" + name.substr(0, 100) + "\" (known: " + kKnownFields + ")"));
            QString text;
            if (const auto error = decodeText(name, value, settings_.maxTextChars, text))
                return refuse(c, r, *error);
            job->request.texts[static_cast<std::size_t>(index)] = text;
        }
        // Each field with its length before it: no two requests share a key.
        QByteArray key;
        auto add = [&key](const QByteArray& field) { key += QByteArray::number(field.size()) + ':' + field; };
        add(version_);
        add(job->format);
        add(job->request.fit ? "fit" : "");
        add(QByteArray::number(job->request.scale));
        for (const auto& text : job->request.texts)
            add(text ? '=' + text->toUtf8() : QByteArray());
        // 语文, the style of a request that names none, keeps the key (and
        // the ETag) covers had before there were styles.
        if (job->request.style != 0)
            add("style:" + QByteArray(assets::coverStyles()[job->request.style].pinyin));
        const std::string etag = quoted(QCryptographicHash::hash(key, QCryptographicHash::Sha256));
        if (matches(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match"), etag))
            return answer(c, r, 304, "", nullptr, {{"ETag", etag}, {"Cache-Control", "public, max-age=86400"}});
        if (const auto hit = cache_.find(key)) {
            metrics_.cacheHit();
            return sendCover(c, r, *hit, job->format, etag);
        }
        metrics_.cacheMiss();
        r->cacheKey = key;
        return draw(c, r, std::move(job));
    }

    // A cover; X-Cover-Cut names the texts its places cut ("subject,volume"),
    // so that a page can say which are too long.
    MHD_Result sendCover(MHD_Connection* c, Request* r, const Cover& cover, const char* format, const std::string& etag)
    {
        const char* type = std::strcmp(format, "jpeg") == 0 ? "image/jpeg" : "image/png";
        const std::string body(cover.bytes.constData(), static_cast<std::size_t>(cover.bytes.size()));
        std::vector<std::pair<const char*, std::string>> headers;
        if (etag.empty()) {
            headers.emplace_back("Cache-Control", "no-store");
        } else {
            headers.emplace_back("ETag", etag);
            headers.emplace_back("Cache-Control", "public, max-age=86400");
        }
        if (!cover.cut.empty())
            headers.emplace_back("X-Cover-Cut", cover.cut);
        return answer(c, r, 200, body, type, headers);
    }

    MHD_Result draw(MHD_Connection* c, Request* r, std::unique_ptr<Drawer::Job> job)
    {
        job->connection = c;
        r->job = std::move(job);
        connections_.enter(c, Phase::Drawing);
        MHD_suspend_connection(c);
        if (!drawer_.submit(r->job.get())) {
            MHD_resume_connection(c);
            r->job.reset();
            return busy(c, r);
        }
        return MHD_YES;
    }

    // A part of the form as the post processor reads it.
    static MHD_Result field(void* cls, MHD_ValueKind, const char* key, const char*, const char*, const char*,
                            const char* data, std::uint64_t offset, std::size_t size)
    {
        auto* r = static_cast<Request*>(cls);
        if (r->formError)
            return MHD_YES;
        const std::string name(key ? key : "");
        // A part starts at offset 0; one already seen is a field given twice
        // (unless it is the same part, after a first call with no bytes).
        const auto seen = r->fields.find(name);
        if (offset == 0 && seen != r->fields.end() && !(r->lastKey == name && seen->second.value.empty())) {
            r->formError = refusal(400, "field-twice", "\"" + name.substr(0, 100) + "\" is given twice");
            return MHD_YES;
        }
        r->lastKey = name;
        Field& f = r->fields[name];
        if (name != "picture" && f.value.size() + size > 64 * 1024) {
            f.tooLong = true;
            return MHD_YES;
        }
        f.value.append(data, size);
        return MHD_YES;
    }

    MHD_Result body(MHD_Connection* c, Request* r, const char* data, std::size_t size)
    {
        r->received += size;
        connections_.received(c, size);
        if (r->received > settings_.maxBodyBytes)
            return refuseNow(c, r, refusal(413, "request-too-large", reasonFor(413)));
        if (r->formError)
            return MHD_YES; // the rest is read and thrown away; refused at its end
        if (!budget_.take(size))
            return refuseNow(c, r, refusal(503, "busy", reasonFor(503)), "Retry-After: 1\r\n");
        r->held += size;
        if (MHD_post_process(r->post, data, size) != MHD_YES && !r->formError)
            r->formError = refusal(400, "form-malformed", "the form is malformed");
        return MHD_YES;
    }

    // Refuses a request whose body is still arriving, at once: MHD takes no
    // answer until a body has ended, so this one is written to the socket
    // here (a few hundred bytes, which the socket's buffer takes whole),
    // and MHD is told to close the connection.
    MHD_Result refuseNow(MHD_Connection* c, Request* r, const Refusal& why, const char* extra = "")
    {
        const char* type = nullptr;
        const std::string body = refusalBody(c, why, type);
        const std::string head = "HTTP/1.1 " + std::to_string(why.status)
            + (why.status == 413 ? " Content Too Large" : " Service Unavailable")
            + "\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n" + extra
            + "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        const std::string all = head + body;
        r->answered = true;
        r->status = why.status;
        r->bytes = body.size();
        metrics_.request(routeOf(*r), why.status, body.size());
        if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            if (::send(info->connect_fd, all.data(), all.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0)
                ::shutdown(info->connect_fd, SHUT_WR);
        }
        return MHD_NO;
    }

    // The whole request is in (or its cover is drawn).
    MHD_Result complete(MHD_Connection* c, Request* r, const std::string& url)
    {
        if (r->job && r->drawn)
            return MHD_YES;
        if (r->job) {
            // Resumed: the cover is drawn.
            r->drawn = true;
            Drawer::Job& job = *r->job;
            if (r->held) {
                budget_.give(r->held);
                r->held = 0;
            }
            if (job.bytes.isEmpty()) {
                // The probe passed, but the decoding can still refuse what
                // the headers promised (damaged coded data).
                if (job.refusal)
                    return refuse(c, r, pictureRefusal(job.refusal, settings_.maxPicturePixels));
                return refuse(c, r,
                              refusal(500, "draw-failed", "the cover could not be drawn: " + job.error.toStdString()));
            }
            const Cover cover{std::move(job.bytes), std::move(job.cut)};
            if (!r->cacheKey.isEmpty()) {
                cache_.put(r->cacheKey, cover);
                return sendCover(c, r, cover, job.format,
                                 quoted(QCryptographicHash::hash(r->cacheKey, QCryptographicHash::Sha256)));
            }
            return sendCover(c, r, cover, job.format, "");
        }
        if (!r->post)
            return route(c, r, url, r->method);
        return form(c, r);
    }

    MHD_Result form(MHD_Connection* c, Request* r)
    {
        const bool whole = MHD_destroy_post_processor(r->post) == MHD_YES;
        r->post = nullptr;
        if (r->formError)
            return refuse(c, r, *r->formError);
        if (!whole)
            return refuse(c, r, refusal(400, "form-malformed", "the form ends before its closing boundary"));
        auto job = std::make_unique<Drawer::Job>();
        const std::string* picture = nullptr;
        for (const auto& [name, f] : r->fields) {
            if (name == "picture") {
                picture = &f.value;
                continue;
            }
            std::optional<Refusal> bad;
            if (optionField(name, f.value, *job, bad)) {
                if (bad)
                    return refuse(c, r, *bad);
                continue;
            }
            const int index = render::textKeyIndex(name);
            if (index < 0)
                return refuse(
                    c, r,
                    refusal(400, "unknown-field",
                            "unknown field \"" + name.substr(0, 100) + "\" (known: " + kKnownFields + ", picture)"));
            if (f.tooLong)
                return refuse(c, r,
                              refusal(400, "text-too-long",
                                      "text \"" + name + "\" is far over " + std::to_string(settings_.maxTextChars)
                                          + " characters"));
            QString text;
            if (const auto error = decodeText(name, f.value, settings_.maxTextChars, text))
                return refuse(c, r, *error);
            job->request.texts[static_cast<std::size_t>(index)] = text;
        }
        if (picture) {
            std::uint64_t decodeBytes = 0;
            if (const auto why = checkPicture(*picture, settings_.maxPicturePixels, decodeBytes))
                return refuse(c, r, *why);
            // What the body held is now the picture; its decoding joins it.
            if (!budget_.take(decodeBytes))
                return busy(c, r);
            r->held += decodeBytes;
            job->request.illustrationBytes = base::Bytes(picture->begin(), picture->end());
        }
        r->fields.clear();
        return draw(c, r, std::move(job));
    }

    const Settings settings_;
    Connections connections_;
    Drawer drawer_;
    Metrics& metrics_;
    CoverCache cache_;
    Budget budget_;
    const QByteArray version_;
    PageTemplate page_;
    std::array<std::string, 6> presets_;
    QByteArray pageHash_;
    const std::string icon_ = tabIcon(assets::applicationIcon());
    const std::string iconTag_ =
        quoted(QCryptographicHash::hash(QByteArray::fromStdString(icon_), QCryptographicHash::Sha256));
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<bool> stopping_{false};
};

} // namespace

int listenOn(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int e = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0) {
        std::fprintf(stderr, "covermaker-serve: can't listen on %s:%d: %s\n", host.c_str(), port, ::gai_strerror(e));
        return -1;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int error = errno;
    if (fd >= 0) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (found->ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        if (::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
            ::freeaddrinfo(found);
            return fd;
        }
        error = errno;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    std::fprintf(stderr, "covermaker-serve: can't listen on %s:%d: %s\n", host.c_str(), port, std::strerror(error));
    return -1;
}

int inheritedSocket()
{
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    if (!pid || !fds || std::strtol(pid, nullptr, 10) != ::getpid() || std::strtol(fds, nullptr, 10) < 1)
        return -1;
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    constexpr int kFirst = 3; // the descriptors passed start here
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(kFirst, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
        std::fprintf(stderr, "covermaker-serve: the descriptor passed by the service manager is no stream socket\n");
        return -1;
    }
    ::fcntl(kFirst, F_SETFD, FD_CLOEXEC);
    return kFirst;
}

std::string pageProblem()
{
    std::string error;
    builtPage(error);
    return error;
}

int run(const Settings& settings, int listenFd, int signalFd, Metrics& metrics)
{
    // Ready means ready: the skin engine and the window are built before
    // the first request is taken, and a broken engine ends the process here.
    render::CoverWindow window(true);
    if (!window.ready()) {
        std::fprintf(stderr, "covermaker-serve: the cover window could not be built\n");
        return 1;
    }
    Server server(settings, window, metrics);
    metrics.enterProcess(::getpid());
    if (!server.start(listenFd)) {
        std::fprintf(stderr, "covermaker-serve: the HTTP side could not start\n");
        return 1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    int port = 0;
    if (bound.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    else if (bound.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    const std::string host = addressOf(reinterpret_cast<sockaddr*>(&bound));
    const bool v6 = bound.ss_family == AF_INET6;
    std::fprintf(stderr, "covermaker-serve: listening on http://%s%s%s:%d/ (pid %d)\n", v6 ? "[" : "", host.c_str(),
                 v6 ? "]" : "", port, static_cast<int>(::getpid()));
    std::fflush(stderr);

    QSocketNotifier onSignal(signalFd, QSocketNotifier::Read);
    QTimer done;
    done.setInterval(50);
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (server.finished())
            QCoreApplication::quit();
    });
    bool stopping = false;
    QObject::connect(&onSignal, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info{};
        if (::read(signalFd, &info, sizeof info) != sizeof info || stopping)
            return;
        stopping = true;
        std::fprintf(stderr, "covermaker-serve: %s: finishing the requests in hand, taking no new ones\n",
                     ::strsignal(static_cast<int>(info.ssi_signo)));
        server.stop();
        done.start();
    });
    QApplication::exec();
    server.stopDaemon();
    metrics.leaveProcess();
    std::fprintf(stderr, "covermaker-serve: stopped\n");
    return 0;
}

} // namespace serve
