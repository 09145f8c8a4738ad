#pragma once

#include "library_rows.h"
#include "vellora_app_export.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The transcript rows the library page shows, with the texts each row draws.
class VELLORA_APP_EXPORT LibraryRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library page fills it")
public:
    // What a local row shows after its texts: nothing (a cloud row), "to upload" or "uploaded".
    enum UploadMark { NoMark, NotUploaded, Uploaded };
    Q_ENUM(UploadMark)
    enum Role { TitleRole = Qt::UserRole + 1, PreviewRole, DetailsRole, UploadMarkRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<library::TranscriptListItem> rows);
    const library::TranscriptListItem *row(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<library::TranscriptListItem> m_rows;
};
