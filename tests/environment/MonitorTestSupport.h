/*
 * Test doubles for the monitor. RecordingHost keeps every alert sheet and channel frame in order,
 * reports paperType as the joined paper type and a fixed team group. FixedUuid always returns the
 * same UUID, so frame ids can be compared exactly.
 */
#pragma once

#include "common/FakeGateway.h"
#include "common/InlineExecutor.h"
#include "common/SignedGateway.h"
#include "environment/MonitorHost.h"
#include "runtime/UuidSource.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::test {

struct Alert {
    QString title;
    QString content;
    QString imageName;
    qint64 num;
};

class RecordingHost final : public MonitorHost {
public:
    void showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num) override
    {
        alerts.push_back({title, content, imageName, num});
    }
    std::optional<QString> joinedPaperType() const override { return paperType; }
    QString teamGroup() const override { return QStringLiteral("group-7"); }
    void sendChannelMessage(const QString& frame) override { frames << frame; }

    // Empty means no joined paper, which holds back reporting.
    std::optional<QString> paperType;
    std::vector<Alert> alerts;
    QStringList frames;
};

class FixedUuid final : public UuidSource {
public:
    QUuid generate() const override { return QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")); }
};

}  // namespace velmora::test
