#pragma once
// The view model of the settings panel. It mirrors the settings store under
// the same names (every read goes to the store, it keeps no copy), relays
// every change of the store under the changed setting's name, offers the MIDI
// device names and applies a scene style to the 3D scene.

#include "models/IAppSettings.h"
#include "models/IMidiDeviceService.h"
#include "utilities/Command.h"
#include "utilities/Event.h"
#include "viewmodels/BaseViewModel.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace Clavern {

class SettingsViewModel : public BaseViewModel {
    Q_OBJECT
#define CLAVERN_MIRROR(Type, Name) Q_PROPERTY(Type Name READ Name WRITE Set##Name NOTIFY Name##Changed)
    CLAVERN_MIRROR(bool, SettingsFlag01)
    CLAVERN_MIRROR(bool, SettingsFlag02)
    CLAVERN_MIRROR(bool, SettingsFlag04)
    CLAVERN_MIRROR(bool, SettingsFlag03)
    CLAVERN_MIRROR(bool, SettingsFlag05)
    CLAVERN_MIRROR(bool, SettingsFlag06)
    CLAVERN_MIRROR(bool, SettingsFlag07)
    CLAVERN_MIRROR(bool, SettingsFlag08)
    CLAVERN_MIRROR(bool, SettingsFlag09)
    CLAVERN_MIRROR(bool, SettingsFlag11)
    CLAVERN_MIRROR(bool, SettingsFlag13)
    CLAVERN_MIRROR(bool, SettingsFlag14)
    CLAVERN_MIRROR(bool, SettingsFlag12)
    CLAVERN_MIRROR(int, ReverbLevel)
    CLAVERN_MIRROR(int, SettingsNumber2)
    CLAVERN_MIRROR(QString, SettingsText1)
    CLAVERN_MIRROR(QString, SettingsText2)
#undef CLAVERN_MIRROR
    Q_PROPERTY(QStringList DeviceNamesA READ DeviceNamesA NOTIFY DeviceNamesAChanged)
    Q_PROPERTY(QStringList DeviceNamesB READ DeviceNamesB NOTIFY DeviceNamesBChanged)
    Q_PROPERTY(QStringList SceneStyleNames READ SceneStyleNames CONSTANT)
    // A number 0..2, or null for none.
    Q_PROPERTY(QVariant SceneStyle READ SceneStyleValue WRITE SetSceneStyleValue NOTIFY SceneStyleChanged)
    Q_PROPERTY(QVariant Tag READ Tag WRITE SetTag)
    Q_PROPERTY(Clavern::Command* SelectReverbLevelCommand READ SelectReverbLevelCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* SelectSettingsNumber2Command READ SelectSettingsNumber2Command CONSTANT)
    // The MIDI device panel: open while the panel shows it; the show command
    // opens it, the close command (named after the message it sends) closes it.
    Q_PROPERTY(bool IsMidiDevicePanelOpen READ IsMidiDevicePanelOpen NOTIFY IsMidiDevicePanelOpenChanged)
    Q_PROPERTY(Clavern::Command* ShowMidiDevicePanelCommand READ ShowMidiDevicePanelCommand CONSTANT)
    Q_PROPERTY(Clavern::Command* SettingsNotifyMessage READ SettingsNotifyMessage CONSTANT)
    // Shows the panel's last two groups; nothing shows them yet.
    Q_PROPERTY(bool SettingsExtraSectionVisible READ SettingsExtraSectionVisible NOTIFY SettingsExtraSectionVisibleChanged)
    // The hidden option box; kept for the session, not stored.
    Q_PROPERTY(bool SettingsExtraFlag READ SettingsExtraFlag WRITE SetSettingsExtraFlag NOTIFY SettingsExtraFlagChanged)

public:
    // Throws std::invalid_argument naming a missing service.
    SettingsViewModel(std::shared_ptr<IAppSettings> settings, std::shared_ptr<IMidiDeviceService> deviceService,
                      QObject* parent = nullptr);
    ~SettingsViewModel() override;

    const std::shared_ptr<IAppSettings>& Settings() const { return settings_; }
    const std::shared_ptr<IMidiDeviceService>& DeviceService() const { return deviceService_; }

