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

template <class S>
void roundTrip(core::ByteView data)
{
    S s;
    if (S::read(data, s) != core::RecordError::None)
        return;
    S again;
    if (S::read(s.write(), again) != core::RecordError::None || !(again == s))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const core::ByteView rest(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0: {
        const auto parsed = core::parseStoredLayout(rest);
        if (parsed.layout && !core::parseStoredLayout(core::writeStoredLayout(*parsed.layout)).layout)
            std::abort();
        break;
    }
    case 1: roundTrip<core::WindowSettings>(rest); break;
    case 2: roundTrip<core::PicBoxSettings>(rest); break;
    case 3: roundTrip<core::TransLabelSettings>(rest); break;
    case 4: roundTrip<core::EditBoxSettings>(rest); break;
    case 5: roundTrip<core::ButtonSettings>(rest); break;
    case 6: roundTrip<core::CommonDlgSettings>(rest); break;
    case 7:
        if (auto f = core::FontRecord::parse(rest); f && !(core::FontRecord::parse(f->write()) == f))
            std::abort();
        break;
    }
    return 0;
}
