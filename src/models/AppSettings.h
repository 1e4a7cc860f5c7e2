#pragma once
// The persisted user settings. Each lives in a QSettings file under a key equal
// to its property name; the constructor reads them all once, and each setter
// that changes a value writes it at once and then announces the name. A value
// that could not be written is logged, and neither kept nor announced.
//
// Texts: a null text is stored as such and comes back null after a restart.
// SettingsStamp: a null QDateTime means "never stored"; stamps are kept as
// UTC text with milliseconds, so no extreme time point is ever computed.

#include "models/IAppSettings.h"
#include "utilities/NotifyObject.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace Clavern {

class AppSettings : public NotifyObject, public IAppSettings {
    Q_OBJECT
    Q_PROPERTY(bool SettingsFlag01 READ SettingsFlag01 WRITE SetSettingsFlag01 NOTIFY SettingsFlag01Changed)
    Q_PROPERTY(bool SettingsFlag02 READ SettingsFlag02 WRITE SetSettingsFlag02 NOTIFY SettingsFlag02Changed)
    Q_PROPERTY(bool SettingsFlag03 READ SettingsFlag03 WRITE SetSettingsFlag03 NOTIFY SettingsFlag03Changed)
    Q_PROPERTY(bool SettingsFlag04 READ SettingsFlag04 WRITE SetSettingsFlag04 NOTIFY SettingsFlag04Changed)
    Q_PROPERTY(bool SettingsFlag05 READ SettingsFlag05 WRITE SetSettingsFlag05 NOTIFY SettingsFlag05Changed)
    Q_PROPERTY(bool SettingsFlag06 READ SettingsFlag06 WRITE SetSettingsFlag06 NOTIFY SettingsFlag06Changed)
    Q_PROPERTY(bool SettingsFlag07 READ SettingsFlag07 WRITE SetSettingsFlag07 NOTIFY SettingsFlag07Changed)
    Q_PROPERTY(bool SettingsFlag08 READ SettingsFlag08 WRITE SetSettingsFlag08 NOTIFY SettingsFlag08Changed)
    Q_PROPERTY(bool SettingsFlag09 READ SettingsFlag09 WRITE SetSettingsFlag09 NOTIFY SettingsFlag09Changed)
    Q_PROPERTY(bool SettingsFlag10 READ SettingsFlag10 WRITE SetSettingsFlag10 NOTIFY SettingsFlag10Changed)
    Q_PROPERTY(bool SettingsFlag11 READ SettingsFlag11 WRITE SetSettingsFlag11 NOTIFY SettingsFlag11Changed)
    Q_PROPERTY(bool SettingsFlag12 READ SettingsFlag12 WRITE SetSettingsFlag12 NOTIFY SettingsFlag12Changed)
    Q_PROPERTY(bool SettingsFlag13 READ SettingsFlag13 WRITE SetSettingsFlag13 NOTIFY SettingsFlag13Changed)
    Q_PROPERTY(QString SettingsText1 READ SettingsText1 WRITE SetSettingsText1 NOTIFY SettingsText1Changed)
    Q_PROPERTY(QString SettingsText2 READ SettingsText2 WRITE SetSettingsText2 NOTIFY SettingsText2Changed)
    Q_PROPERTY(QDateTime SettingsStamp READ SettingsStamp WRITE SetSettingsStamp NOTIFY SettingsStampChanged)
    Q_PROPERTY(QString SettingsText3 READ SettingsText3 WRITE SetSettingsText3 NOTIFY SettingsText3Changed)
    Q_PROPERTY(QString SettingsText4 READ SettingsText4 WRITE SetSettingsText4 NOTIFY SettingsText4Changed)
    Q_PROPERTY(int ReverbLevel READ ReverbLevel WRITE SetReverbLevel NOTIFY ReverbLevelChanged)
    Q_PROPERTY(int SettingsNumber2 READ SettingsNumber2 WRITE SetSettingsNumber2 NOTIFY SettingsNumber2Changed)
    Q_PROPERTY(bool SettingsFlag14 READ SettingsFlag14 WRITE SetSettingsFlag14 NOTIFY SettingsFlag14Changed)

public:
    // Default of SettingsText3: the identifier of the song restored at start-up.
    static constexpr const char* DefaultLastSongId = "welcome";
    // Default of SettingsText4: the key of the default song book (the song
    // library uses the same text).
    static constexpr const char* DefaultBookKey = "my-songs";

