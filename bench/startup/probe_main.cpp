// The program as it starts, ending after its first painted window: the same
// start-up steps as the real entry point, with the skin step timed. Prints
// "skin_ms <n>" on standard error.
#include "app/startup.h"
#include "first_paint.h"
#include "skin/load_skin.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <optional>

int main(int, char** argv)
{
    std::optional<QuitAfterFirstPaint> quit;
    qint64 skinNs = 0;
    const int code = app::runProgram(
        argv[0],
        [&] {
            QElapsedTimer t;
            t.start();
            skin::createdHandler();
            skinNs = t.nsecsElapsed();
        },
        [&] { qApp->installEventFilter(&quit.emplace()); });
    std::fprintf(stderr, "skin_ms %.3f\n", static_cast<double>(skinNs) / 1e6);
    return code;
}
