#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora::standin {

// What the stand-in answers, read from a scenario file. Time placeholders ("+10m", "-5m", "+2h:s",
// see resolveTimes) are turned into numbers once, when the file is loaded.
struct Scenario {
    // The one examinee who may log in.
    QString loginName;
    QString invitationCode;
    // The login reply's data besides the generated "logintoken" (userName, identityNum, roomId, phone, ...).
    QJsonObject profile;
    // The answer to a wrong name or invitation code.
    int loginFailureCode = 500;
    QString loginFailureMsg = QStringLiteral("登录名或邀请码错误");

    QJsonObject version{{QStringLiteral("upgrade"), 0}};  // data of the version check
    QJsonArray forbiddenSoftware;                          // data of the forbidden-software list
    QJsonObject exam;                                      // data of the exam description
    QJsonObject storage;                                   // data of the storage credentials
    QJsonObject messaging;                                 // data of the messaging login, without "wsToken"
    QString invigilatorId = QStringLiteral("invigilator-1");  // senderId of commands sent from here
    QString examPageHost;
    QString downloadHost;
    QString storageEndpointTemplate;
    // Further signed endpoints, answered with the reply object as given (path without leading "/").
    QHash<QString, QJsonObject> replies;
    // The face compare, the SMS code and the second-view pairing (FaceCheckEndpoints).
    QJsonObject face;
    QJsonObject secondView;

    // Reads a scenario file; `startMillis` anchors the time placeholders.
    static std::optional<Scenario> load(const QString& path, qint64 startMillis, QString* error);
    static std::optional<Scenario> fromJson(const QJsonObject& root, qint64 startMillis, QString* error);

    // Replaces, anywhere in the tree, a text of the form [+-]<digits><s|m|h|d> by the milliseconds
    // since 1970 of `startMillis` plus that offset, and one ending in ":s" by whole seconds.
    static QJsonValue resolveTimes(const QJsonValue& value, qint64 startMillis);
};

}  // namespace velmora::standin
