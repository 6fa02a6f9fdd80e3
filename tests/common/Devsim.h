#pragma once
// nconfig-devsim run beside the test, as the tool tests use it: the device's
// port, and with a log the requests it got.

#include "ComPortPty.h"
#include "RunTool.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// Why the tests that run nconfig-devsim on a pseudo-terminal cannot run here
// (QSKIP it), or nullptr when they can.
inline const char* DevsimUnavailable() {
    if (!CliAndDevsimBuilt())
        return "nconfig-cli or nconfig-devsim not built";
    if (!TPtyEmulatorServer::Supported())
        return "no pseudo-terminals on this system";
    return nullptr;
}

// The value an item has in a logged request, or a null string.
inline QString RequestItem(const QJsonObject& request, const QString& id) {
    for (const QJsonValue& item : request.value(QStringLiteral("items")).toArray())
        if (item.toObject().value(QStringLiteral("id")).toString() == id)
            return item.toObject().value(QStringLiteral("value")).toString();
    return {};
}

// nconfig-devsim for the life of the object; port() is the path it printed.
// With a log file every request it gets is logged there (one JSON object a line).
class Devsim {
public:
    explicit Devsim(const QStringList& args, const QString& log = {}) : m_log(log) {
        m_process.start(ToolPath(QStringLiteral("nconfig-devsim")),
                        log.isEmpty() ? args : args + QStringList{"--log", log});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_port = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~Devsim() {
        // Closing its standard input ends it.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    Devsim(const Devsim&) = delete;
    Devsim& operator=(const Devsim&) = delete;

    QString port() const { return m_port; }
    QProcess& process() { return m_process; }

    // The requests the device got so far: command, code and items of each.
    QList<QJsonObject> requests() const {
        QList<QJsonObject> out;
        QFile file(m_log);
        if (m_log.isEmpty() || !file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // The requests of one command.
    QList<QJsonObject> requests(const QString& command) const {
        QList<QJsonObject> out;
        for (const QJsonObject& r : requests())
            if (r.value(QStringLiteral("command")).toString() == command)
                out << r;
        return out;
    }
    // The commands of the requests, in order (a request the device could not
    // parse has none and is passed by).
    QStringList commands() const {
        QStringList out;
        for (const QJsonObject& r : requests())
            if (r.contains(QStringLiteral("command")))
                out << r.value(QStringLiteral("command")).toString();
        return out;
    }

private:
    QProcess m_process;
    QString m_port;
    QString m_log;
};
