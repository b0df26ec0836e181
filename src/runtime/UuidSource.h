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
    // A new id from the shared source, also written to the console.
    static QString nextAnnounced();

    static UuidSource& shared();
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(UuidSource* source);
};

}  // namespace velmora
