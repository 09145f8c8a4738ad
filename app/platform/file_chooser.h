#pragma once

#include "vellora_app_export.h"

#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>

#include <optional>
#include <qcorotask.h>

// What a save dialog asks.
struct SaveFileRequest
{
    QString title;
    QString folder;          // where the dialog opens
    QString suggestedName;   // the file name it proposes
    QStringList nameFilters; // e.g. "Text files (*.txt)"
    QString defaultSuffix;   // added when the user types a name without one
};

// What an open dialog asks.
struct OpenFileRequest
{
    QString title;
    QString folder;          // where the dialog opens
    QStringList nameFilters; // e.g. "Audio files (*.wav *.WAV)"
};

// The desktop's file dialogs.
class VELLORA_APP_EXPORT FileChooser
{
public:
    virtual ~FileChooser() = default;
    // The path the user chose, or nullopt when the dialog was cancelled. Throws AppError when no
    // dialog can be shown.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(SaveFileRequest request) = 0;
    // An existing file to read; the same contract.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(OpenFileRequest request) = 0;
};

// Qt Quick's file dialog (the desktop's own where Qt has a native one), created on the App's
// engine over the main window.
class VELLORA_APP_EXPORT QuickFileChooser : public FileChooser
{
public:
    QuickFileChooser(QQmlEngine *engine, QWindow *parentWindow)
        : m_engine(engine), m_parentWindow(parentWindow)
    {
    }
    QCoro::Task<std::optional<QString>> chooseSaveFile(SaveFileRequest request) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(OpenFileRequest request) override;

private:
    // Shows a FileDialog in `mode` ("SaveFile", "OpenFile") with these properties set.
    QCoro::Task<std::optional<QString>> runDialog(QString mode, QVariantMap properties);

    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_parentWindow;
};
