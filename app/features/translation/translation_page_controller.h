#pragma once

#include "context_controller.h"
#include "text_sharing.h"
#include "translation_billing.h"
#include "translation_text.h"
#include "vellora_app_export.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <qcorotask.h>

class AudioRecorder;
class SonioxTwoWayService;

// The live translation page: one session at a time, its two sides of text, the languages, the
// font size, sharing and saving, and the billing heartbeat. One page serves one mode for its whole
// life: one-way (the spoken language detected, side B its translation) or two-way (each side
// everything in its language).
//
// When the page goes away while a session runs, the session ends without a completion report.
class VELLORA_APP_EXPORT TranslationPageController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TranslationMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(QString langA READ langA NOTIFY languagesChanged)
    Q_PROPERTY(QString langB READ langB NOTIFY languagesChanged)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY languagesChanged)
    Q_PROPERTY(QString targetTitle READ targetTitle NOTIFY languagesChanged)
    Q_PROPERTY(QString sourceButtonText READ sourceButtonText NOTIFY languagesChanged)
    Q_PROPERTY(QString detectionBanner READ detectionBanner NOTIFY languagesChanged)
    Q_PROPERTY(bool canChooseSource READ canChooseSource NOTIFY stateChanged)
    Q_PROPERTY(bool canChooseTarget READ canChooseTarget NOTIFY stateChanged)
    Q_PROPERTY(bool canSwap READ canSwap NOTIFY stateChanged)
    Q_PROPERTY(QString finalA READ finalA NOTIFY textsChanged)
    Q_PROPERTY(QString finalB READ finalB NOTIFY textsChanged)
    Q_PROPERTY(QString shownPartialA READ shownPartialA NOTIFY textsChanged)
    Q_PROPERTY(QString shownPartialB READ shownPartialB NOTIFY textsChanged)
    Q_PROPERTY(bool hasTextA READ hasTextA NOTIFY textsChanged)
    Q_PROPERTY(bool hasTextB READ hasTextB NOTIFY textsChanged)
    Q_PROPERTY(bool canShareAll READ canShareAll NOTIFY textsChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY savableChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool copiedA READ copiedA NOTIFY copiedChanged)
    Q_PROPERTY(bool copiedB READ copiedB NOTIFY copiedChanged)
    Q_PROPERTY(bool copiedAll READ copiedAll NOTIFY copiedChanged)
    Q_PROPERTY(bool autoScrollA READ autoScrollA NOTIFY autoScrollChanged)
    Q_PROPERTY(bool autoScrollB READ autoScrollB NOTIFY autoScrollChanged)
    Q_PROPERTY(int fullscreenSide READ fullscreenSide NOTIFY fullscreenChanged)
