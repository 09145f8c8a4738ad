#pragma once

#include "ai_tool.h"
#include "context_controller.h"
#include "library_rows.h"
#include "text_sharing.h"
#include "transcript_player.h"
#include "vellora_app_export.h"
#include "word_highlight.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;
class TranscriptsListController;

// One transcript of the library, opened in place of the list: its title and details, the
// backend's processing state, the text (which AI tools may replace until "Reset"), the font
// size, playback with the word being heard, and renaming, deleting, re-checking, sharing and
// exporting it.
class VELLORA_APP_EXPORT TranscriptViewPageController : public ContextController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // "02:05 • 2024-03-07 09:05 • 12 words"
    Q_PROPERTY(QString details READ details NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool isRemotePending READ isRemotePending NOTIFY recordChanged)
    Q_PROPERTY(bool isRemoteFailed READ isRemoteFailed NOTIFY recordChanged)
    Q_PROPERTY(bool hasRemote READ hasRemote NOTIFY recordChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    // The AI tools row: {label, icon} per tool, shown for a transcript with a backend record.
    Q_PROPERTY(QVariantList toolButtons READ toolButtons NOTIFY recordChanged)
    Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY aiBusyChanged)
    // The player bar, for a transcript with audio.
    Q_PROPERTY(bool hasPlayableAudio READ hasPlayableAudio NOTIFY recordChanged)
    Q_PROPERTY(TranscriptPlayer *player READ player CONSTANT)
    // The word being heard while the recording plays.
    Q_PROPERTY(WordHighlight *highlight READ highlight CONSTANT)
    // {label, format} per way the transcript can be exported.
    Q_PROPERTY(QVariantList exportFormats READ exportFormats NOTIFY recordChanged)
public:
    static constexpr double kDefaultFontSize = 17;
    static constexpr double kMinFontSize = 12;
    static constexpr double kMaxFontSize = 28;

    explicit TranscriptViewPageController(QObject *parent = nullptr);
    explicit TranscriptViewPageController(std::shared_ptr<AppContext> context,
                                          QObject *parent = nullptr);

    // Shows `item` (a cloud row with its full record) with the library's tools.
    void show(library::TranscriptListItem item, QList<AiTool> tools);
    // The transcript the library has opened.
    Q_INVOKABLE void openFrom(TranscriptsListController *library);

    const library::TranscriptListItem &item() const { return m_item; }
    QString title() const { return m_title; }
    QString details() const;
    QString text() const { return m_text; }
    QString originalText() const { return m_originalText; }
    bool isRemotePending() const;
    bool isRemoteFailed() const;
    bool hasRemote() const { return m_item.remoteRecord.has_value(); }
    double fontSize() const { return m_fontSize; }
    bool copied() const { return m_sharing.copied(); }
    QVariantList toolButtons() const;
    bool aiBusy() const { return m_aiBusy; }
    bool hasPlayableAudio() const { return ::hasPlayableAudio(m_item); }
    TranscriptPlayer *player() { return &m_player; }
    WordHighlight *highlight() { return &m_highlight; }
    QVariantList exportFormats() const;

    // Steps of 2 px between 12 and 28, stored for the next time.
    Q_INVOKABLE void changeFontSize(int steps);
    // Back to the text as loaded (or as the last re-check brought it).
    Q_INVOKABLE void reset();
    Q_INVOKABLE void copyText();
    Q_INVOKABLE void emailText() { m_sharing.email(m_text.trimmed()); }
    Q_INVOKABLE void saveToFile() { m_sharing.chooseFileAndSave(m_text.trimmed()); }
    Q_INVOKABLE void checkStatus() { _refreshTranscript(); }
    Q_INVOKABLE void rename(const QString &name) { _renameTranscript(name); }
    // Asks the backend for a title for the current text: titleSuggested(title), or
    // titleSuggestionFailed() after an error toast.
    Q_INVOKABLE void suggestTitle() { _aiRename(); }
    Q_INVOKABLE void deleteTranscript() { _deleteTranscript(); }
    Q_INVOKABLE void runTool(int index);
    // Plays from the word at (or just before) the character `textPosition`.
    Q_INVOKABLE void playFromText(int textPosition);
    // Asks where and writes the transcript in `format` (an ExportFormat).
    Q_INVOKABLE void exportAs(int format);

    // Runs `tool` on the text shown and shows its result. Ignored while a run is busy; an answer
    // that comes after "Reset" or after the view closed is dropped.
    QCoro::Task<> _runAiTool(AiTool tool);

    QCoro::Task<> _loadFontSize();
    QCoro::Task<> _renameTranscript(QString name);
    QCoro::Task<> _aiRename();
    // A refused or failed backend delete keeps the transcript, says so and stays open.
    QCoro::Task<> _deleteTranscript();
    QCoro::Task<> _refreshTranscript();

signals:
    void titleChanged();
    void textChanged();
    void recordChanged();
    void fontSizeChanged();
    void copiedChanged();
    void aiBusyChanged();
    void titleSuggested(const QString &title);
    void titleSuggestionFailed();
    // The transcript is renamed (`name`) or gone, for the library's list.
    void renamed(const QString &name);
    void deleted();

private:
    void attach() override;
    void setText(const QString &text);
    // What the backend knows the row by for rename and delete.
    std::optional<QString> deleteToken() const;
    // What the backend knows the transcript's recording by for a tool run.
    QString toolToken() const;
    void setAiBusy(bool busy);
    // The text as loaded is the one whose words playback follows.
    void timeText();

    library::TranscriptListItem m_item;
    QList<AiTool> m_tools;
    QString m_title;
    QString m_originalText;
    QString m_text;
    double m_fontSize = kDefaultFontSize;
    bool m_aiBusy = false;
    // Counts what replaces the text (a run's start, Reset), so a late answer knows it is stale.
    quint64 m_textGeneration = 0;
    TextSharing m_sharing;
    WordHighlight m_highlight{this}; // before the player, whose position it follows
    TranscriptPlayer m_player;
};