    // The one instance over the user's settings file in the XDG config folder.
    static AppSettings& Instance();
    // The settings file that Instance() uses.
    static QString DefaultPath();

    // Settings over the INI file at `path` (tests use a temporary one).
    explicit AppSettings(const QString& path, QObject* parent = nullptr);
    ~AppSettings() override;

    Event<const QString&>& SettingChanged() override { return PropertyChanged; }

    bool SettingsFlag01() const override { return SettingsFlag01_; }
    void SetSettingsFlag01(const bool& value) override { Store(SettingsFlag01_, value, QStringLiteral("SettingsFlag01")); }
    bool SettingsFlag02() const override { return SettingsFlag02_; }
    void SetSettingsFlag02(const bool& value) override { Store(SettingsFlag02_, value, QStringLiteral("SettingsFlag02")); }
    bool SettingsFlag03() const override { return SettingsFlag03_; }
    void SetSettingsFlag03(const bool& value) override { Store(SettingsFlag03_, value, QStringLiteral("SettingsFlag03")); }
    bool SettingsFlag04() const override { return SettingsFlag04_; }
    void SetSettingsFlag04(const bool& value) override { Store(SettingsFlag04_, value, QStringLiteral("SettingsFlag04")); }
    bool SettingsFlag05() const override { return SettingsFlag05_; }
    void SetSettingsFlag05(const bool& value) override { Store(SettingsFlag05_, value, QStringLiteral("SettingsFlag05")); }
    bool SettingsFlag06() const override { return SettingsFlag06_; }
    void SetSettingsFlag06(const bool& value) override { Store(SettingsFlag06_, value, QStringLiteral("SettingsFlag06")); }
    bool SettingsFlag07() const override { return SettingsFlag07_; }
    void SetSettingsFlag07(const bool& value) override { Store(SettingsFlag07_, value, QStringLiteral("SettingsFlag07")); }
    bool SettingsFlag08() const override { return SettingsFlag08_; }
    void SetSettingsFlag08(const bool& value) override { Store(SettingsFlag08_, value, QStringLiteral("SettingsFlag08")); }
    bool SettingsFlag09() const override { return SettingsFlag09_; }
    void SetSettingsFlag09(const bool& value) override { Store(SettingsFlag09_, value, QStringLiteral("SettingsFlag09")); }
    bool SettingsFlag10() const override { return SettingsFlag10_; }
    void SetSettingsFlag10(const bool& value) override { Store(SettingsFlag10_, value, QStringLiteral("SettingsFlag10")); }
    bool SettingsFlag11() const override { return SettingsFlag11_; }
    void SetSettingsFlag11(const bool& value) override { Store(SettingsFlag11_, value, QStringLiteral("SettingsFlag11")); }
    bool SettingsFlag12() const override { return SettingsFlag12_; }
    void SetSettingsFlag12(const bool& value) override { Store(SettingsFlag12_, value, QStringLiteral("SettingsFlag12")); }
    bool SettingsFlag13() const override { return SettingsFlag13_; }
    void SetSettingsFlag13(const bool& value) override { Store(SettingsFlag13_, value, QStringLiteral("SettingsFlag13")); }
    QString SettingsText1() const override { return SettingsText1_; }
    void SetSettingsText1(const QString& value) override { Store(SettingsText1_, value, QStringLiteral("SettingsText1")); }
    QString SettingsText2() const override { return SettingsText2_; }
    void SetSettingsText2(const QString& value) override { Store(SettingsText2_, value, QStringLiteral("SettingsText2")); }
    QDateTime SettingsStamp() const override { return SettingsStamp_; }
    void SetSettingsStamp(const QDateTime& value) override { Store(SettingsStamp_, value, QStringLiteral("SettingsStamp")); }
    QString SettingsText3() const override { return SettingsText3_; }
    void SetSettingsText3(const QString& value) override { Store(SettingsText3_, value, QStringLiteral("SettingsText3")); }
    QString SettingsText4() const override { return SettingsText4_; }
    void SetSettingsText4(const QString& value) override { Store(SettingsText4_, value, QStringLiteral("SettingsText4")); }
    int ReverbLevel() const override { return ReverbLevel_; }
    void SetReverbLevel(const int& value) override { Store(ReverbLevel_, value, QStringLiteral("ReverbLevel")); }
    int SettingsNumber2() const override { return SettingsNumber2_; }
    void SetSettingsNumber2(const int& value) override { Store(SettingsNumber2_, value, QStringLiteral("SettingsNumber2")); }
    bool SettingsFlag14() const override { return SettingsFlag14_; }
    void SetSettingsFlag14(const bool& value) override { Store(SettingsFlag14_, value, QStringLiteral("SettingsFlag14")); }

signals:
    void SettingsFlag01Changed();
    void SettingsFlag02Changed();
    void SettingsFlag03Changed();
    void SettingsFlag04Changed();
    void SettingsFlag05Changed();
    void SettingsFlag06Changed();
    void SettingsFlag07Changed();
    void SettingsFlag08Changed();
    void SettingsFlag09Changed();
    void SettingsFlag10Changed();
    void SettingsFlag11Changed();
    void SettingsFlag12Changed();
    void SettingsFlag13Changed();
    void SettingsText1Changed();
    void SettingsText2Changed();
    void SettingsStampChanged();
    void SettingsText3Changed();
    void SettingsText4Changed();
    void ReverbLevelChanged();
    void SettingsNumber2Changed();
    void SettingsFlag14Changed();

private:
    void Load(bool& field, const QString& key);
    void Load(int& field, const QString& key);
    void Load(QString& field, const QString& key);
    void Load(QDateTime& field, const QString& key);
    // The stored form of each type.
    static QVariant Encode(bool value) { return value; }
    static QVariant Encode(int value) { return value; }
    static QVariant Encode(const QString& value);
    static QVariant Encode(const QDateTime& value);
    // Writes the value and returns whether it is now stored; a value that
    // was not stored gives way to the previous one again.
    bool Commit(const QString& key, const QVariant& value, const QVariant& previous);
    template <typename T>
    void Store(T& field, const T& value, const QString& key) {
        if (SameValue(field, value)) return;
        if (!Commit(key, Encode(value), Encode(field))) return; // neither kept nor announced
        field = value;
        OnPropertyChanged(key);
    }

    std::unique_ptr<QSettings> store_;
    bool SettingsFlag01_ = true;
    bool SettingsFlag02_ = true;
    bool SettingsFlag03_ = false;
    bool SettingsFlag04_ = true;
    bool SettingsFlag05_ = true;
    bool SettingsFlag06_ = true;
    bool SettingsFlag07_ = true;
    bool SettingsFlag08_ = false;
    bool SettingsFlag09_ = true;
    bool SettingsFlag10_ = true;
    bool SettingsFlag11_ = true;
    bool SettingsFlag12_ = true;
    bool SettingsFlag13_ = true;
    QString SettingsText1_ = QString();
    QString SettingsText2_ = QString();
    QDateTime SettingsStamp_ = QDateTime();
    QString SettingsText3_ = QString::fromLatin1(DefaultLastSongId);
    QString SettingsText4_ = QString::fromLatin1(DefaultBookKey);
    int ReverbLevel_ = 1;
    int SettingsNumber2_ = 2;
    bool SettingsFlag14_ = false;
};

} // namespace Clavern
