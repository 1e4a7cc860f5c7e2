// The persisted settings over a temporary store.

#include "models/AppSettings.h"
#include "models/NoteEvent.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Clavern;

namespace {

// Gives each test a fresh temporary directory. Path names a file in it that is not created up
// front, and Open builds an AppSettings over that path. Record appends each changed setting's name
// to raised and keeps its Subscription in subscriptions for the fixture's lifetime.
class AppSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path() const { return dir.filePath(QStringLiteral("settings.conf")); }
    std::unique_ptr<AppSettings> Open() { return std::make_unique<AppSettings>(Path()); }
    void Record(AppSettings& s) {
        subscriptions.push_back(s.SettingChanged().Subscribe([this](const QString& n) { raised.push_back(n); }));
    }
    std::vector<QString> raised;
    std::vector<Subscription> subscriptions;
};

} // namespace

// Reading the defaults and then destroying the object must leave no file: nothing is written until
// a value changes.
TEST_F(AppSettingsTest, FirstStartHasTheDefaultsAndWritesNothing) {
    auto s = Open();
    EXPECT_TRUE(s->SettingsFlag01());
    EXPECT_TRUE(s->SettingsFlag02());
    EXPECT_FALSE(s->SettingsFlag03());
    EXPECT_FALSE(s->SettingsFlag08());
    EXPECT_TRUE(s->SettingsFlag13());
    EXPECT_FALSE(s->SettingsFlag14());
    // Two texts default to null, while the other two default to the class's non-empty constants.
    EXPECT_TRUE(s->SettingsText1().isNull());
    EXPECT_TRUE(s->SettingsText2().isNull());
    EXPECT_EQ(s->SettingsText3(), QString::fromLatin1(AppSettings::DefaultLastSongId));
    EXPECT_EQ(s->SettingsText4(), QString::fromLatin1(AppSettings::DefaultBookKey));
    EXPECT_FALSE(s->SettingsText3().isEmpty());
    EXPECT_FALSE(s->SettingsText4().isEmpty());
    EXPECT_EQ(s->ReverbLevel(), 1);
    EXPECT_EQ(s->SettingsNumber2(), 2);
    EXPECT_TRUE(s->SettingsStamp().isNull()); // never stored
    EXPECT_LT(s->SettingsStamp(), QDateTime::currentDateTimeUtc()); // safe to compare with now
    s.reset();
    EXPECT_FALSE(QFile::exists(Path()));
}

// One instance writes each kind of value and a fresh one reads them back from the same file: a
// non-ASCII character, an empty text distinct from null, a null text over a non-null default, a
// negative number and a stamp.
TEST_F(AppSettingsTest, EveryTypeSurvivesARestart) {
    const QDateTime stamp = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs);
    {
        auto s = Open();
        Record(*s);
        s->SetReverbLevel(3);
        s->SetSettingsFlag01(false);
        s->SetSettingsFlag14(true);
        s->SetSettingsText1(QStringLiteral("USB Keyboard: Port 1 = ü"));
        s->SetSettingsText2(QStringLiteral(""));
        s->SetSettingsText3(QString()); // null where the default is not
        s->SetSettingsNumber2(-7);
        // The stamp is set in local time but compared with its UTC form after reading. QDateTime
        // equality compares the instant, so this checks that the instant survives.
        s->SetSettingsStamp(stamp.toLocalTime());
        // Each setter call here changes its value, so each raises exactly one name, in call order.
        EXPECT_EQ(raised, (std::vector<QString>{"ReverbLevel", "SettingsFlag01", "SettingsFlag14",
                                                "SettingsText1", "SettingsText2", "SettingsText3",
                                                "SettingsNumber2", "SettingsStamp"}));
    }
    auto s = Open();
    EXPECT_EQ(s->ReverbLevel(), 3);
    EXPECT_FALSE(s->SettingsFlag01());
    EXPECT_TRUE(s->SettingsFlag14());
    EXPECT_EQ(s->SettingsText1(), QStringLiteral("USB Keyboard: Port 1 = ü"));
    EXPECT_FALSE(s->SettingsText2().isNull());
    EXPECT_TRUE(s->SettingsText2().isEmpty());
    EXPECT_TRUE(s->SettingsText3().isNull());
    EXPECT_EQ(s->SettingsNumber2(), -7);
    EXPECT_EQ(s->SettingsStamp(), stamp);
    EXPECT_TRUE(s->SettingsFlag02()); // untouched ones keep their defaults
}

// Neither the config nor the Clavern folder exists yet. One temporary instance writes and a second
// reads 0, so the write created them.
TEST_F(AppSettingsTest, TheConfigFolderIsCreatedOnTheFirstWrite) {
    const QString path = dir.filePath(QStringLiteral("config/Clavern/Clavern.conf"));
    AppSettings(path).SetReverbLevel(0);
    EXPECT_EQ(AppSettings(path).ReverbLevel(), 0);
}

// Setting a value equal to the current default is no change: it raises no event and still creates
// no file.
TEST_F(AppSettingsTest, SettingTheSameValueNeitherWritesNorAnnounces) {
    auto s = Open();
    Record(*s);
    s->SetReverbLevel(1);
    s->SetSettingsFlag01(true);
    s->SetSettingsText1(QString());
    s->SetSettingsStamp(QDateTime());
    EXPECT_TRUE(raised.empty());
    EXPECT_FALSE(QFile::exists(Path()));
    // Null and empty texts are different values.
    s->SetSettingsText1(QStringLiteral(""));
    EXPECT_EQ(raised, std::vector<QString>{"SettingsText1"});
}

