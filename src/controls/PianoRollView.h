#pragma once
// Small piano rolls of a song's opening notes for the song lists: 45 pixels
// per second from the song's time 0 at the left edge, 5 pixels per semitone
// around the notes' mean pitch on the middle line, higher notes higher. A
// roll draws what the song holds and repaints when it announces new notes;
// it never loads notes itself. The list cells PianoRollPreviewLarge and
// PianoRollPreviewSmall (QML) put a roll of 400 or 300 notes between the
// song's texts.
//
//   PianoRollView { song: model.song; noteBudget: 300 }

#include "controls/FallingNotesGeometry.h"
#include "models/SongFileItem.h"
#include "utilities/Event.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

#include <cstddef>
#include <vector>

namespace Clavern::Controls {

namespace PianoRoll {

inline constexpr float PixelsPerSecond = 45.0f;
inline constexpr int PixelsPerSemitone = 5;
inline constexpr float BarHeight = 5.0f;
inline constexpr int LargeBudget = 400;
inline constexpr int SmallBudget = 300;

struct Bar {
    RectF Rect;
    QColor Color;
};

// The bars of the first `budget` notes by start time (equal starts keep the
// song's order) on a surface of this height.
std::vector<Bar> Bars(const std::vector<NoteEvent>& notes, std::size_t budget, float surfaceHeight);

} // namespace PianoRoll

class PianoRollView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* song READ Song WRITE SetSong NOTIFY SongChanged)
    Q_PROPERTY(int noteBudget READ NoteBudget WRITE SetNoteBudget NOTIFY NoteBudgetChanged)

public:
    explicit PianoRollView(QQuickItem* parent = nullptr);

    QObject* Song() const { return song_; }
    // Lets go of the previous song; null changes nothing.
    void SetSong(QObject* song);
    int NoteBudget() const { return int(budget_); }
    void SetNoteBudget(int budget);

    void paint(QPainter* painter) override;

signals:
    void SongChanged();
    void NoteBudgetChanged();

private:
    std::size_t budget_ = PianoRoll::LargeBudget;
    QPointer<SongFileItem> song_;
    Subscription songSubscription_;
};

} // namespace Clavern::Controls
