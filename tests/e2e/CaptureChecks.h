#pragma once

// What the capture tests check where a suspect picture ends up: the channel's "ban" frame, the
// stand-in's record of the report and the picture in the object store.

#include "common/S3CheckServer.h"

#include "Scenario.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSize>

#include <gtest/gtest.h>

namespace velmora::e2e {

// Whether the client has sent a "ban" frame on the channel.
inline bool banSent(const QList<QJsonObject>& frames)
{
    for (const QJsonObject& frame : frames)
        if (frame.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")) == QLatin1String("ban"))
            return true;
    return false;
}

// The first suspect-picture report the stand-in recorded in its state folder; empty when none.
inline QJsonObject firstSuspectReport(const QString& stateDir)
{
    QFile recorded(stateDir + QStringLiteral("/screenshots.jsonl"));
    if (!recorded.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : recorded.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object().value(QStringLiteral("entry")).toObject();
        if (entry.value(QStringLiteral("type")) == QLatin1String("1"))
            return entry;
    }
    return {};
}

// The report names a suspect picture of the examinee's room, stored under the storage prefix as a
// JPEG of the given size.
inline void expectStoredSuspectPicture(const QJsonObject& entry, const standin::Scenario& scenario,
                                       test::S3CheckServer& store, QSize size)
{
    EXPECT_EQ(entry.value(QStringLiteral("type")), QJsonValue(QStringLiteral("1")));
    EXPECT_EQ(entry.value(QStringLiteral("status")), QJsonValue(QStringLiteral("2")));
    EXPECT_EQ(entry.value(QStringLiteral("roomId")), scenario.profile.value(QStringLiteral("roomId")));
    const QString key = entry.value(QStringLiteral("key")).toString();
    EXPECT_TRUE(key.startsWith(QStringLiteral("exam-1001/10001/aiface_"))) << key.toStdString();
    const std::optional<QByteArray> stored = store.stored(("/velmora-local/" + key).toUtf8());
    ASSERT_TRUE(stored.has_value()) << store.diagnostics().toStdString();
    EXPECT_EQ(QImage::fromData(*stored, "JPEG").size(), size);
}

}  // namespace velmora::e2e
