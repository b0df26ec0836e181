// Session-store files as another run (or someone else) may have left them.
#include "common/FuzzSupport.h"

#include "support/SystemCacheTools.h"

#include <QFile>
#include <QSettings>

using namespace velmora;

namespace {

const QString kToken = QStringLiteral("logintoken");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new name each time: QSettings caches files by name and may not see a rewrite within the
    // same millisecond.
    static quint64 serial = 0;
    const QString path = fuzz::scratchFolder() + QStringLiteral("/store-%1.ini").arg(++serial);
    const QByteArray bytes = fuzz::bytesOf(data, size);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fuzz::fail("cannot write the store file");
    }
    QStringList keys = QSettings(path, QSettings::IniFormat).allKeys();
    keys << kToken << QStringLiteral("velmora_phone") << QStringLiteral("userName") << QStringLiteral("roomId");

    SystemCacheTools::setStorePath(path);
    // A token left in a file is never taken as this run's session, and is gone once the store is used.
    FUZZ_CHECK(!SystemCacheTools::getUserDefaultInforByKey(kToken).isValid(), QString::fromUtf8(bytes));
    FUZZ_CHECK(!QSettings(path, QSettings::IniFormat).contains(kToken), QString::fromUtf8(bytes));
    // Each read opens the file again; a few keys show how values read back.
    for (const QString& key : keys.mid(0, 8) + keys.mid(keys.size() - 4))
        SystemCacheTools::getUserDefaultInforByKey(key);

    // A text stored next to whatever the file held reads back unchanged, and the file stays private.
    const QString value = keys.isEmpty() ? QString() : keys.first();
    const QString stored = QStringLiteral("v:") + value + QString::fromUtf8(bytes.left(64));
    SystemCacheTools::saveUserDefaultInforByValue(stored, QStringLiteral("velmora_phone"));
    FUZZ_CHECK(SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("velmora_phone")).toString() == stored, stored);
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                 | QFileDevice::ReadOther | QFileDevice::WriteOther;
    FUZZ_CHECK(!(QFile::permissions(path) & kOthers), path);
    QFile::remove(path);
    return 0;
}
