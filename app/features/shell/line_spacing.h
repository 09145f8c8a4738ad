#pragma once

#include "vellora_app_export.h"

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

// Gives every line of a TextEdit the same height in pixels (a TextEdit has no line height of its
// own), kept as its text is replaced:
//
//     TextEdit { id: edit; LineSpacing { document: edit.textDocument; lineHeight: 24 } }
class VELLORA_APP_EXPORT LineSpacing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
public:
    using QObject::QObject;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    qreal lineHeight() const { return m_lineHeight; }
    void setLineHeight(qreal lineHeight);

signals:
    void documentChanged();
    void lineHeightChanged();

private:
    void apply();

    QPointer<QQuickTextDocument> m_document;
    qreal m_lineHeight = 0;
    bool m_applying = false;
};
