#pragma once
// The services the main page's view models need beside those the registry
// makes: a recording sound output, the real MIDI device service and a silent
// piano scene (unless a test registered its own).

#include "app/ServiceRegistry.h"
#include "desktop/MidiDeviceService.h"
#include "desktop/SilentPianoScene.h"
#include "music/RecordingOutput.h"
#include "utilities/FactoryRegistry.h"

inline void InitializeShellServices() {
    using namespace Clavern;
    if (!FactoryRegistry::Platform().Has<IMidiOutput>())
        FactoryRegistry::Platform().Register<IMidiOutput>(
            [](ServiceContainer&) { return std::make_shared<ClavernTest::RecordingOutput>(); });
    auto& dependencies = FactoryRegistry::Dependencies();
    if (!dependencies.Has<IMidiDeviceService>())
        dependencies.Register<IMidiDeviceService>(
            [](ServiceContainer&) { return std::make_shared<Desktop::MidiDeviceService>(); });
    if (!dependencies.Has<IPianoScene>())
        dependencies.Register<IPianoScene>(
            [](ServiceContainer&) { return std::make_shared<Desktop::SilentPianoScene>(); });
    ServiceRegistry::Initialize();
}
