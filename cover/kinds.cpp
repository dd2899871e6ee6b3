#include "kinds.h"

#include "app/core/kind_codes.h"
#include "cover/buttonwidget.h"
#include "cover/commondlghost.h"
#include "cover/editboxwidget.h"
#include "cover/picboxwidget.h"
#include "cover/translabelwidget.h"

namespace cover {

namespace {
const KindInfo kKinds[] = {
    {core::kind::EditBox, &EditBoxWidget::create},
    {core::kind::PicBox, &PicBoxWidget::create},
    {core::kind::Button, &ButtonWidget::create},
    {core::kind::CommonDlg, &CommonDlgHost::create},
    {core::kind::TransLabel, &TransLabelWidget::create},
};
} // namespace

const KindInfo* findKind(std::uint32_t code)
{
    for (const auto& k : kKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

} // namespace cover
