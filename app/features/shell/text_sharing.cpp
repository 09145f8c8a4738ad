#include "text_sharing.h"

#include "app_context.h"
#include "app_error.h"
#include "atomic_file.h"
#include "clipboard.h"
#include "file_chooser.h"
#include "logging.h"
#include "notifier.h"
#include "transcript_lines_model.h"
#include "url_opener.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

TextSharing::TextSharing(QObject *parent) : QObject(parent)
{
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(2000);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        m_copied = false;
        emit copiedChanged();
    });
}

void TextSharing::copy(const QString &text)
{
    m_context->clipboard().setText(text);
    m_copied = true;
    emit copiedChanged();
    m_copiedTimer.start();
}

bool TextSharing::refuseBlank(const QString &text, const QString &what)
{
    if (!text.trimmed().isEmpty())
        return false;
    m_context->notifier().toast(QStringLiteral("Nothing to ") + what, true);
    return true;
}

void TextSharing::email(const QString &text)
{
    if (refuseBlank(text, QStringLiteral("email")))
        return;
    m_context->urlOpener().open(QUrl(emailAddressFor(text), QUrl::StrictMode));
}

QString TextSharing::suggestedFileName()
{
    return QStringLiteral("transcript_%1.txt").arg(QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<> TextSharing::chooseFileAndSave(QString text)
{
    if (refuseBlank(text, QStringLiteral("save")))
        co_return;
    SaveFileRequest request;
    request.title = QStringLiteral("Save transcript");
    request.suggestedName = suggestedFileName();
    request.nameFilters = QStringList{QStringLiteral("Text files (*.txt)")};
    request.defaultSuffix = QStringLiteral("txt");
    const QByteArray contents = text.toUtf8();
    co_await chooseFileAndWrite(request, contents);
}

QCoro::Task<> TextSharing::chooseFileAndExport(QString suggestedName, QString nameFilter,
                                               QByteArray contents)
{
    SaveFileRequest request;
    request.title = QStringLiteral("Export transcript");
    request.defaultSuffix = QFileInfo(suggestedName).suffix();
    request.suggestedName = std::move(suggestedName);
    request.nameFilters = QStringList{std::move(nameFilter)};
    return chooseFileAndWrite(std::move(request), std::move(contents));
}

QCoro::Task<> TextSharing::chooseFileAndWrite(SaveFileRequest request, QByteArray contents)
{
    FileChooser *chooser = m_context->fileChooser();
    if (!chooser)
        co_return;
    QPointer<TextSharing> self(this);
    const auto context = m_context;
    request.folder = context->config().documentsDir;
    try {
        const std::optional<QString> path = co_await chooser->chooseSaveFile(request);
        if (self && path)
            writeFile(*path, contents);
    } catch (const AppError &e) {
        context->notifier().toast(QStringLiteral("Could not save the transcript: ") + e.message(),
                                  true);
    }
}

void TextSharing::saveToFile(const QString &path, const QString &text)
{
    writeFile(path, text.toUtf8());
}

void TextSharing::writeFile(const QString &path, const QByteArray &contents)
{
    QString error;
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (writeFileAtomically(path, contents, permissions, &error)) {
        m_context->notifier().toast(QStringLiteral("Saved to ") + path);
        return;
    }
    qCWarning(lcApp).noquote() << "Could not save the transcript:" << error;
    m_context->notifier().toast(QStringLiteral("Could not save the transcript: ") + error, true);
}
