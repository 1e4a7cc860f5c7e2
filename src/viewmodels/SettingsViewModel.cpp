/*
 * Exposes application settings and MIDI device names to QML bindings. The reverb and second number
 * setters write through to the IAppSettings store and announce the property by name. Changes
 * reported by the store or the device service are re-announced on the view model's own thread.
 * Commands check that QML parameters are whole numbers before calling the setters, and two
 * commands open and close the MIDI device panel. A chosen scene style is pushed to the 3D scene of
 * the PianoViewModel that the service locator resolves.
 */
#include "viewmodels/SettingsViewModel.h"

#include "utilities/Log.h"
#include "utilities/ServiceContainer.h"
#include "viewmodels/PianoViewModel.h"
#include "viewmodels/ViewModelTexts.h"

#include <QThread>

#include <cmath>
#include <stdexcept>

namespace Clavern {

namespace {

// A whole number carried by a command parameter or a binding.
std::optional<int> WholeNumber(const QVariant& value) {
    bool ok = false;
    int number = 0;
    // Only the integer types and doubles are considered; strings, bools and every other type fall
    // to the default case and give nullopt.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: number = value.toInt(&ok); break;
    case QMetaType::Double: {
        // QML hands whole numbers over as doubles at times.
        const double d = value.toDouble();
        // A double is taken only if it is finite, has no fraction and its magnitude is at most
        // 2147483647: 3.0 gives 3, while 3.5, NaN or 1e10 give nullopt.
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= 2147483647.0) {
            number = static_cast<int>(d);
            ok = true;
        }
        break;
    }
    default: break;
    }
    if (!ok) return std::nullopt;
    return number;
}

} // namespace

SettingsViewModel::SettingsViewModel(std::shared_ptr<IAppSettings> settings,
                                     std::shared_ptr<IMidiDeviceService> deviceService, QObject* parent)
    : BaseViewModel(parent), deviceService_(std::move(deviceService)), settings_(std::move(settings)) {
    if (!deviceService_) throw std::invalid_argument("deviceService");
    if (!settings_) throw std::invalid_argument("settings");
    // relay_ holds the subscription, so each name the store reports reaches OnSettingsChanged for
    // as long as this view model lives.
    relay_ = settings_->SettingChanged().Subscribe([this](const QString& name) { OnSettingsChanged(name); });
    selectReverbLevelCommand_ = new Command(
        [this](const QVariant& p) {
            // A parameter that is not a whole number is logged and dropped, so it never reaches
            // the store.
            if (const auto level = WholeNumber(p))
                SetReverbLevel(*level);
            else
                qCWarning(lcUi) << "reverb level ignored: not a whole number:" << p;
        },
        {}, this);
    selectSettingsNumber2Command_ = new Command(
        [this](const QVariant& p) {
            if (const auto number = WholeNumber(p))
                SetSettingsNumber2(*number);
            else
                qCWarning(lcUi) << "setting ignored: not a whole number:" << p;
        },
        {}, this);
    // The open flag is announced only when it goes from closed to open, but midiDevicePanelShown
    // is emitted with the host on every execution.
    showMidiDevicePanelCommand_ = new Command(
        [this](const QVariant& host) {
            if (!midiDevicePanelOpen_) {
                midiDevicePanelOpen_ = true;
                OnPropertyChanged(QStringLiteral("IsMidiDevicePanelOpen"));
            }
            emit midiDevicePanelShown(host);
        },
        {}, this);
    // Clears the open flag, emits settingsNotified, then announces the device lists so bindings
    // read them again after the panel closes.
    settingsNotifyMessage_ = new Command(
        [this](const QVariant&) {
            if (midiDevicePanelOpen_) {
                midiDevicePanelOpen_ = false;
                OnPropertyChanged(QStringLiteral("IsMidiDevicePanelOpen"));
            }
            emit settingsNotified();
            RefreshDeviceNames();
        },
        {}, this);
    // The device service may report from another thread; the refresh runs at once on the GUI
    // thread and is queued to it otherwise.
    devicesChanged_ = deviceService_->DevicesChanged.Subscribe([this] {
        if (QThread::currentThread() == thread())
            RefreshDeviceNames();
        else
            QMetaObject::invokeMethod(this, [this] { RefreshDeviceNames(); }, Qt::QueuedConnection);
    });
}