    // Flags and texts: written to the store, which compares, saves and
    // announces; the relay repeats the name here.
#define CLAVERN_PASS(Type, Name)                                        \
    Type Name() const { return settings_->Name(); }                     \
    void Set##Name(const Type& value) { settings_->Set##Name(value); }
    CLAVERN_PASS(bool, SettingsFlag01)
    CLAVERN_PASS(bool, SettingsFlag02)
    CLAVERN_PASS(bool, SettingsFlag04)
    CLAVERN_PASS(bool, SettingsFlag03)
    CLAVERN_PASS(bool, SettingsFlag05)
    CLAVERN_PASS(bool, SettingsFlag06)
    CLAVERN_PASS(bool, SettingsFlag07)
    CLAVERN_PASS(bool, SettingsFlag08)
    CLAVERN_PASS(bool, SettingsFlag09)
    CLAVERN_PASS(bool, SettingsFlag11)
    CLAVERN_PASS(bool, SettingsFlag13)
    CLAVERN_PASS(bool, SettingsFlag14)
    CLAVERN_PASS(bool, SettingsFlag12)
    CLAVERN_PASS(QString, SettingsText1)
    CLAVERN_PASS(QString, SettingsText2)
#undef CLAVERN_PASS
    // Numbers compare first and announce here after the write, so a change
    // is announced twice: by the relay, then by the setter.
    int ReverbLevel() const { return settings_->ReverbLevel(); }
    void SetReverbLevel(const int& value);
    int SettingsNumber2() const { return settings_->SettingsNumber2(); }
    void SetSettingsNumber2(const int& value);

    // The MIDI sources (inputs), shown with SettingsText1, and the
    // destinations (outputs), shown with SettingsText2; asked on every read.
    QStringList DeviceNamesA() const { return deviceService_->GetSourceNames(); }
    QStringList DeviceNamesB() const { return deviceService_->GetDestinationNames(); }
    // A new list on every read.
    QStringList SceneStyleNames() const;

    std::optional<int> SceneStyle() const { return sceneStyle_; }
    void SetSceneStyle(std::optional<int> value);
    QVariant SceneStyleValue() const;
    // Null or a whole number; anything else is ignored with a log line.
    void SetSceneStyleValue(const QVariant& value);
    // Applies SceneStyle 0, 1 or 2 to the scene; other values do nothing.
    void ApplySceneStyle();

    QVariant Tag() const { return tag_; }
    void SetTag(const QVariant& value) { tag_ = value; }

    Command* SelectReverbLevelCommand() const { return selectReverbLevelCommand_; }
    Command* SelectSettingsNumber2Command() const { return selectSettingsNumber2Command_; }
    Command* ShowMidiDevicePanelCommand() const { return showMidiDevicePanelCommand_; }
    Command* SettingsNotifyMessage() const { return settingsNotifyMessage_; }

    bool IsMidiDevicePanelOpen() const { return midiDevicePanelOpen_; }
    bool SettingsExtraSectionVisible() const { return extraSectionVisible_; }
    void SetSettingsExtraSectionVisible(bool value);
    bool SettingsExtraFlag() const { return extraFlag_; }
    void SetSettingsExtraFlag(bool value);

    // Announces both device lists again, so that pickers reload them. The
    // device service's DevicesChanged (a device plugged in or out) does this
    // too, on the GUI thread whichever thread raised it.
    Q_INVOKABLE void RefreshDeviceNames();

    // The relay: announces the store's changed setting under its name, at
    // once on the GUI thread, posted there from any other thread.
    void OnSettingsChanged(const QString& name);

signals:
    void SettingsFlag01Changed();
    void SettingsFlag02Changed();
    void SettingsFlag04Changed();
    void SettingsFlag03Changed();
    void SettingsFlag05Changed();
    void SettingsFlag06Changed();
    void SettingsFlag07Changed();
    void SettingsFlag08Changed();
    void SettingsFlag09Changed();
    void SettingsFlag11Changed();
    void SettingsFlag13Changed();
    void SettingsFlag14Changed();
    void SettingsFlag12Changed();
    void ReverbLevelChanged();
    void SettingsNumber2Changed();
    void SettingsText1Changed();
    void SettingsText2Changed();
    void DeviceNamesAChanged();
    void DeviceNamesBChanged();
    void SceneStyleChanged();
    void IsMidiDevicePanelOpenChanged();
    void SettingsExtraSectionVisibleChanged();
    void SettingsExtraFlagChanged();
    // Sent (lower-case, so markup can handle it) by ShowMidiDevicePanelCommand after it opened the panel, with the
    // command's parameter (the element that hosts the device panel).
    void midiDevicePanelShown(const QVariant& host);
    // Sent by SettingsNotifyMessage after it closed the panel.
    void settingsNotified();

private:
    std::shared_ptr<IMidiDeviceService> deviceService_;
    std::shared_ptr<IAppSettings> settings_;
    Subscription relay_;
    Subscription devicesChanged_;
    bool midiDevicePanelOpen_ = false;
    bool extraSectionVisible_ = false;
    bool extraFlag_ = false;
    Command* showMidiDevicePanelCommand_ = nullptr;
    Command* settingsNotifyMessage_ = nullptr;
    std::optional<int> sceneStyle_;
    QVariant tag_;
    Command* selectReverbLevelCommand_ = nullptr;
    Command* selectSettingsNumber2Command_ = nullptr;
};

} // namespace Clavern
