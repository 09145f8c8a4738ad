#include "transcribe_page_controller.h"

#include "app_context.h"
#include "languages.h"
#include "preferences.h"
#include "recording_manager.h"
#include "transcript_lines_model.h"

TranscribePageController::TranscribePageController(QObject *parent) : ContextController(parent)
{
    connect(&m_sharing, &TextSharing::copiedChanged, this,
            &TranscribePageController::copiedChanged);
}

TranscribePageController::TranscribePageController(std::shared_ptr<AppContext> context,
                                                   QObject *parent)
    : TranscribePageController(parent)
{
    attachTo(std::move(context));
}

void TranscribePageController::attach()
{
    m_sharing.setContext(m_context);
    m_ai.setContext(m_context);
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
    if (m_ai.aiMode())
        return m_ai.aiText();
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
    m_sharing.copy(shareText());
}

bool TranscribePageController::canShareNothing(const QString &what)
{
    return m_sharing.refuseBlank(shareText(), what);
}

void TranscribePageController::_emailTranscript()
{
    m_sharing.email(shareText());
}

QCoro::Task<> TranscribePageController::_chooseFileAndSave()
{
    return m_sharing.chooseFileAndSave(shareText());
}

void TranscribePageController::_saveTranscriptToFile(const QString &path)
{
    m_sharing.saveToFile(path, shareText());
}
