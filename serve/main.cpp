// covermaker-serve: the renderer's covers over HTTP, and a web page that
// makes them from a phone or a desktop browser. No display is needed: the
// window is built on the offscreen platform, as covermaker-render builds it.
#include "serve/metrics.h"
#include "serve/page.h"
#include "serve/server.h"

#include "app/identity.h"
#include "render/output.h"
#include "render/renderer.h"

#include <QApplication>

#include <netdb.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "covermaker-serve";

constexpr const char* kUsage =
    "Usage: covermaker-serve [--listen ADDR:PORT] [--workers N] [--queue N] [--cache-mib N]\n"
    "                        [--client-connections N] [--public-url URL]\n"
    "       covermaker-serve --check-health [ADDR:PORT]\n"
    "\n"
    "Serves covers over HTTP, drawn as covermaker-render draws them:\n"
    "  GET  /                 the web page that makes covers (in Chinese);\n"
    "                         /?subject=…&volume=… opens it with those texts,\n"
    "                         and a link preview of that address shows their\n"
    "                         cover\n"
    "  GET  /cover.png?subject=…&…  the cover for the texts approval, subject,\n"
    "                         volume, course, editors and publisher (a missing\n"
    "                         one keeps its preset text); format=jpg for JPEG,\n"
    "                         fit=1 to draw long texts smaller, scale=2 for a\n"
    "                         1120x1632 cover; X-Cover-Cut names cut texts\n"
    "  GET  /cover.jpg?…      the same as a JPEG\n"
    "  POST /cover            the same as multipart/form-data, with a picture\n"
    "                         for the illustration in the field \"picture\"\n"
    "  GET  /favicon.ico      the program's icon\n"
    "  GET  /healthz          \"ok\" once the server can draw covers\n"
    "  GET  /metrics          figures in the Prometheus text format, for all\n"
    "                         the server's processes\n"
    "\n"
    "Options:\n"
    "  --listen ADDR:PORT  where to listen (default: $COVERMAKER_LISTEN if set,\n"
    "                      else 127.0.0.1:8080; [::1]:8080 for IPv6; port 0\n"
    "                      takes any free port)\n"
    "  --workers N         run N server processes taking connections from one\n"
    "                      listening socket (one per core is right; default 1)\n"
    "  --queue N           covers waiting to be drawn in each process before a\n"
    "                      request is refused with 503 (default 32)\n"
    "  --cache-mib N       MiB of GET covers kept, drawn once (default 64)\n"
    "  --client-connections N  connections at once from one address (default\n"
    "                      64; 0 for no limit, behind a reverse proxy)\n"
    "  --public-url URL    where people reach the server, e.g.\n"
    "                      https://covers.example.org or http://host/covers:\n"
    "                      the page's share links and link-preview images\n"
    "                      start with it (default: $COVERMAKER_PUBLIC_URL if\n"
    "                      set, else http:// and the request's Host header,\n"
    "                      or the address it came in on). Give it behind TLS\n"
    "                      or a path prefix, which the Host header can't tell\n"
    "  --check-health [ADDR:PORT]  ask a running server's /healthz (default:\n"
    "                      where --listen would listen; 0.0.0.0 is asked at\n"
    "                      127.0.0.1) and exit 0 if it is ready, 1 if not: a\n"
    "                      container's health check, with no HTTP client in it\n"
    "  -h, --help          show this text\n"
    "      --version       show the version\n"
    "\n"
    "Limits: 1000 characters a text, 20 MiB a request, 16 megapixels a\n"
    "picture, 64 KiB of headers, 2048 connections; a request's headers must\n"
    "arrive within 10 seconds and its body at 16 KiB/s at least. One line per\n"
    "request goes to the error output (the texts are not logged). SIGTERM or\n"
    "SIGINT: no new connections are taken, the requests in hand are finished,\n"
    "those still arriving 5 seconds later are cut off, and the server ends\n"
    "with status 0. A listening socket passed by systemd (LISTEN_FDS) is used\n"
    "instead of --listen.\n"
    "\n"
    "Exit status: 0 stopped by a signal, 1 could not listen or start (or\n"
    "workers kept failing at start), 2 bad usage.\n";

// Where the server listens unless --listen says otherwise: a container or a
// unit sets the variable once for the server and its health check alike.
constexpr const char* kListenVariable = "COVERMAKER_LISTEN";
constexpr const char* kDefaultListen = "127.0.0.1:8080";
// Where people reach the server, for the page's links, unless
// --public-url says otherwise.
constexpr const char* kPublicUrlVariable = "COVERMAKER_PUBLIC_URL";
constexpr const char* kPublicUrlForm =
    "an http:// or https:// address with a host and perhaps a path, e.g. https://covers.example.org";

bool parseNumber(const std::string& text, int low, int high, int& out)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::atoi(text.c_str());
    return out >= low && out <= high;
}

