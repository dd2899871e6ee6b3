#include "actions.h"

#include "cover/property_access.h"

#include <utility>

namespace cover {

namespace {
// Edit box -> overlay label. The pairs are not in name order; this table is
// the only link between the panel and the cover.
constexpr std::pair<std::uint32_t, std::uint32_t> kPairs[] = {
    {entry::EditBox1, entry::Label3}, // approval note
    {entry::EditBox2, entry::Label1}, // subject
    {entry::EditBox3, entry::Label2}, // volume number
    {entry::EditBox4, entry::Label4}, // course kind
    {entry::EditBox5, entry::Label5}, // editors and authors
    {entry::EditBox6, entry::Label8}, // publisher
};
constexpr int kContent = 8;
constexpr int kCaption = 8;
} // namespace

void compose(PropertyAccess& access)
{
    for (const auto& [box, label] : kPairs) {
        // Each label is on screen before the next pair is read.
        core::Value text = access.get(box, kContent);
        access.set(label, kCaption, text);
    }
}

} // namespace cover