public:
    enum TranslationMode { OneWay, TwoWay };
    Q_ENUM(TranslationMode)
    // Sides as QML names them; NoSide for "no side full screen".
    enum SideIndex { SideA = 0, SideB = 1, NoSide = -1 };
    Q_ENUM(SideIndex)

    static constexpr double kDefaultFontSize = 18;
    static constexpr double kMinFontSize = 10;
    static constexpr double kMaxFontSize = 32;
    static constexpr double kMaxFullscreenFontSize = 40;
    // Scrolled this close to the end, a side follows new text.
    static constexpr double kFollowDistance = 50;

    explicit TranslationPageController(QObject *parent = nullptr);
    TranslationPageController(std::shared_ptr<AppContext> context, TranslationMode mode,
                              QObject *parent = nullptr);
    ~TranslationPageController() override;

    TranslationMode mode() const { return m_mode; }
    void setMode(TranslationMode mode);
    bool isOneWay() const { return m_mode == OneWay; }
    bool isRecording() const { return m_isRecording; }
    // Starting or stopping: the main button waits.
    bool isBusy() const { return m_isStarting || m_isStopping; }
    const QString &langA() const { return m_langA; }
    const QString &langB() const { return m_langB; }
    QString sourceTitle() const;
    QString targetTitle() const;
    QString sourceButtonText() const;
    // "<flag> <Name> detected" once a one-way session has detected the spoken language, else "".
    QString detectionBanner() const;
    bool canChooseSource() const { return !isOneWay() && isIdle(); }
    bool canChooseTarget() const { return isIdle(); }
    bool canSwap() const;
    const QString &finalA() const { return m_finalA; }
    const QString &finalB() const { return m_finalB; }
    QString shownPartialA() const { return translation::stripOverlap(m_finalA, m_partialA); }
    QString shownPartialB() const { return translation::stripOverlap(m_finalB, m_partialB); }
    // A side's text as copied and e-mailed: its final text and its partial text, unshortened.
    QString textA() const { return m_finalA + m_partialA; }
    QString textB() const { return m_finalB + m_partialB; }
    QString allText() const { return translation::bothSides(textA(), textB()); }
    bool hasTextA() const { return !textA().isEmpty(); }
    bool hasTextB() const { return !textB().isEmpty(); }
    bool canShareAll() const { return !(textA() + textB()).trimmed().isEmpty(); }
    // A finished session's text can be saved (to a file or the library).
    bool canSave() const { return isIdle() && !m_transcript.isEmpty(); }
    // The session as saved: a heading and both sides' paragraphs in the order they were said.
    QString bilingualText() const;
    // "Translation English ↔ Spanish", or "Translation into Spanish" for one-way sessions.
    QString bilingualTitle() const;
    double fontSize() const { return m_fontSize; }
    bool copiedA() const { return m_shareA.copied(); }
    bool copiedB() const { return m_shareB.copied(); }
    bool copiedAll() const { return m_shareAll.copied(); }
    bool autoScrollA() const { return m_autoScrollA; }
    bool autoScrollB() const { return m_autoScrollB; }
    int fullscreenSide() const { return m_fullscreenSide; }
    const std::optional<QString> &detectedLanguage() const { return m_detectedLanguage; }

    // The main button: starts when idle, stops while recording.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void start() { _startRecording(); }
    Q_INVOKABLE void stop() { _stopRecording(); }
    // A language chosen for a side; false (and a message) when the other side already has it.
    Q_INVOKABLE bool chooseLanguage(int side, const QString &code);
    Q_INVOKABLE void _swapLanguages();
    Q_INVOKABLE void _clearText();
    // Steps of 2 px, between 10 and 32 (40 in full screen).
    Q_INVOKABLE void changeFontSize(int steps, bool fullscreen = false);
    Q_INVOKABLE void copySide(int side);
    Q_INVOKABLE void copyAll();
    Q_INVOKABLE void emailSide(int side);
    Q_INVOKABLE void emailAll();
    Q_INVOKABLE void setFullscreen(int side) { setFullscreenSide(side); }
    Q_INVOKABLE void saveToFile() { _saveToFile(); }
    Q_INVOKABLE void saveToLibrary() { _saveToLibrary(); }
    // A side's view moved: it follows new text while within kFollowDistance of its end.
    Q_INVOKABLE void _handleScroll(int side, double distanceToEnd);

    QCoro::Task<> _startRecording();
    QCoro::Task<> _stopRecording();
    QCoro::Task<> _saveToFile();
    QCoro::Task<> _saveToLibrary();

signals:
    void modeChanged();
    void stateChanged();
    void languagesChanged();
    void textsChanged();
    void savableChanged();
    void fontSizeChanged();
    void copiedChanged();
    void autoScrollChanged();
    void fullscreenChanged();
    // A side's text grew while it follows new text: its view scrolls to the end.
    void scrollToEnd(int side);

private:
    void attach() override;
    QCoro::Task<> _loadPrefs();
    void _savePrefs();
    void _attachServiceListeners();
    void setTexts(std::optional<QString> finalA, std::optional<QString> partialA,
                  std::optional<QString> finalB, std::optional<QString> partialB);
    void setStarting(bool starting);
    void setFullscreenSide(int side);
    // Undoes the steps of a start that failed part-way.
    void abandonStart();
    void onConnectionLost();
    bool isIdle() const { return !m_isRecording && !isBusy(); }
    QString sideLabel(translation::Side side) const;
    void _showError(const QString &message);

    TranslationMode m_mode = TwoWay;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<SonioxTwoWayService> m_service;
    TranslationBilling m_billing;
    QMetaObject::Connection m_audioSubscription;
    std::optional<QString> m_token;
    bool m_isRecording = false;
    bool m_isStarting = false;
    bool m_isStopping = false;
    // The service ended the session while it was starting; the start then stops it.
    bool m_lostWhileStarting = false;
    bool m_errorShown = false;
    QString m_langA = QStringLiteral("any");
    QString m_langB = QStringLiteral("en");
    QString m_finalA, m_partialA, m_finalB, m_partialB;
    std::optional<QString> m_detectedLanguage;
    double m_fontSize = kDefaultFontSize;
    bool m_autoScrollA = true;
    bool m_autoScrollB = true;
    int m_fullscreenSide = NoSide;
    TextSharing m_shareA, m_shareB, m_shareAll;
    BilingualTranscript m_transcript;
    // How much of each side's final text a Clear during the session hid.
    qsizetype m_hiddenA = 0;
    qsizetype m_hiddenB = 0;
    QDateTime m_sessionStarted;
    QElapsedTimer m_sessionClock;
    qint64 m_sessionSeconds = 0;
};
