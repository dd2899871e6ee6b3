// The program as it starts, ending after its first painted window: the same
// start-up steps as the real entry point, with the skin step timed. Prints
// "skin_ms <n>" on standard error.
#include "app/startup.h"
#include "first_paint.h"
#include "platform/desktop.h"
#include "platform/gui_thread.h"
#include "platform/heap.h"
#include "platform/paths.h"
#include "skin/load_skin.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int, char** argv)
{
    platform::prepareHeap();
    platform::initGuiThread();
    platform::setCurrentDirectory(platform::runDirectory());
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setFont(platform::defaultGuiFont());
    QuitAfterFirstPaint quit;
    application.installEventFilter(&quit);

    qint64 skinNs = 0;
    const int code = app::run([&] {
        QElapsedTimer t;
        t.start();
        skin::createdHandler();
        skinNs = t.nsecsElapsed();
    });
    std::fprintf(stderr, "skin_ms %.3f\n", static_cast<double>(skinNs) / 1e6);
    platform::endGuiThread();
    return code;
}
