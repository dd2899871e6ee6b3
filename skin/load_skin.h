// Attaching a skin of the catalogue through the engine (loadSkin), and the
// main window's created handler that attaches the start skin.
#pragma once

#include "platform/dynamic_library.h"
#include "skin/core/engine_deploy.h"
#include "skin/engine/skinh_api.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace skin {

// Where this process looks for its engine: the run directory, and the
// library folder an installed copy keeps the engine in (found from the run
// directory, so an installed prefix can be moved). The program writes the
// engine out next to itself (`mayWrite`); the renderer does not.
core::EnginePlaces enginePlaces(bool mayWrite);

// The engine's entry point, found and bound on first use from the carried
// image `image` (see core::chooseEngine for which file, if any, is loaded).
// The library stays loaded for the life of the binding. Nothing to load, or a
// library without the entry point, is a fatal error.
class EngineBinding {
public:
    EngineBinding(core::EnginePlaces places, std::span<const unsigned char> image);
    // Writes the engine out or repairs it where that is due, and opens what
    // is to be loaded; at most once. entryPoint() does this itself if needed.
    void prepare();
    skin::engine::AttachResFn entryPoint();
    // Where the engine came from (None before prepare()).
    core::EngineSource source() const { return choice_.source; }

private:
    core::EnginePlaces places_;
    std::span<const unsigned char> image_;
    bool prepared_ = false;
    core::EngineChoice choice_;
    platform::DynamicLibrary library_;
    skin::engine::AttachResFn entry_ = nullptr;
};

// The program's binding, released when the process ends.
EngineBinding& engineBinding();

// Writes the engine out if it is missing (or repairs a wrong file of its
// name, see core::chooseEngine) and hands the skin with that number (1 to 33)
// to the engine; any other number hands it no data.
void loadSkin(std::int32_t number);

// The created handler of the main window: attaches the start skin, 25.
void createdHandler();

// The start skin for a program that leaves no file behind (the headless
// renderer and the server): the engine is taken from where
// enginePlaces(false) finds one, or from the carried image, and is never
// written out or repaired.
void attachStartSkinWithoutWriting();

namespace detail {
// loadSkin's steps, with the write-out and the binding passed in.
void loadSkinWith(std::int32_t number, const std::function<void()>& ensureEngine,
                  const std::function<skin::engine::AttachResFn()>& entryPoint);
} // namespace detail

} // namespace skin
