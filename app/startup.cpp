#include "startup.h"

#include "app/identity.h"
#include "app/mainwindow.h"
#include "assets/assets.h"
#include "cover/actions.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "platform/heap.h"
#include "platform/paths.h"

#include <QApplication>

namespace app {

HandlerTable systemHandlers(std::function<void()> createdHandler)
{
    HandlerTable h;
    h[core::handler::Created] = [created = std::move(createdHandler)](Form&) {
        if (created)
            created();
    };
    h[core::handler::Compose] = [](Form& f) { cover::compose(f); };
    h[core::handler::LoadIllustration] = [](Form& f) { cover::loadIllustration(f); };
    return h;
}

int run(std::function<void()> createdHandler)
{
    const auto parsed = core::parseStoredLayout(assets::storedLayout());
    if (!parsed.layout)
        platform::fatalError(platform::utf8ToGbk("载入窗口模板数据段出错!"));

    const auto form = Form::build(*parsed.layout, systemHandlers(std::move(createdHandler)), Form::Input::User);
    if (!form)
        platform::fatalError(platform::utf8ToGbk("载入启动窗口失败"));
    // A created handler that closed the window ended the start: the window
    // was never shown, and the program ends as after a normal close.
    return form->window() ? QApplication::exec() : 0;
}

int runProgram(char* programName, std::function<void()> createdHandler, const std::function<void()>& started)
{
    platform::prepareHeap();
    // Without a known run directory the current one stays; the engine
    // binding then ends start-up with the fatal error, having written and
    // loaded nothing.
    if (const auto dir = platform::runDirectory())
        platform::setCurrentDirectory(*dir);

    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QApplication application(qtArgc, qtArgv);
    setUpApplication();
    if (started)
        started();

    return run(std::move(createdHandler));
}

} // namespace app
