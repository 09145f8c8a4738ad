#include "library_rows_model.h"

using namespace library;

void LibraryRowsModel::setRows(QList<TranscriptListItem> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const TranscriptListItem *LibraryRowsModel::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? &m_rows[index] : nullptr;
}

int LibraryRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryRowsModel::data(const QModelIndex &index, int role) const
{
    const TranscriptListItem *item = row(index.row());
    if (!item)
        return {};
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return item->fileName;
    case PreviewRole:
        return QString(item->plainText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case DetailsRole:
        return formatDuration(item->audioLength) + QStringLiteral(" • ") +
               formatDate(item->createdAt);
    case UploadMarkRole:
        if (item->source == TranscriptSource::remote)
            return NoMark;
        return item->isUploaded ? Uploaded : NotUploaded;
    }
    return {};
}

QHash<int, QByteArray> LibraryRowsModel::roleNames() const
{
    return {{TitleRole, "title"},
            {PreviewRole, "preview"},
            {DetailsRole, "details"},
            {UploadMarkRole, "uploadMark"}};
}
