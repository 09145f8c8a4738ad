// A 1 GiB file (the largest upload the backend takes) sent to the library's upload endpoint of the
// local server by the App's own upload (BackendApi, QNetworkAccessManager) and by curl, in turn:
// throughput, CPU and peak RSS growth of each uploader, and the server's peak RSS growth during
// each. The file is zeros under a name that is not audio, so the server spends nothing on
// recognising it afterwards.
#include "await.h"
#include "backend_api.h"
#include "local_server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr qint64 kFileBytes = 1'073'741'824;
constexpr int kRounds = 3;
const QString kEndpoint = QStringLiteral("/api/audio/UploadSingleFile");

struct Sample
{
    double seconds = 0;
    double cpuSeconds = 0;
    double uploaderGrowthMiB = 0;
    double serverGrowthMiB = 0;
};

// A figure of /proc/PID/status ("VmRSS", "VmHWM") in MiB.
double statusMiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Starts a new peak: VmHWM falls back to the RSS of now.
void resetPeak(qint64 pid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (!clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || clear.write("5") != 1)
        qFatal("cannot reset the peak RSS of %lld", pid);
}

double cpuSecondsOf(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class UploadBench
{
public:
    UploadBench()
        : m_user(m_server.createUser()), m_client(QUrl(m_server.baseUrl())), m_api(m_client)
    {
        m_client.setAccessToken(m_user.token);
        m_bigFile = makeFile(QStringLiteral("big.bin"), kFileBytes);
        m_smallFile = makeFile(QStringLiteral("small.bin"), 1024);
    }

    Sample ours()
    {
        ours(m_smallFile); // a warm connection pool, as the App has one
        const double before = statusMiB(QCoreApplication::applicationPid(), "VmRSS:");
        resetPeak(QCoreApplication::applicationPid());
        Sample sample = ours(m_bigFile);
        sample.uploaderGrowthMiB = statusMiB(QCoreApplication::applicationPid(), "VmHWM:") - before;
        return sample;
    }

    // curl's growth is its peak over its peak for a 1 KiB file.
    Sample curl()
    {
        const double baseline = curl(m_smallFile).uploaderGrowthMiB;
        Sample sample = curl(m_bigFile);
        sample.uploaderGrowthMiB -= baseline;
        return sample;
    }

private:
    QString makeFile(const QString &name, qint64 bytes)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
            qFatal("cannot make %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    Sample ours(const QString &path)
    {
        const double serverBefore = startServerPeak();
        rusage usageBefore{};
        getrusage(RUSAGE_SELF, &usageBefore);
        QElapsedTimer timer;
        timer.start();
        double shown = 0; // progress reaches a callback, as it reaches the library's panel
        const BackendResponse answer = await(
            m_api.uploadAudioFile(m_user.sub, 60, path, [&shown](double share) { shown = share; }));
        Sample sample;
        sample.seconds = double(timer.nsecsElapsed()) / 1e9;
        rusage usageAfter{};
        getrusage(RUSAGE_SELF, &usageAfter);
        sample.cpuSeconds = cpuSecondsOf(usageAfter) - cpuSecondsOf(usageBefore);
        sample.serverGrowthMiB = statusMiB(m_server.pid(), "VmHWM:") - serverBefore;
        removeRecord(answer.body);
        return sample;
    }

    // Peak RSS is curl's own, from the kernel's accounting of the finished process.
    Sample curl(const QString &path)
    {
        const QString answerPath = m_files.filePath(QStringLiteral("curl-answer.json"));
        const QList<QByteArray> arguments{"curl",
                                          "-sS",
                                          "-o",
                                          answerPath.toUtf8(),
                                          "-H",
                                          "Authorization: Bearer " + m_user.token.toUtf8(),
                                          "-F",
                                          "authID=" + m_user.sub.toUtf8(),
                                          "-F",
                                          "duration=60",
                                          "-F",
                                          "file=@" + path.toUtf8() +
                                              ";type=application/octet-stream",
                                          (m_server.baseUrl() + kEndpoint).toUtf8()};
        std::vector<char *> argv;
        for (const QByteArray &argument : arguments)
            argv.push_back(const_cast<char *>(argument.constData()));
        argv.push_back(nullptr);

        const double serverBefore = startServerPeak();
        QElapsedTimer timer;
        timer.start();
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
            qFatal("cannot start curl");
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        Sample sample;
        sample.seconds = double(timer.nsecsElapsed()) / 1e9;
        sample.cpuSeconds = cpuSecondsOf(usage);
        sample.uploaderGrowthMiB = double(usage.ru_maxrss) / 1024;
        sample.serverGrowthMiB = statusMiB(m_server.pid(), "VmHWM:") - serverBefore;
        QFile answer(answerPath);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !answer.open(QIODevice::ReadOnly))
            qFatal("curl failed");
        removeRecord(answer.readAll());
        return sample;
    }

    double startServerPeak()
    {
        const double before = statusMiB(m_server.pid(), "VmRSS:");
        resetPeak(m_server.pid());
        return before;
    }

    // Each upload is kept at the server: dropping it keeps the disk from filling.
    void removeRecord(const QByteArray &answer)
    {
        const QString recordId =
            QJsonDocument::fromJson(answer).object().value("recordID").toString();
        if (recordId.isEmpty())
            qFatal("the upload was refused: %s", answer.constData());
        await(m_api.deleteTranscript(recordId, m_user.sub));
    }

    LocalServerProcess m_server;
    LocalServerProcess::User m_user;
    BackendClient m_client;
    BackendApi m_api;
    QTemporaryDir m_files;
    QString m_bigFile;
    QString m_smallFile;
};

// Each figure's median on its own.
Sample medianOf(const std::vector<Sample> &samples)
{
    const auto medianOfField = [&samples](double Sample::*field) {
        std::vector<double> values;
        for (const Sample &sample : samples)
            values.push_back(sample.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {medianOfField(&Sample::seconds), medianOfField(&Sample::cpuSeconds),
            medianOfField(&Sample::uploaderGrowthMiB), medianOfField(&Sample::serverGrowthMiB)};
}

// "(N.NNx)" of `value` to curl's `base`, or a note where curl's figure is too small to divide by.
QByteArray ratio(double value, double base, double smallest)
{
    return base < smallest ? QByteArrayLiteral("(curl's ~0)")
                           : "(" + QByteArray::number(value / base, 'f', 2) + "x)";
}

void print(const char *who, const Sample &figures, const Sample &curl)
{
    std::printf("%-5s %5.0f MiB/s (%.2fx)  CPU %5.2f s %s  peak RSS growth %6.1f MiB %s  "
                "server's peak RSS growth %6.1f MiB\n",
                who, kFileBytes / 1048576.0 / figures.seconds, curl.seconds / figures.seconds,
                figures.cpuSeconds, ratio(figures.cpuSeconds, curl.cpuSeconds, 0.01).constData(),
                figures.uploaderGrowthMiB,
                ratio(figures.uploaderGrowthMiB, curl.uploaderGrowthMiB, 1).constData(),
                figures.serverGrowthMiB);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    UploadBench bench;
    std::vector<Sample> ours, curl;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(bench.ours());
        curl.push_back(bench.curl());
    }
    const Sample curlFigures = medianOf(curl);
    std::printf("1 GiB to %s, medians of %d rounds (ratios to curl):\n", qPrintable(kEndpoint),
                kRounds);
    print("App", medianOf(ours), curlFigures);
    print("curl", curlFigures, curlFigures);
    return 0;
}
