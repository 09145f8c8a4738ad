#pragma once

#include "ai_editing.h"
#include "context_controller.h"
#include "text_sharing.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// The transcribe page's own state and actions around the App's live recording: the display
// markers and font size, the language hints, the AI mode, and taking the transcript out of the
// app (copy, e-mail, save to a file).
class VELLORA_APP_EXPORT TranscribePageController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool speakerMarkers READ speakerMarkers NOTIFY markersChanged)
    Q_PROPERTY(bool languageMarkers READ languageMarkers NOTIFY markersChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QStringList selectedLanguageCodes READ selectedLanguageCodes NOTIFY languagesChanged)
    Q_PROPERTY(QString languageButtonText READ languageButtonText NOTIFY languagesChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(AiEditing *ai READ ai CONSTANT)
public:
    static constexpr double kDefaultFontSize = 16;

    explicit TranscribePageController(QObject *parent = nullptr);
    explicit TranscribePageController(std::shared_ptr<AppContext> context,
                                      QObject *parent = nullptr);

    bool speakerMarkers() const;
    bool languageMarkers() const;
    double fontSize() const { return m_fontSize; }
    QStringList selectedLanguageCodes() const;
    QString languageButtonText() const;
    bool copied() const { return m_sharing.copied(); }
    AiEditing *ai() { return &m_ai; }
    // What is shared: the AI result as shown in AI mode, else the transcript with its headers
    // reduced to the markers that are on.
    QString shareText() const;

    // Steps of 2 px between 10 and 32.
    Q_INVOKABLE void changeFontSize(int steps);
    Q_INVOKABLE void applyLanguageCodes(const QStringList &codes);
    Q_INVOKABLE void _copyToClipboard();
    Q_INVOKABLE void _emailTranscript();
    Q_INVOKABLE void saveToFile() { _chooseFileAndSave(); }

    // Shows "Nothing to <what>" and answers true when there is no text to share.
    bool canShareNothing(const QString &what);
    static QString suggestedFileName() { return TextSharing::suggestedFileName(); }
    QCoro::Task<> _chooseFileAndSave();
    void _saveTranscriptToFile(const QString &path);

signals:
    void markersChanged();
    void fontSizeChanged();
    void languagesChanged();
    void copiedChanged();

private:
    void attach() override;

    double m_fontSize = kDefaultFontSize;
    TextSharing m_sharing;
    AiEditing m_ai{this};
};
