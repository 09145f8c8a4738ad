#include "audio_input.h"

#include "microphone_recorder.h"
#include "wav_file_recorder.h"

AudioRecorderFactory defaultAudioRecorderFactory(const QString &audioFile)
{
    const QString file = audioFile.isEmpty() ? qEnvironmentVariable("VELLORA_AUDIO_FILE") : audioFile;
    return [file]() -> std::unique_ptr<AudioRecorder> {
        if (!file.isEmpty())
            return std::make_unique<WavFileRecorder>(file);
        return std::make_unique<MicrophoneRecorder>();
    };
}
