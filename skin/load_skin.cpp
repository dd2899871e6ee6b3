#include "load_skin.h"

#include "catalogue.h"
#include "deploy.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "platform/paths.h"

#include <cstring>
#include <memory>

namespace skin {

EngineBinding::EngineBinding(std::string runDirectory)
    : runDirectory_(std::move(runDirectory))
{
}

skinh::AttachResFn EngineBinding::entryPoint()
{
    if (entry_)
        return entry_;
    if (!library_.open(runDirectory_ + "/" + skinh::kLibraryName))
        library_.open(skinh::kLibraryName);
    if (library_.isOpen())
        entry_ = reinterpret_cast<skinh::AttachResFn>(library_.resolve(skinh::kEntryPoint));
    if (!entry_) {
        library_.close();
        platform::fatalError(platform::utf8ToGbk("无法找到指定DLL库文件“") + skinh::kLibraryName
            + platform::utf8ToGbk("”中的输出命令“") + skinh::kEntryPoint + platform::utf8ToGbk("”"));
    }
    return entry_;
}

EngineBinding& engineBinding()
{
    static EngineBinding binding(platform::runDirectory());
    return binding;
}

namespace detail {

void loadSkinWith(std::int32_t number, const std::function<void()>& ensureEngine,
                  const std::function<skinh::AttachResFn()>& entryPoint)
{
    ensureEngine();
    // The engine gets a working copy of its own, freed once it returns; it
    // keeps whatever it needs itself.
    std::unique_ptr<unsigned char[]> copy;
    int length = 0;
    if (const auto entry = catalogueEntry(number); !entry.empty()) {
        copy = std::make_unique_for_overwrite<unsigned char[]>(entry.size());
        std::memcpy(copy.get(), entry.data(), entry.size());
        length = static_cast<int>(entry.size());
    }
    // The engine's verdict is of no consequence: start-up goes on either way.
    (void)entryPoint()(copy.get(), length, "", 0, 0, 0);
}

} // namespace detail

void loadSkin(std::int32_t number)
{
    detail::loadSkinWith(number, ensureSkinEngine, [] { return engineBinding().entryPoint(); });
}

void createdHandler()
{
    loadSkin(kStartSkin);
}

} // namespace skin
