#include "serve/server.h"

#include "app/identity.h"
#include "cover/picture/kind_names.h"
#include "cover/picture/picture.h"
#include "render/renderer.h"

#include <httplib.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QStringDecoder>

#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

extern const unsigned char serve_page_data[];
extern const std::size_t serve_page_data_size;

namespace serve {

namespace {

// What a posted picture may be, for the messages that refuse one.
const std::string kKindsTaken = cover::picture::kindsInWords(true);
constexpr const char* kKnownFields = "approval, subject, volume, course, editors, publisher, format";

struct Outcome {
    QByteArray bytes;
    QString error;
};

// Covers are drawn on the main thread, one at a time, in the order asked.
// HTTP threads hand a request over and wait; when `limit` requests are
// already waiting or being drawn, a new one is refused at once.
class Drawer {
public:
    explicit Drawer(int limit)
        : limit_(limit)
    {
    }

    std::optional<Outcome> draw(render::Request request, const char* format)
    {
        Job job{std::move(request), format, {}};
        auto done = job.result.get_future();
        {
            std::lock_guard lock(mutex_);
            if (pending_ >= limit_)
                return std::nullopt;
            ++pending_;
            jobs_.push_back(&job);
        }
        QMetaObject::invokeMethod(
            qApp, [this] { drain(); }, Qt::QueuedConnection);
        return done.get();
    }

private:
    struct Job {
        render::Request request;
        const char* format;
        std::promise<Outcome> result;
    };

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
            Outcome outcome;
            // One window for every cover, built (and skinned, which styles
            // the whole process) for the first.
            if (!window_)
                window_ = std::make_unique<render::CoverWindow>(true);
            const QImage cover = window_->render(job->request, outcome.error);
            if (!cover.isNull())
                outcome.bytes = render::encodeCover(cover, job->format, outcome.error);
            {
                std::lock_guard lock(mutex_);
                --pending_;
            }
            job->result.set_value(std::move(outcome));
        }
        draining_ = false;
    }

    std::mutex mutex_;
    std::deque<Job*> jobs_;
    int pending_ = 0;
    const int limit_;
    bool draining_ = false;
    std::unique_ptr<render::CoverWindow> window_;
};

// Encoded GET covers, the least recently used dropped first, at most
// `capacity` bytes of them.
class CoverCache {
public:
    explicit CoverCache(std::size_t capacity)
        : capacity_(capacity)
    {
    }

    std::optional<QByteArray> find(const QByteArray& key)
    {
        std::lock_guard lock(mutex_);
        const auto it = index_.find(key);
        if (it == index_.end())
            return std::nullopt;
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->second;
    }

    void put(const QByteArray& key, const QByteArray& bytes)
    {
        const std::size_t size = static_cast<std::size_t>(bytes.size());
        if (size > capacity_)
            return;
        std::lock_guard lock(mutex_);
        if (index_.count(key))
            return;
        entries_.emplace_front(key, bytes);
        index_.emplace(key, entries_.begin());
        used_ += size;
        while (used_ > capacity_) {
            used_ -= static_cast<std::size_t>(entries_.back().second.size());
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
    }

private:
    using Entry = std::pair<QByteArray, QByteArray>;
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::unordered_map<QByteArray, std::list<Entry>::iterator> index_;
    std::size_t used_ = 0;
    const std::size_t capacity_;
};

void fail(httplib::Response& res, int status, const std::string& reason)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// A text field: UTF-8, at most the character limit. An error for the client
// otherwise.
std::optional<std::string> decodeText(const std::string& name, const std::string& value, std::size_t maxChars,
                                      QString& out)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    out = decoder(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
    if (decoder.hasError())
        return "text \"" + name + "\" is not valid UTF-8";
    std::size_t chars = 0;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (!out[i].isLowSurrogate())
            ++chars;
    if (chars > maxChars)
        return "text \"" + name + "\" has " + std::to_string(chars) + " characters; at most " + std::to_string(maxChars)
            + " are taken";
    return std::nullopt;
}

int textIndex(const std::string& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == render::kTextKeys[i])
            return i;
    return -1;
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

// Why a posted picture can't be taken, or nothing. The check runs on the
// HTTP thread with the server's own pixel cap: a JPEG at its smallest DCT
// scale, every other kind at its first frame, so a refused picture never
// reaches the drawing thread.
std::optional<std::pair<int, std::string>> checkPicture(const std::string& bytes, std::uint64_t maxPixels)
{
    if (bytes.empty())
        return std::pair(422, std::string("the picture is empty; send a ") + kKindsTaken + " file");
    cover::picture::Options options;
    options.allFrames = false;
    options.minWidth = 1;
    options.minHeight = 1;
    options.limits.maxPixels = maxPixels;
    const base::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const cover::picture::Result result = cover::picture::decode(view, options);
    switch (result.error) {
    case cover::picture::Error::None: return std::nullopt;
    case cover::picture::Error::TooLarge:
        return std::pair(413,
                         "the picture is too large: at most " + std::to_string(maxPixels / (1024 * 1024))
                             + " megapixels are taken");
    case cover::picture::Error::Unrecognised:
        return std::pair(422, std::string("the picture is of no kind that is taken: send a ") + kKindsTaken + " file");
    default:
        return std::pair(422,
                         std::string("the picture can't be shown (") + cover::picture::toString(result.error)
                             + "); send a " + kKindsTaken + " file");
    }
}

void sendCover(httplib::Response& res, const QByteArray& bytes, const char* format)
{
    res.status = 200;
    res.set_content(bytes.toStdString(), std::strcmp(format, "jpeg") == 0 ? "image/jpeg" : "image/png");
}

std::string quoted(const QByteArray& hash)
{
    return "\"" + hash.toHex().left(32).toStdString() + "\"";
}

// Whether an If-None-Match header names this entity tag (or is "*").
bool matches(const std::string& header, const std::string& etag)
{
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string::npos)
            end = header.size();
        std::string tag = header.substr(start, end - start);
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

// The request's path for the log: the query left out (it holds what people
// write on their covers), anything unprintable escaped, and kept short.
std::string loggedPath(const httplib::Request& req)
{
    std::string out;
    for (const char c : req.path.substr(0, 200)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || u == '"' || u == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    if (!req.params.empty())
        out += "?…";
    return out;
}

thread_local std::chrono::steady_clock::time_point requestStart;

const char* reasonFor(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 404: return "no such page: the server has /, /cover.png, /cover and /healthz";
    case 405: return "method not allowed here";
    case 408: return "the request took too long to arrive";
    case 413: return "the request is too large (at most 20 MiB)";
    case 414: return "the address is too long: send long texts with POST /cover";
    case 415: return "unsupported media type";
    case 431: return "the request's headers are too large";
    case 500: return "the server failed; try again";
    case 503: return "the server is busy; try again shortly";
    default: return "the request can't be served";
    }
}

} // namespace

