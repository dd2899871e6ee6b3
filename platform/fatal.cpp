#include "fatal.h"

#include "gbk.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {
FatalErrorHandler& handlerSlot()
{
    static FatalErrorHandler handler;
    return handler;
}
bool raised = false;
} // namespace

std::string fatalErrorText(const std::string& gbkMessage)
{
    return utf8ToGbk("运行时出错!\r\n\r\n错误信息：") + gbkMessage + "\r\n";
}

void setFatalErrorHandler(FatalErrorHandler handler)
{
    handlerSlot() = std::move(handler);
    raised = false;
}

bool fatalErrorRaised()
{
    return raised;
}

void fatalError(const std::string& gbkMessage)
{
    raised = true;
    if (auto& h = handlerSlot())
        h(gbkMessage);
    else if (QApplication::instance()) {
        QMessageBox box(QMessageBox::Critical, fromGbk(utf8ToGbk("错误")), fromGbk(fatalErrorText(gbkMessage)),
                        QMessageBox::Ok);
        box.exec();
    } else {
        std::fputs(gbkToUtf8(fatalErrorText(gbkMessage)).c_str(), stderr);
    }
    std::fflush(nullptr);
    // Ends at once: no window events run any more, and the toolkit's own
    // clean-up must not run on a half-built window.
    ::_exit(-1);
}

} // namespace platform
