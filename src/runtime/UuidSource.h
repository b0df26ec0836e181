#pragma once

#include <QString>
#include <QUuid>

namespace velmora {

// Message ids of the channel frames: random UUIDs in upper case. Tests install a source of fixed ids.
class UuidSource {
public:
    virtual ~UuidSource() = default;
    virtual QUuid generate() const { return QUuid::createUuid(); }

    // 36 characters, 8-4-4-4-12, upper-case hexadecimal digits.
    static QString text(const QUuid& uuid);
    // A new id from the shared source.
    static QString next();

    static UuidSource& shared();
    // Installs a source (not owned); nullptr restores the random one.
    static void setShared(UuidSource* source);
};

}  // namespace velmora
