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
    FileChooser *chooser = m_context->fileChooser();
    if (refuseBlank(text, QStringLiteral("save")) || !chooser)
        co_return;
    QPointer<TextSharing> self(this);
    const auto context = m_context;
    SaveFileRequest request;
    request.title = QStringLiteral("Save transcript");
    request.folder = context->config().documentsDir;
    request.suggestedName = suggestedFileName();
    request.nameFilters = QStringList{QStringLiteral("Text files (*.txt)")};
    request.defaultSuffix = QStringLiteral("txt");
    try {
        const std::optional<QString> path = co_await chooser->chooseSaveFile(request);
        if (self && path)
            saveToFile(*path, text);
    } catch (const AppError &e) {
        context->notifier().toast(QStringLiteral("Could not save the transcript: ") + e.message(),
                                  true);
    }
}

void TextSharing::saveToFile(const QString &path, const QString &text)
{
    QString error;
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (writeFileAtomically(path, text.toUtf8(), permissions, &error)) {
        m_context->notifier().toast(QStringLiteral("Saved to ") + path);
        return;
    }
    qCWarning(lcApp).noquote() << "Could not save the transcript:" << error;
    m_context->notifier().toast(QStringLiteral("Could not save the transcript: ") + error, true);
}
