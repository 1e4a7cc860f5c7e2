/*
 * Keeps the persisted settings in one INI file held by a QSettings store. The constructor reads
 * every key once, and each Load overload leaves the field's in-class default when its key is
 * absent or unreadable. Writes go through Commit, which the header's Store calls with the Encode
 * forms of the new and old values. Store keeps and announces a value only when Commit reports it
 * saved.
 */
#include "models/AppSettings.h"

#include "utilities/Log.h"

#include <QSettings>
#include <QStandardPaths>

namespace Clavern {

// Function-local static initialisation runs once even if the first calls race. The object is never
// deleted, so it stays usable during shutdown.
AppSettings& AppSettings::Instance() {
    // Created on first use and kept for the whole process.
    static AppSettings* instance = new AppSettings(DefaultPath());
    return *instance;
}

QString AppSettings::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Clavern/Clavern.conf");
}

AppSettings::AppSettings(const QString& path, QObject* parent)
    : NotifyObject(parent), store_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {
    // A damaged file only logs a warning. The Load calls below still run, and any key they cannot
    // find keeps its default.
    if (store_->status() != QSettings::NoError)
        qCWarning(lcSettings) << "the settings file" << path << "could not be read; using defaults";
    Load(SettingsFlag01_, QStringLiteral("SettingsFlag01"));
    Load(SettingsFlag02_, QStringLiteral("SettingsFlag02"));
    Load(SettingsFlag03_, QStringLiteral("SettingsFlag03"));
    Load(SettingsFlag04_, QStringLiteral("SettingsFlag04"));
    Load(SettingsFlag05_, QStringLiteral("SettingsFlag05"));
    Load(SettingsFlag06_, QStringLiteral("SettingsFlag06"));
    Load(SettingsFlag07_, QStringLiteral("SettingsFlag07"));
    Load(SettingsFlag08_, QStringLiteral("SettingsFlag08"));
    Load(SettingsFlag09_, QStringLiteral("SettingsFlag09"));
    Load(SettingsFlag10_, QStringLiteral("SettingsFlag10"));
    Load(SettingsFlag11_, QStringLiteral("SettingsFlag11"));
    Load(SettingsFlag12_, QStringLiteral("SettingsFlag12"));
    Load(SettingsFlag13_, QStringLiteral("SettingsFlag13"));
    Load(SettingsText1_, QStringLiteral("SettingsText1"));
    Load(SettingsText2_, QStringLiteral("SettingsText2"));
    Load(SettingsStamp_, QStringLiteral("SettingsStamp"));
    Load(SettingsText3_, QStringLiteral("SettingsText3"));
    Load(SettingsText4_, QStringLiteral("SettingsText4"));
    Load(ReverbLevel_, QStringLiteral("ReverbLevel"));
    Load(SettingsNumber2_, QStringLiteral("SettingsNumber2"));
    Load(SettingsFlag14_, QStringLiteral("SettingsFlag14"));
}

AppSettings::~AppSettings() = default;

// Trims and lower-cases first, so " TRUE " reads as true and "0" as false. Any other text, such as
// "yes", logs a warning and keeps the default.
void AppSettings::Load(bool& field, const QString& key) {
    if (!store_->contains(key)) return;
    const QString text = store_->value(key).toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        field = true;
    else if (text == u"false" || text == u"0")
        field = false;
    else
        qCWarning(lcSettings) << "setting" << key << "is not a switch:" << text << "- using its default";
}

void AppSettings::Load(int& field, const QString& key) {
    if (!store_->contains(key)) return;
    bool ok = false;
    // toInt reports failure for text like "12abc" or for a number outside the int range, and the
    // default is then kept.
    const int value = store_->value(key).toString().trimmed().toInt(&ok);
    if (ok)
        field = value;
    else
        qCWarning(lcSettings) << "setting" << key << "is not a whole number - using its default";
}

void AppSettings::Load(QString& field, const QString& key) {
    if (!store_->contains(key)) return;
    const QVariant value = store_->value(key);
    // An invalid variant is what Encode writes for a null text, so a null text survives a restart
    // as null rather than as empty.
    if (!value.isValid()) {
        field = QString(); // stored as null
        return;
    }
    field = value.toString();
    if (field.isNull()) field = QStringLiteral(""); // an empty text stays empty, not null
}

void AppSettings::Load(QDateTime& field, const QString& key) {
    if (!store_->contains(key)) return;
    const QVariant value = store_->value(key);
    if (!value.isValid()) {
        field = QDateTime();
        return;
    }
    // Reads the UTC text that Encode writes. Text that does not parse logs a warning and leaves
    // the field as it was.
    const QDateTime stamp = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (stamp.isValid())
        field = stamp;
    else
        qCWarning(lcSettings) << "setting" << key << "is not a date - using its default";
}

bool AppSettings::Commit(const QString& key, const QVariant& value, const QVariant& previous) {
    // QSettings keeps the first error it met (a damaged read, an earlier
    // failed write): this write gets a status of its own.
    if (store_->status() != QSettings::NoError)
        store_ = std::make_unique<QSettings>(store_->fileName(), QSettings::IniFormat);
    store_->setValue(key, value);
    // sync writes to disk now, so the status checked next belongs to this write.
    store_->sync();
    if (store_->status() == QSettings::NoError) return true;
    qCWarning(lcSettings) << "setting" << key << "could not be saved to" << store_->fileName();
    // QSettings would keep trying to write the value with later writes.
    store_->setValue(key, previous);
    // Returning false makes Store leave the field unchanged and raise no change.
    return false;
}

QVariant AppSettings::Encode(const QString& value) {
    return value.isNull() ? QVariant() : QVariant(value);
}

QVariant AppSettings::Encode(const QDateTime& value) {
    // Converted to UTC first, so one instant gives the same text whatever its time zone.
    return value.isValid() ? QVariant(value.toUTC().toString(Qt::ISODateWithMs)) : QVariant();
}

} // namespace Clavern
