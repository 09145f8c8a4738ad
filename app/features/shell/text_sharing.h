#pragma once

#include "file_chooser.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <qcorotask.h>

class AppContext;

// Taking a text out of the app: the clipboard (with a "copied" mark for 2 seconds), an e-mail
// draft, or a text file. A page owns one and hands it the text each time.
class VELLORA_APP_EXPORT TextSharing : public QObject
{
    Q_OBJECT
public:
    explicit TextSharing(QObject *parent = nullptr);
    void setContext(std::shared_ptr<AppContext> context) { m_context = std::move(context); }

    bool copied() const { return m_copied; }
    void copy(const QString &text);
    // Shows "Nothing to <what>" and answers true when `text` is blank.
    bool refuseBlank(const QString &text, const QString &what);
    // A mail draft with the text as its body; "Nothing to email" when blank.
    void email(const QString &text);
    // Asks where ("Save transcript" in the documents folder) and writes the text there;
    // "Nothing to save" when blank.
    QCoro::Task<> chooseFileAndSave(QString text);
    // Asks where ("Export transcript" in the documents folder, `suggestedName` offered) and
    // writes `contents` there.
    QCoro::Task<> chooseFileAndExport(QString suggestedName, QString nameFilter,
                                      QByteArray contents);
    // Writes atomically and says "Saved to <path>", or why it could not.
    void saveToFile(const QString &path, const QString &text);
    // "transcript_<milliseconds since 1970>.txt", fresh on every call.
    static QString suggestedFileName();

signals:
    void copiedChanged();

private:
    QCoro::Task<> chooseFileAndWrite(SaveFileRequest request, QByteArray contents);
    void writeFile(const QString &path, const QByteArray &contents);

    std::shared_ptr<AppContext> m_context;
    bool m_copied = false;
    QTimer m_copiedTimer;
};
