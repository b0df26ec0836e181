#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace velmora {

// The session store: the user's persistent key-value preferences of the client. Every write is
// flushed at once. The login token is held in memory for the run only and never reaches the file.
class SystemCacheTools {
public:
    // The stored value, or an invalid QVariant when absent.
    static QVariant getUserDefaultInforByKey(const QString& key);
    // Stores the value and flushes; an invalid (null) value removes the key. False when the value
    // did not reach the file (it cannot be written, or JSON cannot hold the value).
    static bool saveUserDefaultInforByValue(const QVariant& value, const QString& key);
    // Stores "logintoken", "identityNum", "roomId", "userName" of the login reply's data, in that
    // order; an entry missing from the data removes the stored value. False when the file cannot
    // be written.
    static bool saveUserDefaultInforByDic(const QJsonObject& data);
    // Removes logintoken, user_id and role (the argument is not read).
    static void removeAllCacheInUserDefault(const QVariant& unused);
    // Removes the whole store.
    static void removeAllCacheInUserDefault();
    static void removeUserDefaultByKey(const QString& key);
    static void getAdvtisImageUrl() {}

    // Where the store lives; tests point it at a temporary file. Resets the in-memory token.
    static QString storePath();
    static void setStorePath(const QString& path);
};

}  // namespace velmora
