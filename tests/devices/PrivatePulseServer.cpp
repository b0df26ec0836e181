/*
 * Runs a PulseAudio server of its own in a temporary folder, with a null sink spk, a source mic
 * remapped from spk.monitor and a socket open without authentication. start points PULSE_SERVER at
 * that socket for the process and stop puts the previous value back. tool runs a command to its
 * end and returns its output, or a null string on failure; startTool launches a command that keeps
 * running. Both give the command its own runtime folder, and pactl answering is what start takes
 * as proof the server is up.
 */
#include "PrivatePulseServer.h"

#include "common/WaitUntil.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::test {

namespace {

// Limit for each start or finish wait of the server and the tools.
constexpr int kToolMs = 5000;

}  // namespace

PrivatePulseServer::~PrivatePulseServer()
{
    // stop returns at once when start never got the server running.
    stop();
}

QString PrivatePulseServer::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        return QStringLiteral("pulseaudio is not installed");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Runtime and state folders inside the temporary folder keep the server from using the user's
    // own.
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    // Removed so the new server does not inherit an address pointing at another server.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // -n skips the default configuration, so only the modules given here are loaded;
    // --exit-idle-time=-1 keeps it running with no clients.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"), QStringLiteral("-n"),
                    QStringLiteral("--use-pid-file=false"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--load=module-null-sink sink_name=spk"),
                    QStringLiteral("--load=module-remap-source master=spk.monitor source_name=mic"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
    if (!m_server.waitForStarted(kToolMs))
        return QStringLiteral("pulseaudio did not start: %1").arg(m_server.errorString());
    // Set before the wait so that stop, on the failure path, restores the environment and ends the
    // process.
    m_running = true;
    // A null value means PULSE_SERVER was unset, which stop uses to choose between unsetting and
    // restoring it.
    m_previousServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(socket).toUtf8());
    // The wait ends early if the server exits; the check after it catches that.
    const bool answers = waitUntil(
        [&] {
            return m_server.state() != QProcess::Running
                || (QFileInfo::exists(socket) && !tool(QStringLiteral("pactl"), {QStringLiteral("info")}).isNull());
        },
        std::chrono::seconds(10));
    if (!answers || m_server.state() != QProcess::Running) {
        const QString output = QString::fromUtf8(m_server.readAll());
        stop();
        return QStringLiteral("pulseaudio does not answer: %1").arg(output.right(400));
    }
    return {};
}

void PrivatePulseServer::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_previousServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", m_previousServer);
    m_server.terminate();
    if (!m_server.waitForFinished(kToolMs)) {
        m_server.kill();
        m_server.waitForFinished(kToolMs);
    }
}

QProcessEnvironment PrivatePulseServer::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clients get a runtime folder apart from the server's.
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("client")));
    return environment;
}

QString PrivatePulseServer::tool(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(program, arguments);
    if (!process.waitForFinished(kToolMs)) {
        process.kill();
        process.waitForFinished(kToolMs);
        // A timed-out command gives a null string, the same as a failed one.
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // An empty output becomes a non-null empty string, so success with no output is told apart
    // from failure.
    return output.isNull() ? QStringLiteral("") : output;
}

void PrivatePulseServer::startTool(QProcess& process, const QString& program, const QStringList& arguments) const
{
    process.setProcessEnvironment(clientEnvironment());
    process.start(program, arguments);
    // The start result is not returned; callers check the process state themselves.
    process.waitForStarted(kToolMs);
}

}  // namespace velmora::test
