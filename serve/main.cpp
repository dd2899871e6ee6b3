// covermaker-serve: the renderer's covers over HTTP, and a web page that
// makes them from a phone or a desktop browser. No display is needed: the
// window is built on the offscreen platform, as covermaker-render builds it.
#include "serve/server.h"

#include "app/identity.h"
#include "render/output.h"
#include "render/renderer.h"

#include <QApplication>

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
    "\n"
    "Serves covers over HTTP, drawn as covermaker-render draws them:\n"
    "  GET  /                 the web page that makes covers (in Chinese)\n"
    "  GET  /cover.png?subject=…&…  the cover for the texts approval, subject,\n"
    "                         volume, course, editors and publisher (a missing\n"
    "                         one keeps its preset text); format=jpg for JPEG\n"
    "  POST /cover            the same as multipart/form-data, with a picture\n"
    "                         for the illustration in the field \"picture\"\n"
    "  GET  /healthz          \"ok\" while the server is up\n"
    "\n"
    "Options:\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8080; [::1]:8080\n"
    "                      for IPv6; port 0 takes any free port)\n"
    "  --workers N         run N server processes on the same port (one per\n"
    "                      core is right; default 1)\n"
    "  --queue N           covers waiting to be drawn in each process before a\n"
    "                      request is refused with 503 (default 32)\n"
    "  --cache-mib N       MiB of GET covers kept, drawn once (default 64)\n"
    "  -h, --help          show this text\n"
    "      --version       show the version\n"
    "\n"
    "Limits: 1000 characters a text, 20 MiB a request, 16 megapixels a\n"
    "picture, 5 seconds of silence while a request arrives or its answer\n"
    "leaves. One line per request goes to the error output (the texts are\n"
    "not logged). SIGTERM or SIGINT: the requests in hand are finished, no\n"
    "new ones are taken, and the server ends with status 0.\n"
    "\n"
    "Exit status: 0 stopped by a signal, 1 could not listen or start, 2 bad usage.\n";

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
int serveOne(serve::Settings settings, char* argv0, int signalFd)
{
    const auto application = render::startHeadless("covermaker-serve", argv0);
    // The server stops on a signal only, never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    return serve::run(settings, signalFd);
}

// Several server processes on one port (SO_REUSEPORT: the kernel spreads
// the connections). This process only watches: a signal is passed on to
// every worker, and a worker that dies otherwise is started again.
int superviseWorkers(const serve::Settings& settings, int workers, char* argv0, int signalFd)
{
    std::vector<pid_t> pids(static_cast<std::size_t>(workers), 0);
    auto start = [&](std::size_t i) {
        const pid_t pid = ::fork();
        if (pid == 0)
            std::_Exit(serveOne(settings, argv0, signalFd));
        pids[i] = pid;
    };
    for (std::size_t i = 0; i < pids.size(); ++i)
        start(i);
    bool stopping = false;
    int status = 0;
    for (;;) {
        signalfd_siginfo info{};
        pollfd p{signalFd, POLLIN, 0};
        if (::poll(&p, 1, 500) == 1 && ::read(signalFd, &info, sizeof info) == sizeof info && !stopping) {
            stopping = true;
            for (const pid_t pid : pids)
                if (pid > 0)
                    ::kill(pid, SIGTERM);
        }
        int wstatus = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &wstatus, WNOHANG)) > 0) {
            for (std::size_t i = 0; i < pids.size(); ++i) {
                if (pids[i] != pid)
                    continue;
                pids[i] = 0;
                const bool clean = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
                if (!clean && !stopping) {
                    std::fprintf(stderr, "covermaker-serve: worker %d ended (status %d); starting another\n",
                                 static_cast<int>(pid), wstatus);
                    ::sleep(1);
                    start(i);
                } else if (!clean) {
                    status = 1;
                }
            }
        }
        bool any = false;
        for (const pid_t p2 : pids)
            any = any || p2 > 0;
        if (!any)
            return status;
    }
}

} // namespace

int main(int argc, char** argv)
{
    serve::Settings settings;
    int workers = 1;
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
        } else if (a == "--workers") {
            if (!value(v) || !parseNumber(v, 1, 256, workers))
                return render::usageError(kProgram, "--workers needs a number from 1 to 256");
        } else if (a == "--cache-mib") {
            int mib = 0;
            if (!value(v) || !parseNumber(v, 0, 65536, mib))
                return render::usageError(kProgram, "--cache-mib needs a number from 0 to 65536");
            settings.cacheBytes = static_cast<std::size_t>(mib) * 1024 * 1024;
        } else if (a == "--queue") {
            if (!value(v) || !parseNumber(v, 1, 100000, settings.queueLimit))
                return render::usageError(kProgram, "--queue needs a number from 1 to 100000");
        } else {
            return render::usageError(kProgram, "unknown option " + a);
        }
    }
    if (workers > 1 && settings.port == 0)
        return render::usageError(kProgram, "--workers needs a fixed port");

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
    if (workers > 1) {
        settings.reusePort = true;
        return superviseWorkers(settings, workers, argv[0], signalFd);
    }
    return serveOne(settings, argv[0], signalFd);
}
