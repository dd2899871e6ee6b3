// The fatal-error convention: a message box without owner, titled "错误",
// with the error icon, then the process ends with exit code -1.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The box text for a message (GBK in, GBK out):
// "运行时出错!\r\n\r\n错误信息：" + message + "\r\n".
std::string fatalErrorText(const std::string& gbkMessage);

// Shows the box and ends the process with exit code -1 once it is closed.
[[noreturn]] void fatalError(const std::string& gbkMessage);

// Tests replace what happens: the handler gets the message and must not
// return normally (throw, or exit) - if it returns, the process still ends.
// Installing a handler also clears fatalErrorRaised().
using FatalErrorHandler = std::function<void(const std::string& gbkMessage)>;
void setFatalErrorHandler(FatalErrorHandler handler);

// True once a fatal error has begun; no event is run after that.
bool fatalErrorRaised();

} // namespace platform