// "ADDR:PORT", "[V6ADDR]:PORT".
bool parseListen(const std::string& text, std::string& host, int& port)
{
    std::string portText;
    if (!text.empty() && text[0] == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos)
            return false;
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon)
            return false;
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    return !host.empty() && parseNumber(portText, 0, 65535, port);
}

// One server process: the toolkit, then the server until a signal.
int serveOne(const serve::Settings& settings, int listenFd, char* argv0, int signalFd, serve::Metrics& metrics)
{
    const auto application = render::startHeadless("covermaker-serve", argv0);
    // The server stops on a signal only, never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    return serve::run(settings, listenFd, signalFd, metrics);
}

// GET /healthz of a server at host:port, within three seconds: 0 when it
// answers 200, 1 otherwise (with the reason on the error output).
int checkHealth(std::string host, int port)
{
    if (host == "0.0.0.0")
        host = "127.0.0.1";
    else if (host == "::")
        host = "::1";
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        std::fprintf(stderr, "%s: --check-health: %s is no address\n", kProgram, host.c_str());
        return 1;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto wait = [&](short events) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, events, 0};
        return left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) == 1;
    };
    std::string reply;
    bool sent = false;
    if (fd >= 0 && (::connect(fd, found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS) && wait(POLLOUT)) {
        const std::string ask = "GET /healthz HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
        sent = ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size());
        char buffer[512];
        while (sent && reply.size() < 4096 && wait(POLLIN)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0)
        ::close(fd);
    if (reply.rfind("HTTP/1.1 200 ", 0) == 0 || reply.rfind("HTTP/1.0 200 ", 0) == 0)
        return 0;
    const std::string line = reply.substr(0, reply.find('\r'));
    std::fprintf(stderr, "%s: --check-health: %s:%d %s\n", kProgram, host.c_str(), port,
                 line.empty() ? (sent ? "gave no answer" : "can't be reached") : line.c_str());
    return 1;
}

// A worker that ends this soon after it started failed to start.
constexpr auto kFastFailure = std::chrono::seconds(5);
// Fast failures in a row after which the supervisor gives up.
constexpr int kMaxFastFailures = 3;

// Several server processes taking connections from one listening socket.
// This process only watches: a signal is passed on to every worker, and a
// worker that dies otherwise is started again, after a pause that doubles
// with each failure in a row; one that keeps failing at once ends the
// supervisor with status 1. Each worker is ended by the kernel if the
// supervisor dies, so none serves unwatched.
int superviseWorkers(const serve::Settings& settings, int listenFd, int workers, char* argv0, int signalFd,
                     serve::Metrics& metrics)
{
    using Clock = std::chrono::steady_clock;
    struct Worker {
        pid_t pid = 0;
        Clock::time_point started;
        Clock::time_point restartAt;
        bool due = true; // to be started
    };
    std::vector<Worker> pool(static_cast<std::size_t>(workers));
    const pid_t supervisor = ::getpid();
    int fastFailures = 0;
    bool stopping = false;
    int status = 0;

    auto start = [&](Worker& w) {
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::fprintf(stderr, "covermaker-serve: can't start a worker: fork: %s\n", std::strerror(errno));
            return false;
        }
        if (pid == 0) {
            // SIGTERM, the signal that stops a worker cleanly, as soon as
            // the supervisor is gone; if it went before this line, now.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != supervisor)
                std::_Exit(1);
            std::_Exit(serveOne(settings, listenFd, argv0, signalFd, metrics));
        }
        w.pid = pid;
        w.started = Clock::now();
        w.due = false;
        return true;
    };
    auto failed = [&](Worker& w) {
        ++fastFailures;
        const int pause = 1 << std::min(fastFailures - 1, 4);
        w.due = true;
        w.restartAt = Clock::now() + std::chrono::seconds(pause);
        return fastFailures >= kMaxFastFailures;
    };
    auto stopAll = [&] {
        stopping = true;
        for (Worker& w : pool) {
            w.due = false;
            if (w.pid > 0)
                ::kill(w.pid, SIGTERM);
        }
    };

    for (;;) {
        for (Worker& w : pool) {
            if (stopping || !w.due || Clock::now() < w.restartAt)
                continue;
            if (!start(w) && failed(w)) {
                std::fprintf(stderr, "covermaker-serve: workers can't be started; stopping\n");
                status = 1;
                stopAll();
            }
        }
        signalfd_siginfo info{};
        pollfd p{signalFd, POLLIN, 0};
        if (::poll(&p, 1, 100) == 1 && ::read(signalFd, &info, sizeof info) == sizeof info && !stopping)
            stopAll();
        int wstatus = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &wstatus, WNOHANG)) > 0) {
            for (Worker& w : pool) {
                if (w.pid != pid)
                    continue;
                w.pid = 0;
                const bool clean = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
                if (stopping) {
                    if (!clean && status == 0)
                        status = 1;
                    continue;
                }
                const bool fast = Clock::now() - w.started < kFastFailure;
                std::fprintf(stderr, "covermaker-serve: worker %d ended (%s %d)%s\n", static_cast<int>(pid),
                             WIFSIGNALED(wstatus) ? "signal" : "status",
                             WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : WEXITSTATUS(wstatus),
                             fast ? " soon after it started" : "; starting another");
                if (!fast) {
                    fastFailures = 0;
                    w.due = true;
                    w.restartAt = Clock::now();
                } else if (failed(w)) {
                    std::fprintf(stderr, "covermaker-serve: workers keep failing at start; stopping\n");
                    status = 1;
                    stopAll();
                }
            }
        }
        bool any = false;
        for (const Worker& w : pool)
            any = any || w.pid > 0 || w.due;
        if (!any)
            return status;
    }
}

