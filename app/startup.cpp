#include "startup.h"

#include "app/coveractions.h"
#include "app/identity.h"
#include "app/keyboard.h"
#include "app/mainwindow.h"
#include "assets/assets.h"
#include "cover/actions.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "platform/gui_thread.h"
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

    auto form = Form::build(*parsed.layout, systemHandlers(std::move(createdHandler)));
    if (!form)
        platform::fatalError(platform::utf8ToGbk("载入启动窗口失败"));

    KeyboardRules rules(*form);
    qApp->installEventFilter(&rules);
    CoverActions coverActions(*form);
    qApp->installEventFilter(&coverActions);
    int code = 0;
    if (form->window())
        code = QApplication::exec();
    qApp->removeEventFilter(&coverActions);
    qApp->removeEventFilter(&rules);
    return code;
}

int runProgram(char* programName, std::function<void()> createdHandler, const std::function<void()>& started)
{
    platform::prepareHeap();
    platform::initGuiThread();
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

    const int code = run(std::move(createdHandler));
    platform::endGuiThread();
    return code;
}

} // namespace app
