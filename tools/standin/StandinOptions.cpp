/*
 * Turns the command line into StandinOptions, refusing contradictory or out-of-range options with
 * a message, and later resolves the signing salt. parse returns either help only, server settings,
 * or sender settings when --send-command is set. resolveSalt is a separate step, called once the
 * options are accepted.
 */
#include "StandinOptions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRandomGenerator>

namespace velmora::standin {

namespace {

std::optional<quint16> port(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Accepts 0 to 65535: "70000" fails the range check, "-1" and "" fail toUInt. Callers that
    // need a real port refuse 0 themselves.
    if (!ok || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

}  // namespace

std::optional<StandinOptions> StandinOptions::parse(const QStringList& arguments, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in for the platform gateway (HTTP) and messaging channel (WebSocket) on 127.0.0.1."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption scenario(QStringLiteral("scenario"), QStringLiteral("Scenario file (JSON)."), QStringLiteral("FILE"));
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("Gateway port, 0 = a free one."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption wsPort(QStringLiteral("ws-port"), QStringLiteral("Messaging port, 0 = a free one."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption saltFile(QStringLiteral("salt-file"), QStringLiteral("File holding the signing salt."), QStringLiteral("FILE"));
    const QCommandLineOption salt(QStringLiteral("salt"), QStringLiteral("The signing salt (visible to other users in the process list; prefer --salt-file)."), QStringLiteral("TEXT"));
    const QCommandLineOption writeConfig(QStringLiteral("write-config"), QStringLiteral("Write the client's deployment file (mode 0600)."), QStringLiteral("FILE"));
    const QCommandLineOption storageTemplate(QStringLiteral("storage-template"), QStringLiteral("storageEndpointTemplate for the deployment file."), QStringLiteral("TEXT"));
    const QCommandLineOption stateDir(QStringLiteral("state-dir"), QStringLiteral("Folder for the record of reports and channel frames."), QStringLiteral("DIR"));
    const QCommandLineOption sendCommand(QStringLiteral("send-command"), QStringLiteral("Send an invigilator command (JSON text or file) to a running stand-in."), QStringLiteral("FILE_OR_JSON"));
    const QCommandLineOption controlPort(QStringLiteral("control-port"), QStringLiteral("With --send-command: the http port the running stand-in printed."), QStringLiteral("N"));
    const QCommandLineOption controlSocket(QStringLiteral("control-socket"), QStringLiteral("The control socket: where the stand-in listens, or with --send-command where the command goes."), QStringLiteral("FILE"));
    const QCommandLineOption mediaRoom(QStringLiteral("media-room"), QStringLiteral("Run the audio/video room on a Janus gateway of its own (root, through scripts/in-media-netns)."));
    parser.addOptions({help, scenario, httpPort, wsPort, saltFile, salt, writeConfig, storageTemplate, stateDir,
                       sendCommand, controlPort, controlSocket, mediaRoom});

    const auto fail = [error](const QString& why) -> std::optional<StandinOptions> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    StandinOptions options;
    // Help returns before any other check, so --help alongside bad ports still prints help.
    if (parser.isSet(help)) {
        options.help = true;
        options.helpText = parser.helpText();
        return options;
    }
    options.scenarioPath = parser.value(scenario);
    const auto http = port(parser.value(httpPort));
    const auto ws = port(parser.value(wsPort));
    // Both default to "0", so an absent option yields a free port rather than an error.
    if (!http || !ws)
        return fail(QStringLiteral("--http-port and --ws-port take a number from 0 to 65535"));
    options.httpPort = *http;
    options.wsPort = *ws;
    options.saltFile = parser.value(saltFile);
    options.salt = parser.value(salt);
    if (parser.isSet(saltFile) && parser.isSet(salt))
        return fail(QStringLiteral("give either --salt-file or --salt, not both"));
    // An empty --salt would otherwise fall through to a random salt in resolveSalt.
    if (parser.isSet(salt) && options.salt.isEmpty())
        return fail(QStringLiteral("--salt must not be empty"));
    options.writeConfig = parser.value(writeConfig);
    // storageTemplateSet keeps an explicitly empty template apart from an absent one, so
    // --storage-template "" still overrides the scenario's template.
    options.storageTemplateSet = parser.isSet(storageTemplate);
    options.storageTemplate = parser.value(storageTemplate);
    options.stateDir = parser.value(stateDir);
    options.mediaRoom = parser.isSet(mediaRoom);

    options.controlSocket = parser.value(controlSocket);
    if (parser.isSet(controlSocket) && options.controlSocket.isEmpty())
        return fail(QStringLiteral("--control-socket must not be empty"));

    if (parser.isSet(sendCommand)) {
        options.sendCommand = parser.value(sendCommand);
        // Comparing the two isSet results catches both cases at once: both options given, and
        // neither given.
        if (parser.isSet(controlSocket) == parser.isSet(controlPort))
            return fail(QStringLiteral("--send-command needs either --control-socket FILE or --control-port N "
                                       "(the http port of the running stand-in)"));
        if (parser.isSet(controlPort)) {
            const auto control = port(parser.value(controlPort));
            // 0 is refused here because the socket path is derived from the running gateway's real
            // port, which is never 0.
            if (!control || *control == 0)
                return fail(QStringLiteral("--control-port takes a number from 1 to 65535"));
            options.controlPort = *control;
        }
    } else if (parser.isSet(controlPort)) {
        return fail(QStringLiteral("--control-port is only used with --send-command"));
    }
    return options;
}

std::optional<QString> StandinOptions::resolveSalt(QString* error) const
{
    // The order is --salt, then a random salt when no file is named, then the file's text.
    if (!salt.isEmpty())
        return salt;
    if (saltFile.isEmpty()) {
        static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString random;
        for (int i = 0; i < 7; ++i)
            random += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))]);
        return random;
    }
    QFile file(saltFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(saltFile, file.errorString());
        return std::nullopt;
    }
    QString text = QString::fromUtf8(file.readAll());
    // Only trailing line ends are dropped: "abc\r\n" yields abc, while spaces and inner line ends
    // stay part of the salt.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    // A file holding only line ends is refused rather than yielding an empty salt.
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 holds no salt").arg(saltFile);
        return std::nullopt;
    }
    return text;
}

}  // namespace velmora::standin
