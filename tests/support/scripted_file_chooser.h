#pragma once

#include "file_chooser.h"

#include <QList>

// The user's answers to file dialogs, and what each dialog proposed. An empty answer cancels.
class ScriptedFileChooser : public FileChooser
{
public:
    QList<SaveFileRequest> asked;
    QList<OpenFileRequest> askedToOpen;
    QString answer;

    QCoro::Task<std::optional<QString>> chooseSaveFile(SaveFileRequest request) override
    {
        asked << request;
        co_return chosen();
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(OpenFileRequest request) override
    {
        askedToOpen << request;
        co_return chosen();
    }

private:
    std::optional<QString> chosen() const
    {
        return answer.isEmpty() ? std::nullopt : std::optional(answer);
    }
};
