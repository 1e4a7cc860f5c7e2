#include "app/ServiceRegistry.h"

#include "app/LocalizedStrings.h"
#include "models/AppSettings.h"
#include "models/IMidiDeviceService.h"
#include "models/IClickSound.h"
#include "models/IMidiOutput.h"
#include "models/IPianoScene.h"
#include "music/KeyboardMidiRecorder.h"
#include "music/MidiSongPlayer.h"
#include "practice/QmlScorePageHost.h"
#include "practice/ScorePracticeViewModel.h"
#include "utilities/FactoryRegistry.h"
#include "viewmodels/PianoViewModel.h"
#include "viewmodels/PlatformServices.h"
#include "viewmodels/SettingsViewModel.h"
#include "viewmodels/ViewModelTexts.h"
#include "viewmodels/FileDialogPicker.h"
#include "viewmodels/SongListViewModel.h"
#include "viewmodels/transport/TransportViewModel.h"

#include <memory>
#include <mutex>

namespace Clavern {

namespace {
std::mutex holderMutex;
std::shared_ptr<ServiceContainer> holder;
} // namespace

void ServiceRegistry::Initialize() {
    auto container = std::make_shared<ServiceContainer>();

    // The settings store is the process-wide singleton.
    container->RegisterSingleton<IAppSettings>([](ServiceContainer&) {
        return std::shared_ptr<IAppSettings>(&AppSettings::Instance(), [](IAppSettings*) {});
    });

    // Platform services: the audio engine from the platform head's factory
    // registry, the device service and the scene from its dependency service.
    container->RegisterSingleton<IMidiOutput>(
        [](ServiceContainer&) { return FactoryRegistry::Platform().Get<IMidiOutput>(); });
    container->RegisterSingleton<IMidiDeviceService>(
        [](ServiceContainer&) { return FactoryRegistry::Dependencies().Get<IMidiDeviceService>(); });
    container->RegisterSingleton<IPianoScene>(
        [](ServiceContainer&) { return FactoryRegistry::Dependencies().Get<IPianoScene>(); });

    // Music services: the song player plays into the registered output.
    container->RegisterSingleton<IMidiSongPlayer>(
        [](ServiceContainer& c) { return std::make_shared<MidiSongPlayer>(c.Resolve<IMidiOutput>()); });
    container->RegisterSingleton<IKeyboardRecorder>(
        [](ServiceContainer&) { return std::make_shared<KeyboardMidiRecorder>(); });

    // View models, one instance each; the alert service the main page shows.
    container->RegisterSingleton<IAlertService>([](ServiceContainer&) { return std::make_shared<AlertService>(); });
    container->RegisterSingleton<PianoViewModel>([](ServiceContainer& c) {
        return std::make_shared<PianoViewModel>(c.Resolve<IPianoScene>(), c.Resolve<IMidiSongPlayer>(),
                                                c.Resolve<IMidiDeviceService>());
    });
    container->RegisterSingleton<SettingsViewModel>([](ServiceContainer& c) {
        return std::make_shared<SettingsViewModel>(c.Resolve<IAppSettings>(), c.Resolve<IMidiDeviceService>());
    });
    // The score practice, with the page host its score view shows; the piano
    // view model reaches it through its interface.
    container->RegisterSingleton<ScorePracticeViewModel>([](ServiceContainer& c) {
        auto model = std::make_shared<ScorePracticeViewModel>(c.Resolve<IPianoScene>(), c.Resolve<IMidiOutput>(),
                                                              c.Resolve<IMidiDeviceService>(),
                                                              c.Resolve<IKeyboardRecorder>(), c.Resolve<IAppSettings>());
        model->UsePageHost(new QmlScorePageHost(model.get()));
        return model;
    });
    container->RegisterSingleton<IScorePracticeModel>(
        [](ServiceContainer& c) { return c.Resolve<ScorePracticeViewModel>(); });
    // The transport bar's view model; the count-in clicks through the audio
    // engine when the output is one.
    container->RegisterSingleton<TransportViewModel>([](ServiceContainer& c) {
        return std::make_shared<TransportViewModel>(
            c.Resolve<ScorePracticeViewModel>(), c.Resolve<PianoViewModel>(), c.Resolve<IMidiSongPlayer>(),
            std::dynamic_pointer_cast<IClickSound>(c.Resolve<IMidiOutput>()));
    });
    ViewModelTexts::SetLookup([](const QString& key) { return LocalizedStrings::Get(key); });
    // The song library and the file dialog its import asks (served by the page).
    container->RegisterSingleton<IDocumentPicker>(
        [](ServiceContainer&) { return std::make_shared<FileDialogPicker>(); });
    container->RegisterSingleton<SongListViewModel>(
        [](ServiceContainer& c) { return std::make_shared<SongListViewModel>(c.Resolve<IDocumentPicker>()); });
    container->RegisterSingleton<ISongListModel>(
        [](ServiceContainer& c) { return c.Resolve<SongListViewModel>(); });

    {
        std::lock_guard lock(holderMutex);
        holder = container;
    }
    ServiceLocator::SetProvider([]() -> ServiceContainer* {
        std::lock_guard lock(holderMutex);
        return holder.get();
    });
}

ServiceContainer& ServiceRegistry::Container() { return ServiceLocator::Current(); }

void ServiceRegistry::Reset() {
    std::shared_ptr<ServiceContainer> old;
    {
        std::lock_guard lock(holderMutex);
        old.swap(holder);
    }
    ServiceLocator::SetProvider({});
}

} // namespace Clavern
