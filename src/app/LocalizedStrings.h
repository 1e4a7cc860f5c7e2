#pragma once
// Interface texts looked up by key: in a culture, then its language, then
// the neutral (English) texts. A key that no table holds gives a null text.
//
// LocalizedStrings' properties use LocalizedStrings::Culture when it is set
// and the current locale (QLocale()) otherwise; TranslateExtension always
// uses the current locale.

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

namespace Clavern {

// The string tables of the application.
class ResourceManager {
public:
    // The text of the most specific table that has the key (culture, then
    // language, then neutral), or a null text.
    QString GetString(const QString& key, const QLocale& culture) const;
};

class LocalizedStrings {
public:
    static constexpr std::size_t KeyCount = 47;
    // The resource keys of Text01 to Text47, in that order.
    static const std::array<QString, KeyCount>& Keys();

    static const ResourceManager& Resources();

    // Null means the current locale.
    static std::optional<QLocale> Culture();
    static void SetCulture(std::optional<QLocale> culture);

    // The text of a key in Culture() (or the current locale).
    static QString Get(const QString& key);

    static QString Text01() { return Get(Keys()[0]); } // AppTitle
    static QString Text02() { return Get(Keys()[1]); } // BannerText
    static QString Text03() { return Get(Keys()[2]); } // ImportAlertTitle
    static QString Text04() { return Get(Keys()[3]); } // ImportAlertMessage
    static QString Text05() { return Get(Keys()[4]); } // LibraryImportCaption
    static QString Text06() { return Get(Keys()[5]); } // Songs
    static QString Text07() { return Get(Keys()[6]); } // BrowseTabCaption
    static QString Text08() { return Get(Keys()[7]); } // AltListTabCaption
    static QString Text09() { return Get(Keys()[8]); } // ImportAlertDismiss
    static QString Text10() { return Get(Keys()[9]); } // SongListTitle
    static QString Text11() { return Get(Keys()[10]); } // BrowseTitle
    static QString Text12() { return Get(Keys()[11]); } // AltListTitle
    static QString Text13() { return Get(Keys()[12]); } // FavoriteSongs
    static QString Text14() { return Get(Keys()[13]); } // SettingsGroup1Heading
    static QString Text15() { return Get(Keys()[14]); } // SettingsGroup2Heading
    static QString Text16() { return Get(Keys()[15]); } // SettingsFlag01Caption
    static QString Text17() { return Get(Keys()[16]); } // SettingsFlag02Caption
    static QString Text18() { return Get(Keys()[17]); } // SettingsFlag04Caption
    static QString Text19() { return Get(Keys()[18]); } // SettingsFlag07Caption
    static QString Text20() { return Get(Keys()[19]); } // SettingsFlag09Caption
    static QString Text21() { return Get(Keys()[20]); } // SettingsFlag11Caption
    static QString Text22() { return Get(Keys()[21]); } // SettingsFlag13Caption
    static QString Text23() { return Get(Keys()[22]); } // SettingsGroup3Heading
    static QString Text24() { return Get(Keys()[23]); } // SettingsNumber2
    static QString Text25() { return Get(Keys()[24]); } // SettingsExtraFlag
    static QString Text26() { return Get(Keys()[25]); } // SettingsGroup5Heading
    static QString Text27() { return Get(Keys()[26]); } // SettingsMidiInputTitle
    static QString Text28() { return Get(Keys()[27]); } // SettingsMidiOutputTitle
    static QString Text29() { return Get(Keys()[28]); } // SettingsFlag08Caption
    static QString Text30() { return Get(Keys()[29]); } // ShowMidiDevicePanelCaption
    static QString Text31() { return Get(Keys()[30]); } // MidiDevicePanelTitle
    static QString Text32() { return Get(Keys()[31]); } // Speed
    static QString Text33() { return Get(Keys()[32]); } // ModePickerOptionCaption
    static QString Text34() { return Get(Keys()[33]); } // ViewModeCaption0
    static QString Text35() { return Get(Keys()[34]); } // ViewModeCaption1
    static QString Text36() { return Get(Keys()[35]); } // ViewModeCaption2
    static QString Text37() { return Get(Keys()[36]); } // ViewModeCaption3
    static QString Text38() { return Get(Keys()[37]); } // ViewModeCaption4
    static QString Text39() { return Get(Keys()[38]); } // ViewModeCaption5
    static QString Text40() { return Get(Keys()[39]); } // SpeedCaption
    static QString Text41() { return Get(Keys()[40]); } // ScoreLoadingText
    static QString Text42() { return Get(Keys()[41]); } // ScoreLoadingHint
    static QString Text43() { return Get(Keys()[42]); } // Cancel
    static QString Text44() { return Get(Keys()[43]); } // ScoreAlertTitle
    static QString Text45() { return Get(Keys()[44]); } // ScoreAlertMessage
    static QString Text46() { return Get(Keys()[45]); } // ScoreAlertDismiss
    static QString Text47() { return Get(Keys()[46]); } // ImportSong
};

// Names a key in the markup and provides its text in the current locale.
class TranslateExtension {
public:
    QString Text; // the resource key; null by default

    // Null for a null key or a key that no table holds.
    QString ProvideValue() const;
};

// A text that carries its own translations (for example in song data).
struct LocalizedItem {
    QString Key;   // lower-case language code
    QString Value;
};

struct LocalizedText {
    static constexpr const char* DefaultLanguage = "en";

    QString ImagePath; // path of an image among the application's resources
    std::vector<LocalizedItem> Items;

    // The item of the current language, else the default language, else null.
    QString Text() const;
    bool HasImage() const { return !ImagePath.isEmpty(); }
    // The resource of ImagePath: "qrc:/Clavern." and the path with every
    // separator made a full stop.
    QUrl Image() const;
};

// The object through which QML reaches the texts, registered as the
// singleton `Translate` of the module "Clavern":
//   text: Translate.Text("Songs")       // like TranslateExtension
//   title: Translate.Get("SongListTitle") // like LocalizedStrings' properties
class TranslateObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString Text(const QString& key) const;
    Q_INVOKABLE QString Get(const QString& key) const;

    // Registers the singleton with the QML type system (once per process).
    static void RegisterQmlType();
};

} // namespace Clavern
