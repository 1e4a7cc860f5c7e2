#pragma once
// The one instance of each screen's view model, asked afresh from the current
// service locator on every call (nothing is cached here).

#include "practice/ScorePracticeViewModel.h"
#include "utilities/ServiceContainer.h"
#include "viewmodels/PianoViewModel.h"
#include "viewmodels/SettingsViewModel.h"
#include "viewmodels/SongListViewModel.h"
#include "viewmodels/transport/TransportViewModel.h"

#include <memory>

namespace Clavern {

class ViewModelLocator {
public:
    template <typename ViewModel>
    static std::shared_ptr<ViewModel> Get() {
        return ServiceLocator::Resolve<ViewModel>();
    }

    static std::shared_ptr<PianoViewModel> Piano() { return Get<PianoViewModel>(); }
    static std::shared_ptr<SettingsViewModel> Settings() { return Get<SettingsViewModel>(); }
    static std::shared_ptr<ScorePracticeViewModel> ScorePractice() { return Get<ScorePracticeViewModel>(); }
    static std::shared_ptr<SongListViewModel> SongList() { return Get<SongListViewModel>(); }
    static std::shared_ptr<TransportViewModel> Transport() { return Get<TransportViewModel>(); }
};

} // namespace Clavern