int run(const Settings& settings, int signalFd)
{
    Drawer drawer(settings.queueLimit);
    CoverCache cache(settings.cacheBytes);
    const QByteArray version = app::version();
    const std::string page(reinterpret_cast<const char*>(serve_page_data), serve_page_data_size);
    const std::string pageTag =
        quoted(QCryptographicHash::hash(QByteArray::fromStdString(page) + version, QCryptographicHash::Sha256));

    httplib::Server server;
    const int threads = settings.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_read_timeout(settings.readTimeout, 0);
    server.set_write_timeout(settings.writeTimeout, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    server.set_payload_max_length(settings.maxBodyBytes);
    const bool reusePort = settings.reusePort;
    server.set_socket_options([reusePort](socket_t sock) {
        int one = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (reusePort)
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    });

    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
        requestStart = std::chrono::steady_clock::now();
        res.set_header("X-Content-Type-Options", "nosniff");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count();
        std::fprintf(stderr, "%s %s %s %d %zu %.1fms\n", req.remote_addr.c_str(), req.method.c_str(),
                     loggedPath(req).c_str(), res.status, res.body.size(), ms);
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) -> httplib::Server::HandlerResponse {
            if (res.status == 404
                && (req.path == "/" || req.path == "/cover.png" || req.path == "/cover" || req.path == "/healthz")) {
                res.status = 405;
                res.set_header("Allow", req.path == "/cover" ? "POST" : "GET, HEAD");
            }
            if (res.body.empty())
                fail(res, res.status, reasonFor(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) { fail(res, 500, reasonFor(500)); });

    server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content("ok\n", "text/plain; charset=utf-8");
    });

    server.Get("/", [&page, &pageTag](const httplib::Request& req, httplib::Response& res) {
        res.set_header("ETag", pageTag);
        res.set_header("Cache-Control", "no-cache");
        res.set_header(
            "Content-Security-Policy",
            "default-src 'self'; img-src 'self' blob: data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
            "connect-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; form-action 'self'");
        res.set_header("Referrer-Policy", "no-referrer");
        if (matches(req.get_header_value("If-None-Match"), pageTag)) {
            res.status = 304;
            return;
        }
        res.set_content(page, "text/html; charset=utf-8");
    });

    // A GET cover depends on nothing but its address and the program's
    // version, so it is cached here and by clients, and an unchanged one is
    // answered by its tag alone.
    server.Get("/cover.png", [&](const httplib::Request& req, httplib::Response& res) {
        render::Request request;
        const char* format = "png";
        std::unordered_map<std::string, int> seen;
        for (const auto& [name, value] : req.params) {
            if (++seen[name] > 1)
                return fail(res, 400, "\"" + name + "\" is given twice");
            if (name == "format") {
                format = coverFormat(value);
                if (!format)
                    return fail(res, 400, "format must be png or jpg");
                continue;
            }
            const int index = textIndex(name);
            if (index < 0)
                return fail(res, 400, "unknown parameter \"" + name + "\" (known: " + kKnownFields + ")");
            QString text;
            if (const auto error = decodeText(name, value, settings.maxTextChars, text))
                return fail(res, 400, *error);
            request.texts[static_cast<std::size_t>(index)] = text;
        }
        QByteArray key = version + '\0' + format;
        for (const auto& text : request.texts) {
            key += '\0';
            if (text)
                key += '=' + text->toUtf8();
        }
        const std::string etag = quoted(QCryptographicHash::hash(key, QCryptographicHash::Sha256));
        res.set_header("ETag", etag);
        res.set_header("Cache-Control", "public, max-age=86400");
        if (matches(req.get_header_value("If-None-Match"), etag)) {
            res.status = 304;
            return;
        }
        if (const auto hit = cache.find(key))
            return sendCover(res, *hit, format);
        const auto outcome = drawer.draw(std::move(request), format);
        if (!outcome) {
            res.set_header("Retry-After", "1");
            return fail(res, 503, reasonFor(503));
        }
        if (outcome->bytes.isEmpty())
            return fail(res, 500, "the cover could not be drawn: " + outcome->error.toStdString());
        cache.put(key, outcome->bytes);
        sendCover(res, outcome->bytes, format);
    });

    // A cover with the user's own picture: drawn for this request alone and
    // kept nowhere.
    server.Post("/cover", [&](const httplib::Request& req, httplib::Response& res) {
        if (!req.is_multipart_form_data())
            return fail(res, 415, "send the texts and the picture as multipart/form-data");
        render::Request request;
        const char* format = "png";
        const std::string* pictureBytes = nullptr;
        std::unordered_map<std::string, int> seen;
        for (const auto& [name, field] : req.files) {
            if (++seen[name] > 1)
                return fail(res, 400, "\"" + name + "\" is given twice");
            if (name == "picture") {
                pictureBytes = &field.content;
                continue;
            }
            if (name == "format") {
                format = coverFormat(field.content);
                if (!format)
                    return fail(res, 400, "format must be png or jpg");
                continue;
            }
            const int index = textIndex(name);
            if (index < 0)
                return fail(res, 400, "unknown field \"" + name + "\" (known: " + kKnownFields + ", picture)");
            QString text;
            if (const auto error = decodeText(name, field.content, settings.maxTextChars, text))
                return fail(res, 400, *error);
            request.texts[static_cast<std::size_t>(index)] = text;
        }
        if (pictureBytes) {
            if (const auto refusal = checkPicture(*pictureBytes, settings.maxPicturePixels))
                return fail(res, refusal->first, refusal->second);
            request.illustrationBytes = base::Bytes(pictureBytes->begin(), pictureBytes->end());
        }
        res.set_header("Cache-Control", "no-store");
        const auto outcome = drawer.draw(std::move(request), format);
        if (!outcome) {
            res.set_header("Retry-After", "1");
            return fail(res, 503, reasonFor(503));
        }
        if (outcome->bytes.isEmpty()) {
            // The check above passed, but the picture box can still refuse
            // what it is given (a frame beyond its own limits).
            if (pictureBytes && outcome->error.startsWith(QLatin1String("the picture")))
                return fail(res, 422, outcome->error.toStdString() + "; send a " + kKindsTaken + " file");
            return fail(res, 500, "the cover could not be drawn: " + outcome->error.toStdString());
        }
        sendCover(res, outcome->bytes, format);
    });

    int port = settings.port;
    if (port == 0)
        port = server.bind_to_any_port(settings.host);
    else if (!server.bind_to_port(settings.host, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "covermaker-serve: can't listen on %s:%d: %s\n", settings.host.c_str(), settings.port,
                     std::strerror(errno));
        return 1;
    }
    const bool v6 = settings.host.find(':') != std::string::npos;
    std::fprintf(stderr, "covermaker-serve: listening on http://%s%s%s:%d/ (pid %d)\n", v6 ? "[" : "",
                 settings.host.c_str(), v6 ? "]" : "", port, static_cast<int>(::getpid()));
    std::fflush(stderr);

    // The HTTP side runs on its own thread until stopped; the main thread
    // draws. Once the HTTP side has finished every request it took, the
    // main loop ends.
    std::thread http([&server] {
        server.listen_after_bind();
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QSocketNotifier onSignal(signalFd, QSocketNotifier::Read);
    bool stopping = false;
    QObject::connect(&onSignal, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info{};
        if (::read(signalFd, &info, sizeof info) != sizeof info || stopping)
            return;
        stopping = true;
        std::fprintf(stderr, "covermaker-serve: %s: finishing the requests in hand, taking no new ones\n",
                     ::strsignal(static_cast<int>(info.ssi_signo)));
        server.stop();
    });
    QApplication::exec();
    http.join();
    std::fprintf(stderr, "covermaker-serve: stopped\n");
    return 0;
}

} // namespace serve
