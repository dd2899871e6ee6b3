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
    {base::entry::EditBox1, base::entry::Label3}, // approval note
    {base::entry::EditBox2, base::entry::Label1}, // subject
    {base::entry::EditBox3, base::entry::Label2}, // volume number
    {base::entry::EditBox4, base::entry::Label4}, // course kind
    {base::entry::EditBox5, base::entry::Label5}, // editors and authors
    {base::entry::EditBox6, base::entry::Label8}, // publisher
};
} // namespace

std::array<std::uint32_t, 6> coverTextLabels()
{
    std::array<std::uint32_t, 6> labels{};
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = kPairs[i].second;
    return labels;
}

void compose(PropertyAccess& access)
{
    for (const auto& [box, label] : kPairs) {
        // Each label is on screen before the next pair is read.
        base::Value text = access.get(box, core::EditBoxSettings::kContent);
        access.set(label, core::TransLabelSettings::kCaption, text);
    }
}

bool textsAwaitCompose(PropertyAccess& access)
{
    for (const auto& [box, label] : kPairs)
        if (access.get(box, core::EditBoxSettings::kContent) != access.get(label, core::TransLabelSettings::kCaption))
            return true;
    return false;
}

} // namespace cover
