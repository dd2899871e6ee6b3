// The engine's entry point. Everything is checked before anything changes: a
// skin that fails any check leaves the process exactly as it was.
#include "controller.h"
#include "skin/core/skin_payload.h"
#include "skin_theme.h"
#include "skinh_api.h"

#include <QApplication>
#include <QThread>

#include <new>

namespace {

int resultFor(skin::core::SkinError e)
{
    using skin::core::SkinError;
    switch (e) {
    case SkinError::None: return skin::engine::Ok;
    case SkinError::NoData: return skin::engine::NoData;
    case SkinError::Truncated:
    case SkinError::BadMagic:
    case SkinError::BadVersion:
    case SkinError::BadProperties:
    case SkinError::TooLarge: return skin::engine::BadHeader;
    case SkinError::CorruptStream:
    case SkinError::SizeMismatch:
    case SkinError::TrailingData: return skin::engine::CorruptData;
    case SkinError::BadPayload:
    case SkinError::BadMetrics: return skin::engine::BadSkin;
    }
    return skin::engine::Failed;
}

} // namespace

extern "C" SKINH_EXPORT int SKINH_CALL SkinH_AttachRes(const unsigned char* data, int length, const char* password,
                                                       int a, int b, int c)
{
    // The password and the three numbers are reserved: the program passes an
    // empty text and zeros, and the engine does not look at them.
    (void)password;
    (void)a;
    (void)b;
    (void)c;
    if (data == nullptr || length <= 0)
        return skin::engine::NoData;
    try {
        skin::core::SkinData skin;
        const auto e = skin::core::decodeSkin({data, static_cast<std::size_t>(length)}, skin);
        if (e != skin::core::SkinError::None)
            return resultFor(e);
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (app == nullptr || QThread::currentThread() != app->thread())
            return skin::engine::NoApplication;
        skin::engine::Controller::instance()->attach(skin::engine::SkinTheme::fromData(skin));
        return skin::engine::Ok;
    } catch (const std::bad_alloc&) {
        return skin::engine::Failed;
    }
}
