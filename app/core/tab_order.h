// The Tab sequence, worked out afresh at every Tab or Shift+Tab.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace app::core {

struct TabCandidate {
    int entry = 0; // layout entry index
    std::int32_t tabOrder = 0;
    // A Tab stop that is visible, enabled and of a kind that can hold focus.
    bool eligible = false;
};

// Candidates are given in entry order. They are visited from the last entry
// to the first and each is inserted after every listed control whose tab
// order is lower than or equal to its own, so ties keep the visiting order:
// the later entry comes first. Returns entry indexes.
std::vector<int> tabSequence(std::span<const TabCandidate> candidates);

// The entry Tab (or Shift+Tab) moves to from `current`, wrapping around.
// A focus outside the sequence moves to its first (or last) control.
// Returns -1 for an empty sequence.
int nextInSequence(const std::vector<int>& sequence, int current, bool backwards);

} // namespace app::core