SettingsViewModel::~SettingsViewModel() = default;

void SettingsViewModel::RefreshDeviceNames() {
    OnPropertyChanged(QStringLiteral("DeviceNamesA"));
    OnPropertyChanged(QStringLiteral("DeviceNamesB"));
}

void SettingsViewModel::SetSettingsExtraSectionVisible(bool value) {
    if (extraSectionVisible_ == value) return;
    extraSectionVisible_ = value;
    OnPropertyChanged(QStringLiteral("SettingsExtraSectionVisible"));
}

void SettingsViewModel::SetSettingsExtraFlag(bool value) {
    if (extraFlag_ == value) return;
    extraFlag_ = value;
    OnPropertyChanged(QStringLiteral("SettingsExtraFlag"));
}

void SettingsViewModel::OnSettingsChanged(const QString& name) {
    // Bindings are only told on the view model's own (GUI) thread; a change
    // made elsewhere is announced there, in order, once the loop gets to it.
    if (QThread::currentThread() == thread()) {
        OnPropertyChanged(name);
        return;
    }
    QMetaObject::invokeMethod(this, [this, name] { OnPropertyChanged(name); }, Qt::QueuedConnection);
}

// Compares with the store's current value, so setting the stored level again writes and announces
// nothing.
void SettingsViewModel::SetReverbLevel(const int& value) {
    if (settings_->ReverbLevel() == value) return;
    settings_->SetReverbLevel(value);
    OnPropertyChanged(QStringLiteral("ReverbLevel"));
}

void SettingsViewModel::SetSettingsNumber2(const int& value) {
    if (settings_->SettingsNumber2() == value) return;
    settings_->SetSettingsNumber2(value);
    OnPropertyChanged(QStringLiteral("SettingsNumber2"));
}

QStringList SettingsViewModel::SceneStyleNames() const {
    return {ViewModelTexts::Get(QStringLiteral("SceneStyleName0")),
            ViewModelTexts::Get(QStringLiteral("SceneStyleName1"))};
}

// Two nullopts compare equal, so clearing twice does nothing; a new value is announced first and
// then applied to the scene.
void SettingsViewModel::SetSceneStyle(std::optional<int> value) {
    if (value == sceneStyle_) return;
    sceneStyle_ = value;
    OnPropertyChanged(QStringLiteral("SceneStyle"));
    ApplySceneStyle();
}

QVariant SettingsViewModel::SceneStyleValue() const {
    return sceneStyle_ ? QVariant(*sceneStyle_) : QVariant();
}

void SettingsViewModel::SetSceneStyleValue(const QVariant& value) {
    // A null or invalid QVariant clears the style instead of being parsed as a number.
    if (value.isNull() || !value.isValid()) {
        SetSceneStyle(std::nullopt);
        return;
    }
    if (const auto style = WholeNumber(value))
        SetSceneStyle(*style);
    else
        qCWarning(lcUi) << "scene style ignored: not a whole number:" << value;
}

void SettingsViewModel::ApplySceneStyle() {
    if (!sceneStyle_) return;
    const int style = *sceneStyle_;
    // An unset style or one outside 0..2 leaves the scene as it is.
    if (style < 0 || style > 2) return;
    const auto piano = ServiceLocator::Resolve<PianoViewModel>();
    IPianoScene& scene = *piano->Scene();
    if (style == 0) scene.ApplySceneStyle0();
    if (style == 1) scene.ApplySceneStyle1();
    if (style == 2) scene.ApplySceneStyle2();
}

} // namespace Clavern
