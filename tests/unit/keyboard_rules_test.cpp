// The main window's keyboard rules and the Tab sequence, without a GUI.
#include "app/core/key_rules.h"
#include "app/core/tab_order.h"

#include <gtest/gtest.h>

using namespace base;
using namespace app::core;

TEST(KeyRules, Table)
{
    struct Case {
        const char* what;
        KeyPress key;
        KeyContext ctx;
        KeyAction want;
    };
    // plain is a default KeyContext, and each context below sets one or two of its fields.
    const KeyContext plain;
    KeyContext multiLineBox;
    multiLineBox.focusClaimsKey = true;
    KeyContext onDefault;
    onDefault.focusIsDefaultButton = true;
    onDefault.hasDefaultButton = true;
    KeyContext enterMoves;
    enterMoves.enterMovesFocus = true;
    KeyContext hasDefault;
    hasDefault.hasDefaultButton = true;
    KeyContext noEsc;
    // Esc closes under the default context, so escCloses starts on, and only this context turns it
    // off.
    noEsc.escCloses = false;
    KeyContext help;
    help.f1OpensHelp = true;

    // KeyPress fields run key, shift, ctrl, alt, then the letter, as the named rows show. Tab and
    // Esc keep their meaning when the focused control claims keys. onDefault also has a default
    // button yet expects ClickFocused, so case (a) outranks case (c). Ctrl+Alt+Shift+C and
    // Ctrl+Shift+S pass on, so each shortcut needs its exact modifiers. Ctrl+S saves even from a
    // multi-line box.
    const Case cases[] = {
        {"Tab", {Key::Tab}, plain, KeyAction::FocusNext},
        {"Shift+Tab", {Key::Tab, true}, plain, KeyAction::FocusPrevious},
        {"Tab in a multi-line box still moves", {Key::Tab}, multiLineBox, KeyAction::FocusNext},
        {"Esc closes", {Key::Escape}, plain, KeyAction::Close},
        {"Esc in a multi-line box closes", {Key::Escape}, multiLineBox, KeyAction::Close},
        {"Esc with Esc-closes off", {Key::Escape}, noEsc, KeyAction::PassOn},
        {"Enter, nothing set: to the control", {Key::Enter}, plain, KeyAction::PassOn},
        {"Enter claimed by a multi-line box", {Key::Enter}, multiLineBox, KeyAction::PassOn},
        {"(a) Enter on a default button", {Key::Enter}, onDefault, KeyAction::ClickFocused},
        {"(b) Enter moves focus", {Key::Enter}, enterMoves, KeyAction::FocusNext},
        {"(c) Enter clicks the default button", {Key::Enter}, hasDefault, KeyAction::ClickDefault},
        {"F1 off goes on", {Key::F1}, plain, KeyAction::PassOn},
        {"F1 on opens help", {Key::F1}, help, KeyAction::OpenHelp},
        {"Space goes to the control", {Key::Space}, plain, KeyAction::PassOn},
        {"Alt+letter finds no mnemonic", {Key::Letter, false, false, true}, plain, KeyAction::PassOn},
        {"Ctrl+Shift+C copies the cover", {Key::Letter, true, true, false, 'C'}, plain, KeyAction::CopyCover},
        {"Ctrl+Shift+C in a multi-line box copies the cover",
         {Key::Letter, true, true, false, 'C'},
         multiLineBox,
         KeyAction::CopyCover},
        {"Ctrl+C stays with the control", {Key::Letter, false, true, false, 'C'}, plain, KeyAction::PassOn},
        {"Ctrl+Alt+Shift+C goes on", {Key::Letter, true, true, true, 'C'}, plain, KeyAction::PassOn},
        {"Ctrl+Shift+V pastes a picture", {Key::Letter, true, true, false, 'V'}, plain, KeyAction::PasteIllustration},
        {"Ctrl+Shift+V in a multi-line box pastes a picture",
         {Key::Letter, true, true, false, 'V'},
         multiLineBox,
         KeyAction::PasteIllustration},
        {"Ctrl+V stays with the control", {Key::Letter, false, true, false, 'V'}, plain, KeyAction::PassOn},
        {"Ctrl+S saves the cover", {Key::Letter, false, true, false, 'S'}, multiLineBox, KeyAction::SaveCover},
        {"Ctrl+Shift+S goes on", {Key::Letter, true, true, false, 'S'}, plain, KeyAction::PassOn},
        {"Alt+S goes on", {Key::Letter, false, false, true, 'S'}, plain, KeyAction::PassOn},
    };
    // The row's description is streamed so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(applyKeyRules(c.key, c.ctx), c.want) << c.what;
}

TEST(TabOrder, TiesKeepTheLaterEntryFirstAndLowerOrdersLead)
{
    // Entries 1..5; all order 0 except entry 2 (order -1) and 4 (order 3).
    const TabCandidate c[] = {{1, 0, true}, {2, -1, true}, {3, 0, false}, {4, 3, true}, {5, 0, true}};
    // Entry 3 is left out by its false third field. Entry 2's order of -1 puts it first. Entries 1
    // and 5 tie at order 0, and the later one, 5, comes first. Entry 4, with order 3, comes last,
    // giving 2, 5, 1, 4.
    EXPECT_EQ(tabSequence(c), (std::vector<int>{2, 5, 1, 4}));
}

TEST(TabOrder, NextWrapsBothWaysAndEntersFromOutside)
{
    // Values are entry ids, not positions, and the sequence wraps at both ends.
    const std::vector<int> seq{20, 13, 12, 7, 5};
    EXPECT_EQ(nextInSequence(seq, 20, false), 13);
    EXPECT_EQ(nextInSequence(seq, 5, false), 20);
    EXPECT_EQ(nextInSequence(seq, 20, true), 5);
    // An id not in the sequence enters at the first id going forward and at the last going
    // backward.
    EXPECT_EQ(nextInSequence(seq, 99, false), 20);
    EXPECT_EQ(nextInSequence(seq, 99, true), 5);
    // An empty sequence gives -1 in either direction.
    EXPECT_EQ(nextInSequence({}, 1, false), -1);
}
