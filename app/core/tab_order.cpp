/*
 * Builds the Tab sequence by insertion and steps through it with wraparound. The output of
 * tabSequence is the sequence that nextInSequence takes.
 */
#include "tab_order.h"

#include <algorithm>

namespace app::core {

std::vector<int> tabSequence(std::span<const TabCandidate> candidates)
{
    std::vector<const TabCandidate*> list;
    // Walking backwards is what makes ties favour later entries. For example, entries 0, 1 and 2
    // with orders 5, 3 and 5 build [2], then [1, 2], then [1, 2, 0].
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (!it->eligible)
            continue;
        // After every control already listed whose order is <= its own.
        const auto pos =
            std::find_if(list.begin(), list.end(), [&](const TabCandidate* c) { return c->tabOrder > it->tabOrder; });
        // Each insertion scans the list, so the build is quadratic in the number of eligible
        // controls.
        list.insert(pos, &*it);
    }
    std::vector<int> sequence;
    sequence.reserve(list.size());
    for (const auto* c : list)
        sequence.push_back(c->entry);
    return sequence;
}

int nextInSequence(const std::vector<int>& sequence, int current, bool backwards)
{
    if (sequence.empty())
        return -1;
    const auto it = std::find(sequence.begin(), sequence.end(), current);
    if (it == sequence.end())
        return backwards ? sequence.back() : sequence.front();
    const auto n = static_cast<std::ptrdiff_t>(sequence.size());
    const auto i = it - sequence.begin();
    // Adding n - 1 rather than subtracting 1 keeps the value non-negative before the modulo, so
    // stepping backwards from index 0 reaches n - 1.
    return sequence[static_cast<std::size_t>((i + (backwards ? n - 1 : 1)) % n)];
}

} // namespace app::core
