#pragma once

#include "vellora_app_export.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One recognised token. Times are milliseconds from the start of the recording.
struct VELLORA_APP_EXPORT TokenItem
{
    QString text;
    qint64 startMs = 0;
    qint64 endMs = 0;
    std::optional<QString> speaker;
    std::optional<QString> language;

    // Stored form: "text", "start_ms", "end_ms", "speaker", "language" (null when none).
    QByteArray toJsonText() const;
    QJsonObject toJson() const;
    // Absent or null members take their defaults; a member of the wrong type throws AppError.
    static TokenItem fromJson(const QJsonObject &json);

    bool operator==(const TokenItem &) const = default;
};

// One recording kept on this machine.
struct VELLORA_APP_EXPORT LocalTranscription
{
    QString token;   // the recording's identifier at the backend
    QString wavPath; // bare file name of its WAV file in the documents folder
    QString transcript;
    qint64 durationSeconds = 0;
    QDateTime created;           // local time
    int createdMicroseconds = 0; // the sub-millisecond part, kept from stored entries
    bool isUploaded = false;
    std::optional<QString> name;
    QList<TokenItem> tokens;

    // Members in the stored order: token, wavPath, transcript, durationSeconds, created,
    // isUploaded, tokens, name; compact UTF-8.
    QByteArray toJsonText() const;
    // Throws AppError when a required member is missing or a member has the wrong type.
    static LocalTranscription fromJson(const QJsonObject &json);

    // "2025-06-10T14:03:27.512", with three more digits when there are microseconds.
    static QString formatCreated(const QDateTime &created, int microseconds);

    bool operator==(const LocalTranscription &) const = default;
};
