#pragma once

#include "common/FakeGateway.h"
#include "common/LoopbackWsServer.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/Scheduler.h"
#include "runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace velmora::test {

// A deployment that reaches the server over plain ws on loopback.
DeploymentConfig loopbackDeployment(const QString& messagingHost);

QJsonObject parseObject(const QString& text);
// Runs the event loop for a short while: long enough for loopback traffic that should NOT happen.
void quietPeriod();

}  // namespace velmora::test
