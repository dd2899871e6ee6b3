// The program's start-up, ending as soon as the event loop runs: the engine
// is chosen, written out or repaired, loaded and handed the start skin exactly
// as the program does it, from wherever this executable is copied to. Prints
// where the engine came from and the application style the skin left. The
// fatal error is printed instead of shown, so that no box waits for a click.
#include "app/startup.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "skin/load_skin.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int, char** argv)
{
    platform::setFatalErrorHandler([](const std::string& message) {
        std::fprintf(stderr, "fatal: %s\n", platform::gbkToUtf8(message).c_str());
        std::_Exit(-1);
    });
    return app::runProgram(
        argv[0],
        [] {
            skin::createdHandler();
            std::fprintf(stderr, "source=%s style=%s\n", skin::core::toString(skin::engineBinding().source()),
                         QApplication::style()->metaObject()->className());
        },
        [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
}
