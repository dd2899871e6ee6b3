// GBK text to and from Qt strings. Conversion uses GB18030, which agrees with
// GBK on every GBK character and can also carry every other character a user
// types, so nothing is lost on the way through a control.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

QString fromGbk(std::string_view gbk);
std::string toGbk(const QString& text);

// The same conversions on UTF-8, for tools and tests that have no QString.
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

} // namespace platform
