#include "load_skin.h"

#include "catalogue.h"
#include "deploy.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "platform/paths.h"

#include <cstring>
#include <memory>

namespace skin {

core::EnginePlaces enginePlaces(bool mayWrite)
{
    core::EnginePlaces places;
    places.runDirectory = platform::runDirectory();
    if (places.runDirectory)
        places.installedDirectory = *places.runDirectory + "/" + COVER_ENGINE_FROM_BIN;
    places.mayWrite = mayWrite;
    return places;
}

EngineBinding::EngineBinding(core::EnginePlaces places, std::span<const unsigned char> image)
    : places_(std::move(places))
    , image_(image)
{
}

void EngineBinding::prepare()
{
    if (prepared_)
        return;
    prepared_ = true;
    choice_ = core::chooseEngine(places_, base::ByteView(image_.data(), image_.size()));
}

skin::engine::AttachResFn EngineBinding::entryPoint()
{
    if (entry_)
        return entry_;
    prepare();
    // Never a bare name: the ordinary library search would take whatever
    // stands first on it.
    if (choice_.fd.valid() && library_.openDescriptor(choice_.fd.get()))
        entry_ = reinterpret_cast<skin::engine::AttachResFn>(library_.resolve(skin::engine::kEntryPoint));
    // Mapped now (or refused): the descriptor is no longer needed.
    choice_.fd.reset();
    if (!entry_) {
        library_.close();
        platform::fatalError(platform::utf8ToGbk("无法找到指定DLL库文件“") + skin::engine::kLibraryName
                             + platform::utf8ToGbk("”中的输出命令“") + skin::engine::kEntryPoint
                             + platform::utf8ToGbk("”"));
    }
    return entry_;
}

EngineBinding& engineBinding()
{
    static EngineBinding binding(enginePlaces(true), engineImage());
    return binding;
}

namespace detail {

void loadSkinWith(std::int32_t number, const std::function<void()>& ensureEngine,
                  const std::function<skin::engine::AttachResFn()>& entryPoint)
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
    detail::loadSkinWith(
        number, [] { engineBinding().prepare(); }, [] { return engineBinding().entryPoint(); });
}

void createdHandler()
{
    loadSkin(kStartSkin);
}

void attachStartSkinWithoutWriting()
{
    static EngineBinding binding(enginePlaces(false), engineImage());
    detail::loadSkinWith(
        kStartSkin, [] { binding.prepare(); }, [] { return binding.entryPoint(); });
}

} // namespace skin
