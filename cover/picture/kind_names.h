// The picture kinds the program shows, as people know them: one table that
// the open dialog's filter and every message naming the kinds are made from,
// so a kind added to the decoders is added to all of them at once.
#pragma once

#include <span>
#include <string>

namespace cover::picture {

struct KindName {
    const char* name; // in an English sentence: "JPEG", "icon"
    const char* shortName; // the kind's letters: "JPEG", "ICO"
    const char* label; // its entry in the open dialog (UTF-8): "JPEG 图片"
    const char* extensions; // without dots, ';' between: "jpg;jpeg;jpe;jfif"
};

// In the order the dialog and the messages list them.
std::span<const KindName> kindNames();

// The kinds as an English list, "JPEG, PNG, … or PCX". With `extensions`,
// a kind named by a word rather than its letters says its file extension
// too, "icon (.ico)", and those come after the kinds the letters name.
std::string kindsInWords(bool extensions);

// The kinds' letters joined with the Chinese enumeration comma (UTF-8):
// "JPEG、PNG、…、PCX".
std::string kindLetters();

// The open dialog's filter (UTF-8): every kind together, then each kind on
// its own with its patterns in its description, then all files.
std::string dialogFilter();

} // namespace cover::picture
