/*
 * Builds refusals and their sentences from one table with a row per Error, indexed directly by the
 * code's value. A compile-time check keeps the rows in the enum's order, so a lookup is a plain
 * index with no search. Surfaces ask for a row with refusalText, or for the finished English or
 * Chinese sentence.
 */
#include "cover/picture/refusal.h"

#include "cover/picture/kind_names.h"

#include <iterator>

namespace cover::picture {

namespace {

// Indexed by Error; the order is checked at compile time below.
constexpr RefusalText kTexts[] = {
    {Error::None, "none", 200, "the picture can be shown", "图片可以显示"},
    {Error::Unrecognised, "picture-unrecognised", 422, "not a picture of a kind the program shows",
     "这不是本程序认得的图片格式"},
    {Error::BadHeader, "picture-bad-header", 422, "the picture's header is damaged", "图片数据已损坏"},
    {Error::Unsupported, "picture-unsupported", 422, "a variant of its picture kind that the program does not show",
     "这种图片的编码方式不受支持"},
    {Error::Truncated, "picture-truncated", 422, "the picture ends before its last pixel", "图片数据不完整"},
    {Error::TooLarge, "picture-too-large", 413, "the picture is too large (at most 65536 pixels a side, 64 megapixels)",
     "图片太大"},
    {Error::Corrupt, "picture-corrupt", 422, "the picture's data is damaged", "图片数据已损坏"},
    {Error::FileMissing, "file-missing", 422, "no such file", "文件不存在"},
    {Error::FileNotRegular, "file-not-regular", 422, "not a regular file", "这不是一个文件"},
    {Error::FileEmpty, "file-empty", 422, "the file is empty", "文件是空的"},
    {Error::FileTooLarge, "file-too-large", 413, "the file is too large (at most 256 MiB)", "文件太大"},
    {Error::FileUnreadable, "file-unreadable", 422, "the file can't be read",
     "无法读取文件（没有权限，或另一个程序正在写它）"},
};

// True only when row i holds code i and the last row is FileUnreadable; adding an Error without a
// row, or reordering either the rows or the enum, stops the build.
constexpr bool inOrder()
{
    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        if (static_cast<std::size_t>(kTexts[i].code) != i)
            return false;
    return std::size(kTexts) == static_cast<std::size_t>(Error::FileUnreadable) + 1;
}
static_assert(inOrder(), "one row per Error, in the enum's order");

} // namespace

Refusal refusalOf(const Result& result)
{
    if (result.picture)
        return {};
    // A result that has no picture but still says None is reported as Corrupt, so a failure never
    // reads as "the picture can be shown".
    return Refusal{result.kind, result.error == Error::None ? Error::Corrupt : result.error, result.detail};
}

const RefusalText& refusalText(Error code)
{
    const auto i = static_cast<std::size_t>(code);
    // A code outside the table, such as one cast from a stray integer, gets the Corrupt row, so
    // every call returns a row.
    return i < std::size(kTexts) ? kTexts[i] : kTexts[static_cast<std::size_t>(Error::Corrupt)];
}

std::string describe(const Refusal& refusal)
{
    std::string out = refusalText(refusal.code).english;
    if (refusal.code == Error::Unrecognised)
        out += " (" + kindsInWords(false) + ")";
    if (!refusal.detail.empty())
        out += refusal.code == Error::Unrecognised ? ": " + refusal.detail : " (" + refusal.detail + ")";
    return out;
}

std::string describeChinese(const Refusal& refusal)
{
    // The detail is dropped: the window shows only the table's sentence.
    return refusalText(refusal.code).chinese;
}

} // namespace cover::picture
