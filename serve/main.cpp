// covermaker-serve: the renderer's covers over HTTP, and a web page that
// makes them from a phone or a desktop browser. No display is needed: the
// window is built on the offscreen platform, as covermaker-render builds it.
#include "serve/server.h"

#include "app/identity.h"
#include "app/render/output.h"
#include "app/render/renderer.h"

#include <QApplication>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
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
    "                        [--client-connections N]\n"
    "\n"
    "Serves covers over HTTP, drawn as covermaker-render draws them:\n"
    "  GET  /                 the web page that makes covers (in Chinese)\n"
    "  GET  /cover.png?subject=…&…  the cover for the texts approval, subject,\n"
    "                         volume, course, editors and publisher (a missing\n"
    "                         one keeps its preset text); format=jpg for JPEG\n"
    "  POST /cover            the same as multipart/form-data, with a picture\n"
    "                         for the illustration in the field \"picture\"\n"
    "  GET  /healthz          \"ok\" once the server can draw covers\n"
    "\n"
    "Options:\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8080; [::1]:8080\n"
    "                      for IPv6; port 0 takes any free port)\n"
    "  --workers N         run N server processes taking connections from one\n"
    "                      listening socket (one per core is right; default 1)\n"
    "  --queue N           covers waiting to be drawn in each process before a\n"
    "                      request is refused with 503 (default 32)\n"
    "  --cache-mib N       MiB of GET covers kept, drawn once (default 64)\n"
    "  --client-connections N  connections at once from one address (default\n"
    "                      64; 0 for no limit, behind a reverse proxy)\n"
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
int serveOne(const serve::Settings& settings, int listenFd, char* argv0, int signalFd)
{
    const auto application = app::render::startHeadless("covermaker-serve", argv0);
    // The server stops on a signal only, never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    return serve::run(settings, listenFd, signalFd);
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
int superviseWorkers(const serve::Settings& settings, int listenFd, int workers, char* argv0, int signalFd)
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
            std::_Exit(serveOne(settings, listenFd, argv0, signalFd));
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
    int workers = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) { return app::render::optionValue(argc, argv, i, into); };
        std::string v;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("covermaker-serve %s\n", app::version());
            return 0;
        } else if (a == "--listen") {
            if (!value(v) || !parseListen(v, settings.host, settings.port))
                return app::render::usageError(kProgram, "--listen needs ADDR:PORT, e.g. 127.0.0.1:8080 or [::1]:8080");
        } else if (a == "--workers") {
            if (!value(v) || !parseNumber(v, 1, 256, workers))
                return app::render::usageError(kProgram, "--workers needs a number from 1 to 256");
        } else if (a == "--cache-mib") {
            int mib = 0;
            if (!value(v) || !parseNumber(v, 0, 65536, mib))
                return app::render::usageError(kProgram, "--cache-mib needs a number from 0 to 65536");
            settings.cacheBytes = static_cast<std::size_t>(mib) * 1024 * 1024;
        } else if (a == "--client-connections") {
            if (!value(v) || !parseNumber(v, 0, 100000, settings.maxConnectionsPerClient))
                return app::render::usageError(kProgram, "--client-connections needs a number from 0 to 100000");
        } else if (a == "--queue") {
            if (!value(v) || !parseNumber(v, 1, 100000, settings.queueLimit))
                return app::render::usageError(kProgram, "--queue needs a number from 1 to 100000");
        } else {
            return app::render::usageError(kProgram, "unknown option " + a);
        }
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
    if (workers > 1)
        return superviseWorkers(settings, listenFd, workers, argv[0], signalFd);
    return serveOne(settings, listenFd, argv[0], signalFd);
}
