#pragma once

#include "streaming_recognizer.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace localserver {

// Runs one StreamingRecognizer on a thread of its own, so sockets stay responsive while it decodes.
// Audio goes in through feed() and finish() (queued); results come back as signals.
class RecognizerWorker : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void feed(const QByteArray &pcm);
    Q_INVOKABLE void finish();

signals:
    void recognised(QList<localserver::StreamingRecognizer::Word> finals, QStringList partial, bool partialChanged);
    void finished();
    void failed(QString error);

private:
    bool ensureRecognizer();
    std::unique_ptr<StreamingRecognizer> m_recognizer;
    QByteArray m_carry; // an odd byte left over between chunks
};

} // namespace localserver
