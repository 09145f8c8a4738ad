#include "transcribe_page_controller.h"

#include "app_context.h"
#include "app_error.h"
#include "atomic_file.h"
#include "clipboard.h"
#include "file_chooser.h"
#include "languages.h"
#include "logging.h"
#include "notifier.h"
#include "preferences.h"
#include "recording_manager.h"
#include "transcript_lines_model.h"
#include "url_opener.h"

#include <QDateTime>
#include <QPointer>

TranscribePageController::TranscribePageController(QObject *parent) : ContextController(parent)
{
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(2000);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        m_copied = false;
        emit copiedChanged();
    });
}

TranscribePageController::TranscribePageController(std::shared_ptr<AppContext> context,
                                                   QObject *parent)
    : TranscribePageController(parent)
{
    attachTo(std::move(context));
}

void TranscribePageController::attach()
{
    Preferences &preferences = m_context->preferences();
    connect(&preferences, &Preferences::showSpeakerMarkersChanged, this,
            &TranscribePageController::markersChanged);
    connect(&preferences, &Preferences::showLanguageMarkersChanged, this,
            &TranscribePageController::markersChanged);
    connect(&preferences, &Preferences::selectedLanguageCodesChanged, this,
            &TranscribePageController::languagesChanged);
    auto readFontSize = [this] {
        m_fontSize = m_context->preferences().displayFontSize().value_or(kDefaultFontSize);
        emit fontSizeChanged();
    };
    connect(&preferences, &Preferences::loadedChanged, this, readFontSize);
    if (preferences.isLoaded())
        readFontSize();
    preferences.load();
    emit markersChanged();
    emit languagesChanged();
}

bool TranscribePageController::speakerMarkers() const
{
    return m_context && m_context->preferences().showSpeakerMarkers();
}

bool TranscribePageController::languageMarkers() const
{
    return m_context && m_context->preferences().showLanguageMarkers();
}

QStringList TranscribePageController::selectedLanguageCodes() const
{
    return m_context ? m_context->preferences().selectedLanguageCodes() : QStringList();
}

QString TranscribePageController::languageButtonText() const
{
    const QStringList codes = selectedLanguageCodes();
    return codes.isEmpty() ? QStringLiteral("Select language hints (optional)")
                           : QStringLiteral("Hints: ") + fullLanguageNames(codes);
}

QString TranscribePageController::shareText() const
{
    return filteredTranscriptForShare(m_context->recordings().transcript(), speakerMarkers(),
                                      languageMarkers());
}

void TranscribePageController::changeFontSize(int steps)
{
    m_fontSize = std::clamp(m_fontSize + 2 * steps, 10.0, 32.0);
    emit fontSizeChanged();
}

void TranscribePageController::applyLanguageCodes(const QStringList &codes)
{
    m_context->preferences().setSelectedLanguageCodes(codes);
}

void TranscribePageController::_copyToClipboard()
{
    m_context->clipboard().setText(shareText());
    m_copied = true;
    emit copiedChanged();
    m_copiedTimer.start();
}

bool TranscribePageController::canShareNothing(const QString &what)
{
    if (!shareText().trimmed().isEmpty())
        return false;
    m_context->notifier().toast(QStringLiteral("Nothing to ") + what, true);
    return true;
}

void TranscribePageController::_emailTranscript()
{
    if (canShareNothing(QStringLiteral("email")))
        return;
    m_context->urlOpener().open(QUrl(emailAddressFor(shareText()), QUrl::StrictMode));
}

QString TranscribePageController::suggestedFileName()
{
    return QStringLiteral("transcript_%1.txt").arg(QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<> TranscribePageController::_chooseFileAndSave()
{
    FileChooser *chooser = m_context->fileChooser();
    if (canShareNothing(QStringLiteral("save")) || !chooser)
        co_return;
    QPointer<TranscribePageController> self(this);
    SaveFileRequest request;
    request.title = QStringLiteral("Save transcript");
    request.folder = m_context->config().documentsDir;
    request.suggestedName = suggestedFileName();
    request.nameFilters = QStringList{QStringLiteral("Text files (*.txt)")};
    request.defaultSuffix = QStringLiteral("txt");
    try {
        const std::optional<QString> path = co_await chooser->chooseSaveFile(request);
        if (self && path)
            _saveTranscriptToFile(*path);
    } catch (const AppError &e) {
        if (self)
            m_context->notifier().toast(
                QStringLiteral("Could not save the transcript: ") + e.message(), true);
    }
}

void TranscribePageController::_saveTranscriptToFile(const QString &path)
{
    QString error;
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (writeFileAtomically(path, shareText().toUtf8(), permissions, &error)) {
        m_context->notifier().toast(QStringLiteral("Saved to ") + path);
        return;
    }
    qCWarning(lcDashboard).noquote() << "Could not save the transcript:" << error;
    m_context->notifier().toast(QStringLiteral("Could not save the transcript: ") + error, true);
}
