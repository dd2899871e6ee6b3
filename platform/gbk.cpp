/*
 * Converts between GB18030 and UTF-8 through iconv, and to or from QString by way of UTF-8. Each
 * call opens its own iconv descriptor in convert(), which grows the output as needed and writes a
 * mark for each byte it can't read, so a result always covers all of the input. Only an encoding
 * iconv can't open gives an empty string.
 */
#include "gbk.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

// Converts all of `in`; a byte sequence the source encoding can't read is
// replaced by U+FFFD (or '?' towards GB18030, which can encode everything).
std::string convert(const char* to, const char* from, std::string_view in, std::string_view replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (rc != static_cast<std::size_t>(-1))
            break;
        // The output is full: double the buffer and put dst back at the same offset, since resize
        // may move the data.
        if (errno == E2BIG) {
            const std::size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: skip one source byte and mark it.
        if (dstLeft < replacement.size()) {
            const std::size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2 + replacement.size());
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        for (char c : replacement) {
            *dst++ = c;
            --dstLeft;
        }
        // Step past the bad byte by hand: iconv leaves src on it, so without this the loop would
        // never end.
        ++src;
        --srcLeft;
    }
    // Drop the unused tail, leaving exactly the bytes written.
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
    return out;
}

} // namespace

std::string gbkToUtf8(std::string_view gbk)
{
    return convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD");
}

std::string utf8ToGbk(std::string_view utf8)
{
    return convert("GB18030", "UTF-8", utf8, "?");
}

QString fromGbk(std::string_view gbk)
{
    const std::string utf8 = gbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toGbk(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return utf8ToGbk({utf8.constData(), static_cast<std::size_t>(utf8.size())});
}

} // namespace platform
