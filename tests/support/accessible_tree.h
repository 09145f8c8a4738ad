#pragma once

// What a screen reader finds in this process's windows: the accessibility bus walked by
// atspi-walk (beside this file), with this process's event loop running all the while, since
// every question the walker asks is answered here.
#include "wait_until.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

struct AccessibleNode
{
    QString role; // as AT-SPI names it: "push button", "check box", ...
    QString name;
    QString description;
    QString within; // the named objects around it, outermost first
    bool focusable = false;
};

// Everything that shows, in reading order; empty (with a warning) when the walk failed.
inline QList<AccessibleNode> accessibleTree()
{
    QProcess walker;
    walker.start(QStringLiteral(VELLORA_ATSPI_WALK),
                 {QString::number(QCoreApplication::applicationPid())});
    if (!waitUntil([&] { return walker.state() == QProcess::NotRunning; }, 60000) ||
        walker.exitStatus() != QProcess::NormalExit || walker.exitCode() != 0) {
        qWarning("atspi-walk failed: %s", walker.readAllStandardError().constData());
        return {};
    }
    QList<AccessibleNode> nodes;
    for (const QJsonValue &value :
         QJsonDocument::fromJson(walker.readAllStandardOutput()).array()) {
        const QJsonObject node = value.toObject();
        nodes << AccessibleNode{node.value("role").toString(), node.value("name").toString(),
                                node.value("description").toString(),
                                node.value("within").toString(), node.value("focusable").toBool()};
    }
    return nodes;
}
