#pragma once

#include "vellora_app_export.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The dashboard's pages, in the sidebar's order, each with its label and icon.
class VELLORA_APP_EXPORT SidebarModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard owns its sidebar")
public:
    enum Page { Profile, Transcribe, Transcripts, Context, OneWay, TwoWay, Settings };
    Q_ENUM(Page)
    enum Role { PageRole = Qt::UserRole + 1, LabelRole, IconRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
