#pragma once
// What the piano view model uses of the score practice: loading a score into
// the score page, its flags and texts, and the score player's speed and stop;
// and the message by which the practice tells that it stopped.

#include "models/SongFileItem.h"
#include "utilities/Async.h"

#include <QString>

#include <memory>

namespace Clavern {

class IScorePlayer {
public:
    virtual ~IScorePlayer() = default;
    // Values not above 0 are ignored by the player.
    virtual void SetSpeed(double speed) = 0;
    virtual Task<> StopAsync() = 0;
};

class IScorePracticeModel {
public:
    virtual ~IScorePracticeModel() = default;

    virtual Task<> LoadScoreAsync(std::shared_ptr<SongFileItem> song, int startPage) = 0;
    virtual Task<> CallScoreScript(int script) = 0;
    virtual Task<> RefreshExpectedKeysAsync() = 0;

    virtual bool IsScoreActive() const = 0;
    virtual void SetIsScoreActive(bool value) = 0;
    virtual bool IsScoreReady() const = 0;
    virtual void SetIsScoreReady(bool value) = 0;
    virtual bool SettingsFlag10() const = 0;
    virtual void SetSettingsFlag10(bool value) = 0;
    virtual void SetTitle(const QString& value) = 0;
    virtual void SetSubtitle(const QString& value) = 0;
    // Null while no score is loaded.
    virtual std::shared_ptr<IScorePlayer> ScorePlayer() const = 0;
    virtual int ItemCount() const = 0;
    virtual int CurrentIndex() const = 0;
    virtual void SetCurrentIndex(int value) = 0;
};

// Sent by the score practice when practice stops; carries no payload.
struct PracticeNotifyMessage {
    const void* Sender = nullptr;
};

} // namespace Clavern
