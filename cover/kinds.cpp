#include "kinds.h"

#include "app/core/layout.h"
#include "cover/buttonwidget.h"
#include "cover/commondlghost.h"
#include "cover/editboxwidget.h"
#include "cover/picboxwidget.h"
#include "cover/translabelwidget.h"

namespace cover {

namespace {
const KindInfo kKinds[] = {
    {core::kind::EditBox, "EditBox", &EditBoxWidget::create},
    {core::kind::PicBox, "PicBox", &PicBoxWidget::create},
    {core::kind::Button, "Button", &ButtonWidget::create},
    {core::kind::CommonDlg, "CommonDlg", &CommonDlgHost::create},
    {core::kind::TransLabel, "TransLabel", &TransLabelWidget::create},
};
} // namespace

std::span<const KindInfo> kindTable()
{
    return kKinds;
}

const KindInfo* findKind(std::uint32_t code)
{
    for (const auto& k : kKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

} // namespace cover
