// Attaching a skin of the catalogue through the engine (LoadSkin), and the
// main window's created handler that attaches the start skin.
#pragma once

#include "platform/dynamic_library.h"
#include "skin/engine/skinh_api.h"

#include <cstdint>
#include <functional>
#include <string>

namespace skin {

// The engine's entry point, found and bound on first use: "SkinH_EL.dll" in
// the run directory first, then by the platform's ordinary library search.
// The library stays loaded for the life of the binding. A library or entry
// point that cannot be found is a fatal error.
class EngineBinding {
public:
    explicit EngineBinding(std::string runDirectory);
    skinh::AttachResFn entryPoint();

private:
    std::string runDirectory_;
    platform::DynamicLibrary library_;
    skinh::AttachResFn entry_ = nullptr;
};

// The process's binding, released when the process ends.
EngineBinding& engineBinding();

// Writes the engine out if it is missing and hands the skin with that number
// (1 to 33) to the engine; any other number hands it no data.
void loadSkin(std::int32_t number);

// The created handler of the main window: attaches the start skin, 25.
void createdHandler();

namespace detail {
// loadSkin's steps, with the write-out and the binding passed in.
void loadSkinWith(std::int32_t number, const std::function<void()>& ensureEngine,
                  const std::function<skinh::AttachResFn()>& entryPoint);
} // namespace detail

} // namespace skin
