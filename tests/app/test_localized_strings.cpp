// Interface texts by key, with culture fallback.

#include "app/LocalizedStrings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace Clavern;

namespace {

// Sets the current locale and the culture override for one test.
class LocalizedStringsTest : public ::testing::Test {
protected:
    // QLocale::setDefault is process-wide and several tests change it, so the default is saved
    // here and put back in TearDown; otherwise later tests would start in another language.
    void SetUp() override { saved = QLocale(); }
    void TearDown() override {
        QLocale::setDefault(saved);
        // One test sets the culture override, so it is cleared to keep the next test on the
        // default locale.
        LocalizedStrings::SetCulture(std::nullopt);
    }
    // Drives TranslateExtension the way markup would: set Text, then read ProvideValue. The later
    // checks show it follows the default locale and ignores the culture override.
    static QString Translate(const QString& key) {
        TranslateExtension e;
        e.Text = key;
        return e.ProvideValue();
    }
    QLocale saved;
};

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const QLocale swiss(QLocale::German, QLocale::Switzerland);

} // namespace

TEST_F(LocalizedStringsTest, EveryKeyHasAnEnglishText) {
    const auto& keys = LocalizedStrings::Keys();
    // Counting the distinct keys catches both a repeated key and a key added or dropped without
    // this number being updated.
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()).size(), 47u);
    for (const QString& key : keys) {
        const QString text = LocalizedStrings::Resources().GetString(key, english);
        EXPECT_FALSE(text.isEmpty()) << key.toStdString();
    }
    // Keys shared with other names of the application.
    EXPECT_EQ(keys[31], QStringLiteral("Speed"));
    // These keys are found by name because only their presence matters, not their place in the
    // list.
    EXPECT_NE(std::find(keys.begin(), keys.end(), QStringLiteral("SettingsNumber2")), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), QStringLiteral("FavoriteSongs")), keys.end());
}

// Traced fallback: de_CH finds ScoreLoadingHint in its own culture table (spelt with "ss"), de_DE
// gets the language table ("ß"), de_CH has no entry for Songs so the German table answers,
// AppTitle is in neither German table so the neutral text comes, and fr_FR has no table so it gets
// the neutral English text.
TEST_F(LocalizedStringsTest, CultureThenLanguageThenNeutral) {
    struct Case { QLocale locale; const char* key; const char16_t* expected; };
    const Case cases[] = {
        {swiss, "ScoreLoadingHint", u"Grosse Partituren brauchen einen Moment."}, // culture table
        {german, "ScoreLoadingHint", u"Große Partituren brauchen einen Moment."},  // language table
        {swiss, "Songs", u"Lieder"},                                              // culture falls back to language
        {swiss, "AppTitle", u"Clavern"},                                          // then to neutral
        {QLocale(QLocale::German, QLocale::Austria), "Cancel", u"Abbrechen"},                     // another German culture
        {QLocale(QLocale::French, QLocale::France), "Cancel", u"Cancel"},          // no French table
        {english, "ScoreLoadingHint", u"Large scores can take a moment."},
    };
    // The failure message names the locale and the key, so a failing row of the table can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(LocalizedStrings::Resources().GetString(QString::fromLatin1(c.key), c.locale),
                  QString::fromUtf16(c.expected))
            << c.locale.name().toStdString() << " " << c.key;
    // An unknown key and a null key both give a null string, which isNull tells apart from an
    // empty text.
    EXPECT_TRUE(LocalizedStrings::Resources().GetString(QStringLiteral("NoSuchKey"), german).isNull());
    EXPECT_TRUE(LocalizedStrings::Resources().GetString(QString(), german).isNull());
}

// Text06 follows the culture override, while Translate keeps following the default locale; only
// with the override cleared do both routes agree.
TEST_F(LocalizedStringsTest, CultureOverridesOnlyTheProperties) {
    QLocale::setDefault(english);
    EXPECT_EQ(LocalizedStrings::Text06(), QStringLiteral("Songs"));
    EXPECT_EQ(Translate(QStringLiteral("Songs")), QStringLiteral("Songs"));

    LocalizedStrings::SetCulture(german);
    EXPECT_EQ(LocalizedStrings::Text06(), QStringLiteral("Lieder"));
    EXPECT_EQ(Translate(QStringLiteral("Songs")), QStringLiteral("Songs")); // ignores Culture

    LocalizedStrings::SetCulture(std::nullopt);
    QLocale::setDefault(german);
    EXPECT_EQ(LocalizedStrings::Text06(), QStringLiteral("Lieder"));
    EXPECT_EQ(Translate(QStringLiteral("Songs")), QStringLiteral("Lieder"));
}

TEST_F(LocalizedStringsTest, TranslateGivesNullForNullOrUnknownKeys) {
    EXPECT_TRUE(Translate(QString()).isNull());
    EXPECT_TRUE(Translate(QStringLiteral("NoSuchKey")).isNull());
}

// LocalizedText picks the item whose key equals the default locale's language code, here "de". If
// there is none, it takes the English item, and if that is missing too the result is null.
TEST_F(LocalizedStringsTest, LocalizedTextPicksTheLanguage) {
    QLocale::setDefault(german);
    auto text = [](std::vector<LocalizedItem> items) {
        LocalizedText t;
        t.Items = std::move(items);
        return t.Text();
    };
    EXPECT_EQ(text({{"en", "Hello"}, {"de", "Hallo"}}), QStringLiteral("Hallo"));
    EXPECT_EQ(text({{"en", "Hello"}}), QStringLiteral("Hello"));
    EXPECT_TRUE(text({{"fr", "Bonjour"}}).isNull());
    EXPECT_TRUE(text({}).isNull());
    // An item whose text is null does not count as a match, so the search goes on to the English
    // item.
    EXPECT_EQ(text({{"de", QString()}, {"en", "Hello"}}), QStringLiteral("Hello")); // null falls through
    // Keys are compared exactly, so "DE" never matches the German locale's "de".
    EXPECT_EQ(text({{"DE", "Hallo"}, {"en", "Hello"}}), QStringLiteral("Hello"));  // keys are lower case

    LocalizedText image;
    EXPECT_FALSE(image.HasImage());
    // Both slash and backslash become dots under the resource prefix: "Images/covers\\song.png"
    // turns into "qrc:/Clavern.Images.covers.song.png".
    image.ImagePath = QStringLiteral("Images/covers\\song.png");
    EXPECT_TRUE(image.HasImage());
    EXPECT_EQ(image.Image(), QUrl(QStringLiteral("qrc:/Clavern.Images.covers.song.png")));
}

// With the default German and the override English, Translate.Text gives "Lieder" and
// Translate.Get gives English. So in QML, Text follows the default locale and Get follows the
// culture override.
TEST_F(LocalizedStringsTest, QmlReachesTheTexts) {
    QLocale::setDefault(german);
    LocalizedStrings::SetCulture(english);
    TranslateObject::RegisterQmlType();
    TranslateObject::RegisterQmlType(); // registering twice is harmless
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Clavern 1.0\nQtObject {\n"
                      "  property string caption: Translate.Text(\"Songs\")\n"
                      "  property string title: Translate.Get(\"SongListTitle\")\n"
                      "  property var missing: Translate.Text(\"NoSuchKey\")\n}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("caption").toString(), QStringLiteral("Lieder"));
    EXPECT_EQ(object->property("title").toString(), QStringLiteral("Song Library"));
    // The null string from an unknown key reaches the var property as a value that reads back
    // empty.
    EXPECT_TRUE(object->property("missing").toString().isEmpty());
}
