// velmora-standin: the platform's gateway and messaging channel on 127.0.0.1, for running the
// client end to end on one machine. See README.md.

#include "CommandFrame.h"
#include "ControlClient.h"
#include "ControlServer.h"
#include "DeploymentWriter.h"
#include "QuitOnSignal.h"
#include "MediaRoomHost.h"
#include "Standin.h"
#include "StandinOptions.h"
#include "StandinPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>

#include <cstdio>

using namespace velmora::standin;

namespace {

int failWith(const QString& why)
{
    std::fprintf(stderr, "standin: %s\n", why.toUtf8().constData());
    return 2;
}

void printLine(const QByteArray& line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    // Flushed at once, so a script reading stdout through a pipe sees each line without waiting
    // for exit.
    std::fflush(stdout);
}

int sendCommand(const StandinOptions& options)
{
    QString error;
    const auto command = readCommandArgument(options.sendCommand, &error);
    if (!command)
        return failWith(error);
    // The same socketPathFor the server uses, fed the http port it printed, so both sides arrive
    // at one path.
    const QString socket =
        options.controlSocket.isEmpty() ? ControlServer::socketPathFor(options.controlPort) : options.controlSocket;
    const QJsonObject reply = ControlClient::sendAndWait(socket, *command);
    printLine(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    // Exit 0 only when the reply's "ok" is true.
    return reply.value(QStringLiteral("ok")).toBool() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-standin"));

    QString error;
    const auto options = StandinOptions::parse(QCoreApplication::arguments(), &error);
    if (!options)
        return failWith(error);
    if (options->help) {
        printLine(options->helpText.toUtf8());
        return 0;
    }
    // Sender mode never loads a scenario or opens a listener.
    if (!options->sendCommand.isEmpty())
        return sendCommand(*options);

    const QString scenarioPath =
        options->scenarioPath.isEmpty() ? QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO) : options->scenarioPath;
    // Time placeholders such as "+10m" are anchored to this moment, once, when the file is loaded.
    auto scenario = Scenario::load(scenarioPath, QDateTime::currentMSecsSinceEpoch(), &error);
    if (!scenario)
        return failWith(error);
    const auto salt = options->resolveSalt(&error);
    if (!salt)
        return failWith(error);
    // The notice names no salt; the random value reaches the client only through the deployment
    // file.
    if (options->salt.isEmpty() && options->saltFile.isEmpty())
        std::fprintf(stderr, "standin: no salt given, using a random one (--write-config carries it to the client)\n");

    // Brace order follows the field order of Standin::Settings.
    Standin::Settings settings{*scenario, *salt, options->httpPort, options->wsPort, options->stateDir, options->controlSocket,
                               options->mediaRoom};
    const QuitOnSignal quitOnSignal;
    Standin standin(settings);
    if (!standin.start(&error))
        return failWith(error);

    // Written after start, because with port 0 the real ports exist only once the listeners are
    // open; the file carries the salt, random or given.
    if (!options->writeConfig.isEmpty()) {
        const MediaRoomHost* media = standin.media();
        const DeploymentValues values{standin.httpPort(),
                                      standin.wsPort(),
                                      *salt,
                                      scenario->examPageHost,
                                      scenario->downloadHost,
                                      options->storageTemplateSet ? options->storageTemplate
                                                                  : scenario->storageEndpointTemplate,
                                      media ? media->serverUrl().toString() : QString()};
        if (!writeDeploymentFile(options->writeConfig, values, &error))
            return failWith(error);
    }
    if (const MediaRoomHost* media = standin.media())
        std::fprintf(stderr, "standin: media room %s at %s\n", qPrintable(media->roomId()),
                     qPrintable(media->serverUrl().toString()));
    // Printed last, after the deployment file exists, so a script waiting for this line can start
    // the client right away.
    printLine(QStringLiteral("standin: http=%1 ws=%2").arg(standin.httpPort()).arg(standin.wsPort()).toUtf8());
    return app.exec();
}
