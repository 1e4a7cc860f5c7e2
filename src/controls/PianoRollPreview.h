#pragma once
// Small piano rolls of a song's opening notes for the song lists: 45 pixels
// per second from the song's time 0 at the left edge, 5 pixels per semitone
// around the notes' mean pitch on the middle line, higher notes higher. The
// cells draw what the song holds and repaint when it announces new notes;
// they never load notes themselves.
//
//   PianoRollPreviewLarge { song: model.song }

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

struct Bar {
    RectF Rect;
    QColor Color;
};

// The bars of the first `budget` notes by start time (equal starts keep the
// song's order) on a surface of this height.
std::vector<Bar> Bars(const std::vector<NoteEvent>& notes, std::size_t budget, float surfaceHeight);

} // namespace PianoRoll

class PianoRollPreview : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* song READ Song WRITE SetSong NOTIFY SongChanged)
    Q_PROPERTY(QColor previewColor READ PreviewColor WRITE SetPreviewColor NOTIFY PreviewColorChanged)
    Q_PROPERTY(bool previewFlag READ PreviewFlag WRITE SetPreviewFlag NOTIFY PreviewFlagChanged)
    Q_PROPERTY(int noteBudget READ NoteBudget CONSTANT)

public:
    PianoRollPreview(std::size_t budget, QQuickItem* parent);

    QObject* Song() const { return song_; }
    // Lets go of the previous song; null changes nothing.
    void SetSong(QObject* song);
    int NoteBudget() const { return int(budget_); }

    // Kept for the lists' markup; the drawing does not read them.
    QColor PreviewColor() const { return previewColor_; }
    void SetPreviewColor(const QColor& c);
    bool PreviewFlag() const { return previewFlag_; }
    void SetPreviewFlag(bool on);

    void paint(QPainter* painter) override;

signals:
    void SongChanged();
    void PreviewColorChanged();
    void PreviewFlagChanged();

private:
    std::size_t budget_;
    QPointer<SongFileItem> song_;
    Subscription songSubscription_;
    QColor previewColor_{Qt::white};
    bool previewFlag_ = false;
};

// The roll of the large song-list cell: the first 400 notes.
class PianoRollPreviewLarge : public PianoRollPreview {
    Q_OBJECT
public:
    static constexpr std::size_t Budget = 400;
    explicit PianoRollPreviewLarge(QQuickItem* parent = nullptr) : PianoRollPreview(Budget, parent) {}
};

// The roll of the small song-list cell: the first 300 notes.
class PianoRollPreviewSmall : public PianoRollPreview {
    Q_OBJECT
public:
    static constexpr std::size_t Budget = 300;
    explicit PianoRollPreviewSmall(QQuickItem* parent = nullptr) : PianoRollPreview(Budget, parent) {}
};

} // namespace Clavern::Controls
