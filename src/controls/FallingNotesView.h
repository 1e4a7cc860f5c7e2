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

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace Clavern::Controls {

// Draws one frame of the view. The keyboard and lanes depend only on the
// surface size and are kept as an image; bars are filled straight into the
// pixels of an ARGB32 target. `DrawPlain` does the same with QPainter calls
// alone: it serves other targets and is the reference the fast path is
// tested against.
class FallingNotesPainter {
public:
    // Background, keyboard, lanes, then the bars of `notes` visible at nowMs
    // (collected into `visible`).
    void Draw(QPainter& painter, float width, float height, const std::vector<NoteEvent>* notes, double nowMs,
              std::vector<NoteEvent>& visible);
    static void DrawPlain(QPainter& painter, float width, float height, const std::vector<NoteEvent>* notes,
                          double nowMs, std::vector<NoteEvent>& visible);
    // Bars stand on whole pixels in both paths.
    static QRect PixelRect(const RectF& bar);

private:
    struct CornerMask {
        int size = 0;                 // rows and columns of the corner
        std::vector<std::uint8_t> a;  // coverage, row by row, top-left corner
        // Per row: coverage is 0 before `first` and 255 from `full` on.
        std::vector<int> first, full;
    };
    const CornerMask& Mask(float radius);
    void FillBar(QImage& image, const QRect& rect, QRgb colour);

    QImage keyboard_;  // background, lanes and keys at the last size
    std::vector<QRgb> solid_;  // a row of the current bar's colour
    std::vector<std::pair<int, CornerMask>> masks_;
};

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

signals:
    void SongChanged();
    void CurrentTimeChanged();

private:
    QPointer<SongFileItem> song_;
    Subscription songSubscription_;
    double currentTimeMs_ = 0;
    std::vector<NoteEvent> visibleNotes_;
    FallingNotesPainter painter_;
};

} // namespace Clavern::Controls
