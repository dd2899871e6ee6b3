#include "actions.h"

#include "cover/core/editbox_settings.h"
#include "cover/core/translabel_settings.h"
#include "cover/property_access.h"

#include <utility>

namespace cover {

namespace {
// Edit box -> overlay label. The pairs are not in name order; this table is
// the only link between the panel and the cover.
constexpr std::pair<std::uint32_t, std::uint32_t> kPairs[] = {
    {core::entry::EditBox1, core::entry::Label3}, // approval note
    {core::entry::EditBox2, core::entry::Label1}, // subject
    {core::entry::EditBox3, core::entry::Label2}, // volume number
    {core::entry::EditBox4, core::entry::Label4}, // course kind
    {core::entry::EditBox5, core::entry::Label5}, // editors and authors
    {core::entry::EditBox6, core::entry::Label8}, // publisher
};
} // namespace

void compose(PropertyAccess& access)
{
    for (const auto& [box, label] : kPairs) {
        // Each label is on screen before the next pair is read.
        core::Value text = access.get(box, core::EditBoxSettings::kContent);
        access.set(label, core::TransLabelSettings::kCaption, text);
    }
}

} // namespace cover
