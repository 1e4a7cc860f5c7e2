/*
 * Turns a song's notes into the rectangles of a small piano roll and paints them. Bars sorts a
 * copy of the notes by start, keeps the first `budget`, centres them on their mean pitch and maps
 * time and pitch to pixels. PianoRollView follows one song, repaints when the song announces its
 * notes, and calls Bars on every paint with its current height and budget.
 */
#include "controls/PianoRollView.h"

#include <QPainter>

#include <algorithm>

namespace Clavern::Controls {

namespace PianoRoll {

std::vector<Bar> Bars(const std::vector<NoteEvent>& notes, std::size_t budget, float surfaceHeight) {
    // A copy is sorted, so the song's own list keeps its order.
    std::vector<NoteEvent> first(notes);
    std::stable_sort(first.begin(), first.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.StartMs < b.StartMs; });
    if (first.size() > budget) first.resize(budget);
    std::vector<Bar> bars;
    if (first.empty()) return bars;
    double sum = 0;
    for (const NoteEvent& n : first) sum += double(n.Note);
    // The mean is truncated toward zero: pitches 60 and 61 give 60.5, so the centre is 60.
    const int centre = int(sum / double(first.size()));
    const float midY = surfaceHeight / 2.0f;
    bars.reserve(first.size());
    for (const NoteEvent& n : first) {
        // A note starting at 2000 ms lies at x = 2 * 45 = 90.
        const float x = float(n.StartMs) / 1000.0f * PixelsPerSecond;
        const float width = float(n.DurationMs) / 1000.0f * PixelsPerSecond;
        // Higher notes higher: a note n semitones above the centre lies 5n
        // pixels above the middle line; the centre's own bar just below it.
        const float y = midY + float((centre - int(n.Note)) * PixelsPerSemitone);
        // Notes of group 1 take the played colour and all others the default bar colour.
        bars.push_back({{x, y, width, BarHeight},
                        n.Group == 1 ? FallingNotes::PlayedNoteColor : FallingNotes::DefaultBarColor});
    }
    return bars;
}

} // namespace PianoRoll

PianoRollView::PianoRollView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PianoRollView::SetSong(QObject* object) {
    if (!object) return;
    auto* song = qobject_cast<SongFileItem*>(object);
    // Anything that is not a song casts to null, which drops a held song and leaves the roll
    // empty.
    if (song == song_) return;
    songSubscription_.Reset();
    song_ = song;
    if (song) {
        songSubscription_ = song->PropertyChanged.Subscribe([this](const QString& name) {
            // The notes may be set on another thread: repaint on the item's.
            if (name == QLatin1String("Notes")) QMetaObject::invokeMethod(this, [this] { update(); });
        });
    }
    emit SongChanged();
    update();
}

void PianoRollView::SetNoteBudget(int budget) {
    // A negative budget counts as 0, so nothing is drawn.
    const std::size_t b = std::size_t(std::max(budget, 0));
    if (b == budget_) return;
    budget_ = b;
    emit NoteBudgetChanged();
    update();
}

void PianoRollView::paint(QPainter* painter) {
    // The QPointer reads null once the song object is destroyed.
    if (!song_) return;
    const NoteList notes = song_->Notes();
    if (!notes || notes->empty()) return;
    for (const PianoRoll::Bar& bar : PianoRoll::Bars(*notes, budget_, float(height())))
        painter->fillRect(QRectF(bar.Rect.X, bar.Rect.Y, bar.Rect.Width, bar.Rect.Height), bar.Color);
}

} // namespace Clavern::Controls
