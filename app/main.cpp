// The program's entry point. The command line is ignored: the toolkit gets
// only the program's name, so it parses none of the user's arguments.
#include "app/identity.h"
#include "app/startup.h"
#include "platform/gui_thread.h"
#include "platform/heap.h"
#include "platform/paths.h"
#include "skin/load_skin.h"

#include <QApplication>

int main(int, char** argv)
{
    platform::prepareHeap();
    platform::initGuiThread();
    platform::setCurrentDirectory(platform::runDirectory());

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    app::setUpApplication();

    const int code = app::run(skin::createdHandler);
    platform::endGuiThread();
    return code;
}
