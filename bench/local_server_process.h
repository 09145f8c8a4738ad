#pragma once

// The local server in a process of its own, on free ports, with a fresh data directory and the
// control API on: what a bench measures in its own process then excludes the server's work.
#include "local_server_fixture.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>

class LocalServerProcess
{
public:
    using User = LocalServerFixture::User;

    LocalServerProcess()
    {
        m_process.setProgram(QStringLiteral(VELLORA_LOCALSERVER_BINARY));
        m_process.setArguments(
            {"--port", "0", "--speech-port", "0", "--control", "--data-dir", m_dataDir.path()});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A bench stopped midway takes its server with it.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        // It names both addresses on one line once it listens.
        static const QRegularExpression listening(
            QStringLiteral("listening on (\\S+), speech on (\\S+)"));
        QByteArray said;
        while (m_process.waitForReadyRead(30000)) {
            said += m_process.readAllStandardOutput();
            if (const auto match = listening.match(QString::fromUtf8(said)); match.hasMatch()) {
                m_baseUrl = match.captured(1);
                m_speechUrl = match.captured(2);
                // Later output is not ours to read, but a full pipe would stall the server.
                QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                                 [this] { m_process.readAllStandardOutput(); });
                return;
            }
        }
        throw std::runtime_error("the local server did not start");
    }

    ~LocalServerProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    const QString &baseUrl() const { return m_baseUrl; }
    const QString &speechUrl() const { return m_speechUrl; }
    qint64 pid() const { return m_process.processId(); }

    User createUser()
    {
        const QJsonObject body =
            post(QStringLiteral("/_control/users"),
                 QJsonObject{{"name", "Ada Lovelace"}, {"email", "ada@example.com"}});
        return {body.value("sub").toString(), body.value("access_token").toString()};
    }

    // A JSON POST, waited for; its answer as an object.
    QJsonObject post(const QString &path, const QJsonObject &body, const QString &bearer = {})
    {
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        QNetworkReply *reply = m_network.post(request, QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

private:
    QTemporaryDir m_dataDir;
    QProcess m_process;
    QString m_baseUrl;
    QString m_speechUrl;
    QNetworkAccessManager m_network;
};
