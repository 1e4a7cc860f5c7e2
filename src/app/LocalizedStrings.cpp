/*
 * Serves interface texts from in-code string tables, tried most specific first: a culture table
 * (only de_CH has one), a language table (only "de" has one), then the neutral table. For example,
 * a de_CH lookup of ScoreLoadingHint gets the Swiss text, Songs falls through to the German
 * "Lieder", and AppTitle falls through to neutral because German lacks it. LocalizedStrings adds a
 * process-wide optional culture behind a mutex: Get uses it when set and the current locale
 * otherwise, while TranslateExtension and TranslateObject::Text always use the current locale.
 * LocalizedText does not use the tables; it chooses among the translations it carries itself.
 * TranslateObject offers both lookup paths to QML.
 */
#include "app/LocalizedStrings.h"

#include <QHash>
#include <QQmlEngine>

#include <mutex>

namespace Clavern {

using namespace Qt::StringLiterals;

namespace {

using Table = QHash<QString, QString>;

// The last table GetString tries, so a key missing here gives a null text. It holds the 47 Keys()
// entries plus the keys that view models fetch through Get. The function-local static is built
// once, on the first call.
const Table& Neutral() {
    static const Table table{
        {u"AppTitle"_s, u"Clavern"_s},
        {u"BannerText"_s, u"Play along with your favourite songs"_s},
        {u"ImportAlertTitle"_s, u"Import failed"_s},
        {u"ImportAlertMessage"_s, u"The file could not be opened as a song."_s},
        {u"LibraryImportCaption"_s, u"Import"_s},
        {u"Songs"_s, u"Songs"_s},
        {u"BrowseTabCaption"_s, u"Browse"_s},
        {u"AltListTabCaption"_s, u"Recent"_s},
        {u"ImportAlertDismiss"_s, u"OK"_s},
        {u"SongListTitle"_s, u"Song Library"_s},
        {u"BrowseTitle"_s, u"Browse Songs"_s},
        {u"AltListTitle"_s, u"Recently Played"_s},
        {u"FavoriteSongs"_s, u"Favourites"_s},
        {u"SettingsGroup1Heading"_s, u"Display"_s},
        {u"SettingsGroup2Heading"_s, u"Score"_s},
        {u"SettingsFlag01Caption"_s, u"Show the legs and the iron frame"_s},
        {u"SettingsFlag02Caption"_s, u"Show the lyre braces"_s},
        {u"SettingsFlag04Caption"_s, u"Colour the keys being played"_s},
        {u"SettingsFlag07Caption"_s, u"Show falling notes"_s},
        {u"SettingsFlag09Caption"_s, u"Scroll the score with the cursor"_s},
        {u"SettingsFlag11Caption"_s, u"Show the practice cursor"_s},
        {u"SettingsFlag13Caption"_s, u"Show the cursor's note names"_s},
        {u"SettingsGroup3Heading"_s, u"Reverb"_s},
        {u"SettingsNumber2"_s, u"Score staves"_s},
        {u"SettingsExtraFlag"_s, u"Show fingering"_s},
        {u"SettingsGroup5Heading"_s, u"MIDI Devices"_s},
        {u"SettingsMidiInputTitle"_s, u"MIDI Input"_s},
        {u"SettingsMidiOutputTitle"_s, u"MIDI Output"_s},
        {u"SettingsFlag08Caption"_s, u"Send notes to the MIDI output"_s},
        {u"ShowMidiDevicePanelCaption"_s, u"Connect MIDI devices"_s},
        {u"MidiDevicePanelTitle"_s, u"MIDI Connections"_s},
        {u"Speed"_s, u"Speed"_s},
        {u"ModePickerOptionCaption"_s, u"Show this picker when a song is chosen"_s},
        {u"ViewModeCaption0"_s, u"Keyboard"_s},
        {u"ViewModeCaption1"_s, u"Front"_s},
        {u"ViewModeCaption2"_s, u"Above"_s},
        {u"ViewModeCaption3"_s, u"Left Hand"_s},
        {u"ViewModeCaption4"_s, u"Right Hand"_s},
        {u"ViewModeCaption5"_s, u"Free"_s},
        {u"SpeedCaption"_s, u"Playback Speed"_s},
        {u"ScoreLoadingText"_s, u"Loading score…"_s},
        {u"ScoreLoadingHint"_s, u"Large scores can take a moment."_s},
        {u"Cancel"_s, u"Cancel"_s},
        {u"ScoreAlertTitle"_s, u"Song not available"_s},
        {u"ScoreAlertMessage"_s, u"This song could not be loaded."_s},
        {u"ScoreAlertDismiss"_s, u"OK"_s},
        {u"ImportSong"_s, u"Import Song"_s},
        // Texts of the view models beyond the 47 keys.
        {u"PracticeAlertTitle"_s, u"Practice not available"_s},
        {u"PracticeAlertMessage"_s, u"The score of this song could not be loaded."_s},
        {u"PracticeAlertDismiss"_s, u"OK"_s},
        {u"ShareDialogTitle"_s, u"Save a Copy of the Song"_s},
        {u"SceneStyleName0"_s, u"Concert Hall"_s},
        {u"SceneStyleName1"_s, u"Night Studio"_s},
        {u"FavoritesEmptyText"_s, u"No favourites yet. Find a song under Browse and mark it with the star."_s},
        {u"RecentEmptyText"_s, u"The songs you play appear here."_s},
        {u"BookSongCount"_s, u"%1 songs"_s},
        {u"BookSongCountOne"_s, u"1 song"_s},
        {u"BrowseCatalogGroup"_s, u"Catalog"_s},
        {u"BrowseImportedGroup"_s, u"Imported"_s},
        {u"ImportDialogHeading"_s, u"Import a song"_s},

        // The MIDI device panel of the settings panel.
        {u"MidiDevicePanelInputs"_s, u"Inputs"_s},
        {u"MidiDevicePanelOutputs"_s, u"Outputs"_s},
        {u"MidiDevicePanelRefresh"_s, u"Refresh"_s},
        {u"MidiDevicePanelNone"_s, u"No devices found"_s},
        {u"MidiDeviceMissing"_s, u"%1 (not connected)"_s},
    };
    return table;
}

// AppTitle is absent here, so a German lookup of it falls through to the neutral "Clavern".
const Table& German() {
    static const Table table{
        {u"BannerText"_s, u"Spiel mit deinen Lieblingsliedern mit"_s},
        {u"ImportAlertTitle"_s, u"Import fehlgeschlagen"_s},
        {u"ImportAlertMessage"_s, u"Die Datei konnte nicht als Lied geöffnet werden."_s},
        {u"LibraryImportCaption"_s, u"Importieren"_s},
        {u"Songs"_s, u"Lieder"_s},
        {u"BrowseTabCaption"_s, u"Stöbern"_s},
        {u"AltListTabCaption"_s, u"Zuletzt"_s},
        {u"ImportAlertDismiss"_s, u"OK"_s},
        {u"SongListTitle"_s, u"Liedersammlung"_s},
        {u"BrowseTitle"_s, u"Lieder durchsuchen"_s},
        {u"AltListTitle"_s, u"Zuletzt gespielt"_s},
        {u"FavoriteSongs"_s, u"Favoriten"_s},
        {u"SettingsGroup1Heading"_s, u"Anzeige"_s},
        {u"SettingsGroup2Heading"_s, u"Noten"_s},
        {u"SettingsFlag01Caption"_s, u"Beine und Gussrahmen anzeigen"_s},
        {u"SettingsFlag02Caption"_s, u"Lyrastreben anzeigen"_s},
        {u"SettingsFlag04Caption"_s, u"Gespielte Tasten einfärben"_s},
        {u"SettingsFlag07Caption"_s, u"Fallende Noten anzeigen"_s},
        {u"SettingsFlag09Caption"_s, u"Noten mit dem Cursor mitrollen"_s},
        {u"SettingsFlag11Caption"_s, u"Übungscursor anzeigen"_s},
        {u"SettingsFlag13Caption"_s, u"Notennamen am Cursor anzeigen"_s},
        {u"SettingsGroup3Heading"_s, u"Hall"_s},
        {u"SettingsNumber2"_s, u"Notensysteme"_s},
        {u"SettingsExtraFlag"_s, u"Fingersatz anzeigen"_s},
        {u"SettingsGroup5Heading"_s, u"MIDI-Geräte"_s},
        {u"SettingsMidiInputTitle"_s, u"MIDI-Eingang"_s},
        {u"SettingsMidiOutputTitle"_s, u"MIDI-Ausgang"_s},
        {u"SettingsFlag08Caption"_s, u"Noten an den MIDI-Ausgang senden"_s},
        {u"ShowMidiDevicePanelCaption"_s, u"MIDI-Geräte verbinden"_s},
        {u"MidiDevicePanelTitle"_s, u"MIDI-Verbindungen"_s},
        {u"Speed"_s, u"Tempo"_s},
        {u"ModePickerOptionCaption"_s, u"Diese Auswahl beim Wählen eines Liedes zeigen"_s},
        {u"ViewModeCaption0"_s, u"Tastatur"_s},
        {u"ViewModeCaption1"_s, u"Vorne"_s},
        {u"ViewModeCaption2"_s, u"Von oben"_s},
        {u"ViewModeCaption3"_s, u"Linke Hand"_s},
        {u"ViewModeCaption4"_s, u"Rechte Hand"_s},
        {u"ViewModeCaption5"_s, u"Frei"_s},
        {u"SpeedCaption"_s, u"Wiedergabetempo"_s},
        {u"ScoreLoadingText"_s, u"Noten werden geladen …"_s},
        {u"ScoreLoadingHint"_s, u"Große Partituren brauchen einen Moment."_s},
        {u"Cancel"_s, u"Abbrechen"_s},
        {u"ScoreAlertTitle"_s, u"Lied nicht verfügbar"_s},
        {u"ScoreAlertMessage"_s, u"Dieses Lied konnte nicht geladen werden."_s},
        {u"ScoreAlertDismiss"_s, u"OK"_s},
        {u"ImportSong"_s, u"Lied importieren"_s},
        {u"PracticeAlertTitle"_s, u"Üben nicht möglich"_s},
        {u"PracticeAlertMessage"_s, u"Die Noten dieses Liedes konnten nicht geladen werden."_s},
        {u"PracticeAlertDismiss"_s, u"OK"_s},
        {u"ShareDialogTitle"_s, u"Eine Kopie des Liedes speichern"_s},
        {u"SceneStyleName0"_s, u"Konzertsaal"_s},
        {u"SceneStyleName1"_s, u"Nachtstudio"_s},
        {u"FavoritesEmptyText"_s, u"Noch keine Favoriten. Such dir unter Stöbern ein Lied aus und markiere es mit dem Stern."_s},
        {u"RecentEmptyText"_s, u"Hier erscheinen die zuletzt gespielten Lieder."_s},
        {u"BookSongCount"_s, u"%1 Lieder"_s},
        {u"BookSongCountOne"_s, u"1 Lied"_s},
        {u"BrowseCatalogGroup"_s, u"Katalog"_s},
        {u"BrowseImportedGroup"_s, u"Importiert"_s},
        {u"ImportDialogHeading"_s, u"Lied importieren"_s},

        {u"MidiDevicePanelInputs"_s, u"Eingänge"_s},
        {u"MidiDevicePanelOutputs"_s, u"Ausgänge"_s},
        {u"MidiDevicePanelRefresh"_s, u"Aktualisieren"_s},
        {u"MidiDevicePanelNone"_s, u"Keine Geräte gefunden"_s},
        {u"MidiDeviceMissing"_s, u"%1 (nicht verbunden)"_s},
    };
    return table;
}

// Swiss German writes "ss" for "ß".
const Table& SwissGerman() {
    // Overrides a single key; every other de_CH lookup goes on to the German table and then to
    // neutral.
    static const Table table{
        {u"ScoreLoadingHint"_s, u"Grosse Partituren brauchen einen Moment."_s},
    };
    return table;
}

// Matched on QLocale::name(), the language_territory form, for example "de_CH". A de_DE locale
// gets nullptr here, so its lookup starts at the language table.
const Table* CultureTable(const QString& name) {
    if (name == u"de_CH") return &SwissGerman();
    return nullptr;
}

// Takes the lower-case code that LanguageCode produces, so "de" covers every German territory.
const Table* LanguageTable(const QString& code) {
    if (code == u"de") return &German();
    return nullptr;
}

// Lowered so the result compares equal to the table codes and to LocalizedItem keys, which are
// lower case.
QString LanguageCode(const QLocale& locale) {
    return QLocale::languageToCode(locale.language()).toLower();
}

// Guards culture, so Culture and SetCulture can be called from different threads.
std::mutex cultureMutex;
// nullopt means "follow the current locale"; there is no default value besides that.
std::optional<QLocale> culture;

} // namespace

QString ResourceManager::GetString(const QString& key, const QLocale& locale) const {
    // A null key returns at once. An empty but non-null key still runs the lookup, finds nothing
    // and also gives null.
    if (key.isNull()) return QString();
    // Three candidates in order: culture, language, neutral. Missing tables come back as nullptr
    // and are skipped. For fr_FR, the first two are nullptr and only the neutral table is
    // searched.
    for (const Table* table : {CultureTable(locale.name()), LanguageTable(LanguageCode(locale)), &Neutral()}) {
        if (!table) continue;
        const auto it = table->constFind(key);
        // The first table holding the key wins, so a more specific table shadows the tables after
        // it.
        if (it != table->constEnd()) return *it;
    }
    // Null rather than empty, so callers can tell a missing key apart with isNull().
    return QString();
}

// Index i is the key of Text(i+1) in the header, so reordering this list changes which text each
// property shows. Listing more than KeyCount entries fails to compile. Listing fewer leaves
// trailing null keys, whose properties then give null texts.
const std::array<QString, LocalizedStrings::KeyCount>& LocalizedStrings::Keys() {
    static const std::array<QString, KeyCount> keys{
        u"AppTitle"_s,
        u"BannerText"_s,
        u"ImportAlertTitle"_s,
        u"ImportAlertMessage"_s,
        u"LibraryImportCaption"_s,
        u"Songs"_s,
        u"BrowseTabCaption"_s,
        u"AltListTabCaption"_s,
        u"ImportAlertDismiss"_s,
        u"SongListTitle"_s,
        u"BrowseTitle"_s,
        u"AltListTitle"_s,
        u"FavoriteSongs"_s,
        u"SettingsGroup1Heading"_s,
        u"SettingsGroup2Heading"_s,
        u"SettingsFlag01Caption"_s,
        u"SettingsFlag02Caption"_s,
        u"SettingsFlag04Caption"_s,
        u"SettingsFlag07Caption"_s,
        u"SettingsFlag09Caption"_s,
        u"SettingsFlag11Caption"_s,
        u"SettingsFlag13Caption"_s,
        u"SettingsGroup3Heading"_s,
        u"SettingsNumber2"_s,
        u"SettingsExtraFlag"_s,
        u"SettingsGroup5Heading"_s,
        u"SettingsMidiInputTitle"_s,
        u"SettingsMidiOutputTitle"_s,
        u"SettingsFlag08Caption"_s,
        u"ShowMidiDevicePanelCaption"_s,
        u"MidiDevicePanelTitle"_s,
        u"Speed"_s,
        u"ModePickerOptionCaption"_s,
        u"ViewModeCaption0"_s,
        u"ViewModeCaption1"_s,
        u"ViewModeCaption2"_s,
        u"ViewModeCaption3"_s,
        u"ViewModeCaption4"_s,
        u"ViewModeCaption5"_s,
        u"SpeedCaption"_s,
        u"ScoreLoadingText"_s,
        u"ScoreLoadingHint"_s,
        u"Cancel"_s,
        u"ScoreAlertTitle"_s,
        u"ScoreAlertMessage"_s,
        u"ScoreAlertDismiss"_s,
        u"ImportSong"_s,
    };
    return keys;
}

const ResourceManager& LocalizedStrings::Resources() {
    // The manager holds no state, so one shared instance serves every caller.
    static const ResourceManager manager;
    return manager;
}

// Returns a copy taken under the lock, so a caller never sees a half-written value.
std::optional<QLocale> LocalizedStrings::Culture() {
    std::lock_guard lock(cultureMutex);
    return culture;
}

void LocalizedStrings::SetCulture(std::optional<QLocale> value) {
    std::lock_guard lock(cultureMutex);
    culture = std::move(value);
}

QString LocalizedStrings::Get(const QString& key) {
    // QLocale() is read on every call, so while no culture is set a change of the default locale
    // applies from the next lookup.
    return Resources().GetString(key, Culture().value_or(QLocale()));
}

QString TranslateExtension::ProvideValue() const {
    if (Text.isNull()) return QString();
    // Ignores LocalizedStrings::Culture() by design of this path: it always looks up in the
    // current locale.
    return LocalizedStrings::Resources().GetString(Text, QLocale());
}

// Example: items {de:"Lied", en:"Song"} give "Song" under a French locale and "Lied" under any
// German one.
QString LocalizedText::Text() const {
    if (Items.empty()) return QString();
    const QString language = LanguageCode(QLocale());
    // Only the first item whose code equals the current language counts.
    for (const LocalizedItem& item : Items)
        if (item.Key == language) {
            // A matching item with a null value does not end the search; the lookup goes on to the
            // default language instead.
            if (!item.Value.isNull()) return item.Value;
            // Later items with the same language code are never tried.
            break;
        }
    // Falls back to the first "en" item, whatever its value, even a null one.
    const QString fallback = QString::fromLatin1(DefaultLanguage);
    for (const LocalizedItem& item : Items)
        if (item.Key == fallback) return item.Value;
    // Returns null when neither the current language nor "en" has an item.
    return QString();
}

QUrl LocalizedText::Image() const {
    QString name = ImagePath;
    // Both kinds of separator become full stops, so "songs/intro.png" becomes
    // "qrc:/Clavern.songs.intro.png". An empty ImagePath would give "qrc:/Clavern.", which is why
    // callers check HasImage first.
    name.replace(u'/', u'.').replace(u'\\', u'.');
    return QUrl(u"qrc:/Clavern."_s + name);
}

QString TranslateObject::Text(const QString& key) const {
    // Goes through TranslateExtension, so QML's Text matches the markup extension exactly: current
    // locale only, and null for a null or unknown key.
    TranslateExtension extension;
    extension.Text = key;
    return extension.ProvideValue();
}

// Unlike Text, this honours a culture set with SetCulture.
QString TranslateObject::Get(const QString& key) const { return LocalizedStrings::Get(key); }

void TranslateObject::RegisterQmlType() {
    static std::once_flag once;
    // call_once makes repeated calls harmless, including calls from several threads.
    std::call_once(once, [] {
        qmlRegisterSingletonType<TranslateObject>("Clavern", 1, 0, "Translate",
                                                  [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                      // The QML engine calls this factory when it first
                                                      // needs the singleton, and the engine owns the
                                                      // object it creates.
                                                      return new TranslateObject;
                                                  });
    });
}

} // namespace Clavern
