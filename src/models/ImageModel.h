#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora {

// One capture waiting for upload. Built empty and filled by whoever captured it; created on the
// main thread and on background threads alike.
struct ImageModel {
    QByteArray imgData;  // JPEG bytes, implicitly shared rather than copied
    QString status;      // "0" plain screenshot, "2" suspected violation
    QString type;        // "0" screenshot, "1" face image
    QString time;        // capture time, local ms

    // The dictionary is not read: nothing of a capture comes from the server.
    static std::shared_ptr<ImageModel> modelWithDict(const QJsonObject& dict = {});
    void initWithDict(const QJsonObject& dict);
};

}  // namespace velmora
