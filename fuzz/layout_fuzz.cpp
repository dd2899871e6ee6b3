// The stored layout reader and every kind's settings-record reader, on
// arbitrary bytes. The first byte picks the reader; whatever reads back must
// write out and read again to the same value.
#include "app/core/layout.h"
#include "app/core/window_record.h"
#include "cover/core/button_settings.h"
#include "cover/core/commondlg_settings.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/font_record.h"
#include "cover/core/picbox_settings.h"
#include "cover/core/translabel_settings.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Reads a record of type S; bytes the reader refuses end the run quietly, but a record that reads
// must write out and read back to an equal value, or the run aborts.
template <class S>
void roundTrip(base::ByteView data)
{
    S s;
    if (S::read(data, s) != base::RecordError::None)
        return;
    S again;
    if (S::read(s.write(), again) != base::RecordError::None || !(again == s))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte only picks the reader and is left out of what it sees, so a one-byte input
    // gives every reader empty bytes.
    const base::ByteView rest(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0: {
        const auto parsed = app::core::parseStoredLayout(rest);
        // A layout that parses only has to parse again once written; its two values are not
        // compared.
        if (parsed.layout && !app::core::parseStoredLayout(app::core::writeStoredLayout(*parsed.layout)).layout)
            std::abort();
        break;
    }
    case 1: roundTrip<app::core::WindowSettings>(rest); break;
    case 2: roundTrip<cover::core::PicBoxSettings>(rest); break;
    case 3: roundTrip<cover::core::TransLabelSettings>(rest); break;
    case 4: roundTrip<cover::core::EditBoxSettings>(rest); break;
    case 5: roundTrip<cover::core::ButtonSettings>(rest); break;
    case 6: roundTrip<cover::core::CommonDlgSettings>(rest); break;
    case 7:
        // A font record that parses must, once written, parse back to a result equal to the first.
        if (auto f = cover::core::FontRecord::parse(rest); f && !(cover::core::FontRecord::parse(f->write()) == f))
            std::abort();
        break;
    }
    return 0;
}