// Lets the process hold as many connections as the system allows it: each
// is a descriptor, and the soft limit is often far below the hard one.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    serve::Settings settings;
    const char* listen = std::getenv(kListenVariable);
    if (!listen || !*listen)
        listen = kDefaultListen;
    if (!parseListen(listen, settings.host, settings.port))
        return render::usageError(kProgram, std::string(kListenVariable) + " needs ADDR:PORT, not " + listen);
    if (const char* url = std::getenv(kPublicUrlVariable); url && *url) {
        const auto base = serve::publicBase(url);
        if (!base)
            return render::usageError(kProgram, std::string(kPublicUrlVariable) + " needs " + kPublicUrlForm);
        settings.publicBase = *base;
    }
    int workers = 1;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) { return render::optionValue(argc, argv, i, into); };
        std::string v;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("covermaker-serve %s\n", app::version());
            return 0;
        } else if (a == "--listen") {
            if (!value(v) || !parseListen(v, settings.host, settings.port))
                return render::usageError(kProgram, "--listen needs ADDR:PORT, e.g. 127.0.0.1:8080 or [::1]:8080");
        } else if (a == "--check-health") {
            check = true;
            // An address may follow; else the one the server would take.
            if (i + 1 < argc && argv[i + 1][0] != '-' && !parseListen(argv[++i], settings.host, settings.port))
                return render::usageError(kProgram, "--check-health takes ADDR:PORT, e.g. 127.0.0.1:8080");
        } else if (a == "--workers") {
            if (!value(v) || !parseNumber(v, 1, 256, workers))
                return render::usageError(kProgram, "--workers needs a number from 1 to 256");
        } else if (a == "--cache-mib") {
            int mib = 0;
            if (!value(v) || !parseNumber(v, 0, 65536, mib))
                return render::usageError(kProgram, "--cache-mib needs a number from 0 to 65536");
            settings.cacheBytes = static_cast<std::size_t>(mib) * 1024 * 1024;
        } else if (a == "--client-connections") {
            if (!value(v) || !parseNumber(v, 0, 100000, settings.maxConnectionsPerClient))
                return render::usageError(kProgram, "--client-connections needs a number from 0 to 100000");
        } else if (a == "--public-url") {
            const auto base = value(v) ? serve::publicBase(v) : std::nullopt;
            if (!base)
                return render::usageError(kProgram, std::string("--public-url needs ") + kPublicUrlForm);
            settings.publicBase = *base;
        } else if (a == "--queue") {
            if (!value(v) || !parseNumber(v, 1, 100000, settings.queueLimit))
                return render::usageError(kProgram, "--queue needs a number from 1 to 100000");
        } else {
            return render::usageError(kProgram, "unknown option " + a);
        }
    }

    if (check)
        return checkHealth(settings.host, settings.port);

    if (const std::string problem = serve::pageProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s: the web page built into the program can't be served: %s\n", kProgram,
                     problem.c_str());
        return 1;
    }

    // Signals arrive as reads on a descriptor, handled by the main loop;
    // blocked here, before any thread starts, so no thread takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    const int signalFd = ::signalfd(-1, &stop, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::fprintf(stderr, "covermaker-serve: signalfd: %s\n", std::strerror(errno));
        return 1;
    }
    raiseDescriptorLimit();
    // A socket passed by the service manager, else one of our own, bound
    // before anything else so that a port in use ends the program at once.
    int listenFd = serve::inheritedSocket();
    if (listenFd < 0)
        listenFd = serve::listenOn(settings.host, settings.port);
    if (listenFd < 0)
        return 1;
    // The figures' shared block, made before any worker so that all share it.
    serve::Metrics metrics;
    if (!metrics.create())
        std::fprintf(stderr, "covermaker-serve: no shared memory for the metrics: /metrics stays empty\n");
    if (workers > 1)
        return superviseWorkers(settings, listenFd, workers, argv[0], signalFd, metrics);
    return serveOne(settings, listenFd, argv[0], signalFd, metrics);
}
