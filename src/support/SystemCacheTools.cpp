#include "support/SystemCacheTools.h"

#include "support/ConvertString.h"
#include "support/logging/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace velmora {

namespace {

const QString kTokenKey = QStringLiteral("logintoken");

// The store's process-wide state. The login token lives here only: it is never written to the file.
struct StoreState {
    std::mutex mutex;
    QString path;  // empty: the default location
    QVariant token;
    bool staleTokenChecked = false;
};

StoreState& state()
{
    static StoreState s;
    return s;
}

QString defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/velmora/session.ini";
}

QString currentPath(const StoreState& s)
{
    return s.path.isEmpty() ? defaultStorePath() : s.path;
}

// QSettings writes through QSaveFile, which gives a new file the umask's mode (often world-readable)
// and keeps the mode of an existing one. Creating the file 0600 first keeps it private from the start.
// Only a regular file is ours to change: a folder or device in its place keeps its mode.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void keepPrivate(const QString& path)
{
    if (QFileInfo(path).isFile())
        QFile::setPermissions(path, kOwnerOnly);
}

void preparePrivateFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (const QFileInfo info(path); !info.exists() && !info.isSymLink()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            file.close();
    }
    keepPrivate(path);
}

// Writes the changes; false when they did not reach the file.
bool flush(QSettings& settings)
{
    settings.sync();
    keepPrivate(settings.fileName());
    if (settings.status() == QSettings::NoError)
        return true;
    VLOG_WARN(QStringLiteral("session store: cannot write %1").arg(settings.fileName()));
    return false;
}

// Values are kept in the file as their JSON text so a number reads back as a number and a text as a
// text (plain INI values would all come back as texts).
QString encode(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QVariant decode(const QVariant& raw)
{
    if (raw.typeId() != QMetaType::QString)
        return raw;
    const QJsonValue parsed = ConvertString::toArrayOrNSDictionary(raw.toString().toUtf8());
    // Text that is not JSON was not written here; hand it back as it stands.
    return parsed.isUndefined() ? raw : parsed.toVariant();
}

// Null or undefined values mean "remove"; nullopt.
std::optional<QJsonValue> storable(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return value;
}

// Runs `fn` on the store's settings under the lock. On the first use of a file, a login token
// left in it (by an older run) is removed.
template <typename Fn>
auto withSettings(Fn fn)
{
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    const QString path = currentPath(s);
    QSettings settings(path, QSettings::IniFormat);
    if (!s.staleTokenChecked) {
        s.staleTokenChecked = true;
        if (settings.contains(kTokenKey)) {
            preparePrivateFile(path);
            settings.remove(kTokenKey);
            flush(settings);
        }
    }
    return fn(s, settings);
}

void writeValue(QSettings& settings, const QString& key, const std::optional<QJsonValue>& value)
{
    if (value)
        settings.setValue(key, encode(*value));
    else
        settings.remove(key);
}

}  // namespace

QVariant SystemCacheTools::getUserDefaultInforByKey(const QString& key)
{
    return withSettings([&](StoreState& s, QSettings& settings) -> QVariant {
        if (key == kTokenKey)
            return s.token;
        const QVariant raw = settings.value(key);
        return raw.isValid() ? decode(raw) : QVariant();
    });
}

bool SystemCacheTools::saveUserDefaultInforByValue(const QVariant& value, const QString& key)
{
    std::optional<QJsonValue> json;
    if (value.isValid() && !value.isNull()) {
        json = storable(QJsonValue::fromVariant(value));
        if (!json && value.metaType() != QMetaType::fromType<QJsonValue>()) {
            // A value JSON cannot hold (not a null): keep what is stored rather than lose it.
            VLOG_WARN(QStringLiteral("session store: a %1 cannot be stored under %2")
                          .arg(QString::fromLatin1(value.metaType().name()), key));
            return false;
        }
    }
    return withSettings([&](StoreState& s, QSettings& settings) {
        if (key == kTokenKey) {
            s.token = json ? json->toVariant() : QVariant();
            return true;
        }
        preparePrivateFile(settings.fileName());
        writeValue(settings, key, json);
        return flush(settings);
    });
}

bool SystemCacheTools::saveUserDefaultInforByDic(const QJsonObject& data)
{
    return withSettings([&](StoreState& s, QSettings& settings) {
        const auto token = storable(data.value(kTokenKey));
        s.token = token ? token->toVariant() : QVariant();
        preparePrivateFile(settings.fileName());
        for (const char* key : {"identityNum", "roomId", "userName"})
            writeValue(settings, QString::fromLatin1(key), storable(data.value(QLatin1String(key))));
        return flush(settings);
    });
}

void SystemCacheTools::removeAllCacheInUserDefault(const QVariant& /*unused*/)
{
    withSettings([](StoreState& s, QSettings& settings) {
        s.token = QVariant();
        preparePrivateFile(settings.fileName());
        settings.remove(QStringLiteral("user_id"));
        settings.remove(QStringLiteral("role"));
        flush(settings);
    });
}

void SystemCacheTools::removeAllCacheInUserDefault()
{
    withSettings([](StoreState& s, QSettings& settings) {
        s.token = QVariant();
        preparePrivateFile(settings.fileName());
        settings.clear();
        flush(settings);
    });
}

void SystemCacheTools::removeUserDefaultByKey(const QString& key)
{
    withSettings([&](StoreState& s, QSettings& settings) {
        if (key == kTokenKey) {
            s.token = QVariant();
            return;
        }
        preparePrivateFile(settings.fileName());
        settings.remove(key);
        flush(settings);
    });
}

QString SystemCacheTools::storePath()
{
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    return currentPath(s);
}

void SystemCacheTools::setStorePath(const QString& path)
{
    StoreState& s = state();
    std::lock_guard lock(s.mutex);
    s.path = path;
    s.token = QVariant();
    s.staleTokenChecked = false;
}

}  // namespace velmora
