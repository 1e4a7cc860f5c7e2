#pragma once
// The transport as the main page sees it: a position, a playing state and
// the two events, set by the test.

#include <QObject>

namespace ClavernTest {

class FakeTransport : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Position READ Position NOTIFY ProgressChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(bool IsClockRunning READ IsClockRunning NOTIFY ProgressChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
public:
    double position = 0;
    bool playing = false;
    double Position() const { return position; }
    bool IsPlaying() const { return playing; }
    bool IsClockRunning() const { return false; }
    double Progress() const { return 0; }

signals:
    void PlayingChanged();
    void CountInStarted();
    void IsPlayingChanged();
    void ProgressChanged();
};

} // namespace ClavernTest
