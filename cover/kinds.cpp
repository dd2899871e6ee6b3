/*
 * Maps a control kind code to the function that creates a control of that kind, by a linear search
 * of a fixed table of five entries.
 */
#include "kinds.h"

#include "base/kind_codes.h"
#include "cover/buttonwidget.h"
#include "cover/commondlghost.h"
#include "cover/editboxwidget.h"
#include "cover/picboxwidget.h"
#include "cover/translabelwidget.h"

namespace cover {

namespace {
const KindInfo kKinds[] = {
    {base::kind::EditBox, &EditBoxWidget::create},       {base::kind::PicBox, &PicBoxWidget::create},
    {base::kind::Button, &ButtonWidget::create},         {base::kind::CommonDlg, &CommonDlgHost::create},
    {base::kind::TransLabel, &TransLabelWidget::create},
};
} // namespace

// An unknown code gives nullptr; if a code appeared twice, the earlier entry would win.
const KindInfo* findKind(std::uint32_t code)
{
    for (const auto& k : kKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

} // namespace cover