TEST_F(AppSettingsTest, HandlersSeeTheValueAlreadyStored) {
    auto s = Open();
    int storedAtNotification = -1;
    auto sub = s->SettingChanged().Subscribe([&](const QString& name) {
        // The handler reads the file directly, bypassing the object. Getting 2 shows the write
        // reached disk before SettingChanged was raised.
        if (name == u"ReverbLevel") storedAtNotification = QSettings(Path(), QSettings::IniFormat).value(name).toInt();
    });
    s->SetReverbLevel(2);
    EXPECT_EQ(storedAtNotification, 2);
}

TEST_F(AppSettingsTest, QmlSeesTheChangeSignal) {
    auto s = Open();
    int notified = 0;
    // The Qt change signal fires once per change, and the Qt property system reads the new value.
    QObject::connect(s.get(), &AppSettings::ReverbLevelChanged, [&] { ++notified; });
    s->SetReverbLevel(0);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(s->property("ReverbLevel").toInt(), 0);
}

// Values of the wrong kind, and a number too large for int, each read back as their defaults: 1,
// false, null and 2.
TEST_F(AppSettingsTest, DamagedEntriesFallBackToDefaults) {
    {
        QSettings raw(Path(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("ReverbLevel"), QStringLiteral("loud"));
        raw.setValue(QStringLiteral("SettingsFlag03"), QStringLiteral("maybe"));
        raw.setValue(QStringLiteral("SettingsStamp"), QStringLiteral("yesterday"));
        raw.setValue(QStringLiteral("SettingsNumber2"), QStringLiteral("99999999999"));
    }
    auto s = Open();
    EXPECT_EQ(s->ReverbLevel(), 1);
    EXPECT_FALSE(s->SettingsFlag03());
    EXPECT_TRUE(s->SettingsStamp().isNull());
    EXPECT_EQ(s->SettingsNumber2(), 2);
}

namespace {
// Collects the warnings that say a setting was not saved.
struct SaveWarnings {
    // Kept static because a QtMessageHandler is a plain function pointer and can hold no captured
    // state.
    static inline std::vector<QString> seen;
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text) {
        // Only messages containing this phrase are kept; all others are dropped, not passed on to
        // the previous handler.
        if (text.contains(QStringLiteral("could not be saved"))) seen.push_back(text);
    }
    // The member initializer installs the handler when a SaveWarnings is made, and the destructor
    // puts the earlier handler back.
    QtMessageHandler previous = qInstallMessageHandler(&Handler);
    SaveWarnings() { seen.clear(); }
    ~SaveWarnings() { qInstallMessageHandler(previous); }
};
} // namespace

// Each write is judged by itself: an earlier damaged read or failed write
// does not make a good write look failed, and a failed write is neither kept
// nor announced.
TEST_F(AppSettingsTest, EachWriteIsJudgedByItself) {
    SaveWarnings warnings;
    {
        QFile damaged(Path());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("[Gen\nReverbLevel=2\n"); // a section header left open
    }
    auto s = Open();
    Record(*s);
    // Despite the damaged file the write succeeds: it is announced, raises no warning, and a fresh
    // instance reads 0.
    s->SetReverbLevel(0);
    EXPECT_EQ(raised, std::vector<QString>{"ReverbLevel"});
    EXPECT_TRUE(warnings.seen.empty());
    EXPECT_EQ(Open()->ReverbLevel(), 0);

    // A folder that cannot be made: a file stands where it should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // An empty file named blocker stands where a folder must be created, so the settings path
    // below cannot be written.
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    AppSettings blocked(blocker + QStringLiteral("/Clavern/Clavern.conf"));
    raised.clear();
    Record(blocked);
    // The failed write is not announced, the value stays at its default of 1, and exactly one
    // warning is logged.
    blocked.SetReverbLevel(2);
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(blocked.ReverbLevel(), 1);
    EXPECT_EQ(warnings.seen.size(), 1u);
    // With the blocker gone, the same write succeeds, is announced, adds no warning and persists.
    ASSERT_TRUE(QFile::remove(blocker));
    blocked.SetReverbLevel(2);
    EXPECT_EQ(raised, std::vector<QString>{"ReverbLevel"});
    EXPECT_EQ(warnings.seen.size(), 1u);
    EXPECT_EQ(AppSettings(blocker + QStringLiteral("/Clavern/Clavern.conf")).ReverbLevel(), 2);
}

// Note 22 is a black key and 60 is not. Note 20 lies below the range IsBlackKey covers, so it
// throws std::out_of_range.
TEST(NoteEventKeys, BlackKeysFollowTheKeyboard) {
    NoteEvent e;
    e.Note = 22; // A#0
    EXPECT_TRUE(e.IsBlackKey());
    e.Note = 60; // C4
    EXPECT_FALSE(e.IsBlackKey());
    e.Note = 20;
    EXPECT_THROW(e.IsBlackKey(), std::out_of_range);
}
