#pragma once

#include "common/FakeGatewayHandle.h"
#include "common/InlineExecutor.h"
#include "common/SignedGateway.h"
#include "runtime/NotificationCenter.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora::test {

// Records the notifications of the given names.
class SeenNotes {
public:
    explicit SeenNotes(const QStringList& names)
    {
        for (const QString& name : names)
            m_tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& note) { notes.push_back(note); }));
    }
    QList<Notification> named(const QString& name) const
    {
        QList<Notification> found;
        for (const Notification& note : notes)
            if (note.name == name)
                found << note;
        return found;
    }
    QList<Notification> notes;

private:
    std::vector<ObserverToken> m_tokens;
};

}  // namespace velmora::test
