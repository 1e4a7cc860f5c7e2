#pragma once
// An 88-key keyboard drawn along the bottom edge, with the current song's
// notes of the next five seconds falling onto it as bars. The main page binds
// `song` to the current song and moves `currentTime` (milliseconds) about 30
// times a second; each change of either repaints.
//
//   FallingNotesView { song: piano.CurrentSong; currentTime: clock.position }

#include "controls/FallingNotesGeometry.h"
#include "models/SongFileItem.h"
#include "utilities/Event.h"

#include <QPointer>
#include <QQuickPaintedItem>

#include <functional>
#include <vector>

class QPainter;

namespace Clavern::Controls {

class FallingNotesView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* song READ Song WRITE SetSong NOTIFY SongChanged)
    Q_PROPERTY(double currentTime READ CurrentTime WRITE SetCurrentTime NOTIFY CurrentTimeChanged)

public:
    // Asked for the notes of a bound song that has none yet; the song
    // announces "Notes" when they are there. Set once by the application.
    using NotesLoader = std::function<void(SongFileItem&)>;
    static void SetNotesLoader(NotesLoader loader);

    explicit FallingNotesView(QQuickItem* parent = nullptr);

    QObject* Song() const { return song_; }
    // Lets go of the previous song, then follows the new one; anything that
    // is not a song leaves the view undrawn.
    void SetSong(QObject* song);

    double CurrentTime() const { return currentTimeMs_; }
    void SetCurrentTime(double ms);

    // The notes of the last paint that had notes.
    const std::vector<NoteEvent>& VisibleNotes() const { return visibleNotes_; }

    void paint(QPainter* painter) override;

    // The whole drawing of one frame on a surface of this size: keyboard,
    // lanes, then the bars of `notes` visible at nowMs (collected into
    // `visible`). Also used by the frame-time benchmark.
    static void Draw(QPainter& painter, float width, float height, const std::vector<NoteEvent>* notes,
                     double nowMs, std::vector<NoteEvent>& visible);

signals:
    void SongChanged();
    void CurrentTimeChanged();

private:
    QPointer<SongFileItem> song_;
    Subscription songSubscription_;
    double currentTimeMs_ = 0;
    std::vector<NoteEvent> visibleNotes_;
};

} // namespace Clavern::Controls
