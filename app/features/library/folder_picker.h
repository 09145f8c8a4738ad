#pragma once

#include "transcripts_list_controller.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The "Move to folder" dialog's own walk through the folders: it always starts at the root and
// offers to move the transcript wherever it stands, except into the folder it is already in.
class VELLORA_APP_EXPORT FolderPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TranscriptsListController *library MEMBER m_library NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString currentFolderID READ currentFolderID NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    // {id, name} of the folders above the one shown, the root left out.
    Q_PROPERTY(QVariantList trail READ trail NOTIFY changed)
    Q_PROPERTY(bool canMoveHere READ canMoveHere NOTIFY changed)
    Q_PROPERTY(QString moveText READ moveText NOTIFY changed)
    // The subfolders shown: {recordID, name, countText, isCurrent}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    using QObject::QObject;

    // Starts at the root for a transcript in `transcriptFolderID` ("" for the root).
    Q_INVOKABLE void begin(const QString &transcriptFolderID);
    Q_INVOKABLE void open(const QString &recordID);
    Q_INVOKABLE void back();
    Q_INVOKABLE void toBreadcrumb(int index);
    Q_INVOKABLE void toRoot();

    QString title() const;
    QString currentFolderID() const { return m_trail.current(); }
    bool canGoBack() const { return !m_trail.steps().isEmpty(); }
    QVariantList trail() const;
    bool canMoveHere() const;
    QString moveText() const;
    QVariantList entries() const;

signals:
    void changed();

private:
    QString nameOf(const QString &id) const;

    QPointer<TranscriptsListController> m_library;
    QString m_transcriptFolderID;
    FolderTrail m_trail;
};
