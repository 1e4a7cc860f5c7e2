#include "controls/FallingNotesView.h"

#include "utilities/MathHelpers.h"

#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace Clavern::Controls {

namespace {
std::mutex loaderMutex;
FallingNotesView::NotesLoader& Loader() {
    static FallingNotesView::NotesLoader loader;
    return loader;
}
} // namespace

void FallingNotesView::SetNotesLoader(NotesLoader loader) {
    std::lock_guard lock(loaderMutex);
    Loader() = std::move(loader);
}

FallingNotesView::FallingNotesView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFillColor(FallingNotes::BackgroundColor);
    setOpaquePainting(true);
}

void FallingNotesView::SetSong(QObject* object) {
    auto* song = qobject_cast<SongFileItem*>(object);
    if (song == song_ && song) return;
    // A rebound view hears nothing more from the song it showed before.
    songSubscription_.Reset();
    song_ = song;
    if (song) {
        if (!song->Notes()) {
            NotesLoader loader;
            {
                std::lock_guard lock(loaderMutex);
                loader = Loader();
            }
            if (loader) loader(*song);
        }
        songSubscription_ = song->PropertyChanged.Subscribe([this](const QString& name) {
            if (name == QLatin1String("Notes")) update();
        });
    }
    emit SongChanged();
    update();
}

void FallingNotesView::SetCurrentTime(double ms) {
    if (ms == currentTimeMs_) return;
    currentTimeMs_ = ms;
    emit CurrentTimeChanged();
    update();
}

void FallingNotesView::paint(QPainter* painter) {
    if (!song_) return;
    const NoteList notes = song_->Notes();
    Draw(*painter, float(width()), float(height()), notes.get(), currentTimeMs_, visibleNotes_);
}

void FallingNotesView::Draw(QPainter& painter, float width, float height, const std::vector<NoteEvent>* notes,
                            double nowMs, std::vector<NoteEvent>& visible) {
    using namespace FallingNotes;
    const KeyboardLayout k = LayoutKeyboard(width, height);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPen outline(OutlineColor, WhiteKeyOutlineWidth);
    for (int key = 0; key < KeyCount; ++key) {
        if (MathHelpers::IsBlackKey(key)) continue;
        const RectF& r = k.Keys[key];
        const QRectF rect(r.X, r.Y, r.Width, r.Height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(WhiteKeyColor);
        painter.drawRoundedRect(rect, KeyCornerRadius, KeyCornerRadius);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, KeyCornerRadius, KeyCornerRadius);
    }
    painter.setPen(Qt::NoPen);
    for (int key = 0; key < KeyCount; ++key) {
        if (!MathHelpers::IsBlackKey(key)) continue;
        const RectF& r = k.Keys[key];
        painter.setBrush(BlackKeyColor);
        painter.drawRoundedRect(QRectF(r.X, r.Y, r.Width, r.Height), KeyCornerRadius, KeyCornerRadius);
        painter.fillRect(QRectF(r.X, 0, r.Width, k.KeyTop), LaneColor);
    }

    if (!notes || notes->empty()) return;
    visible.clear();
    for (const NoteEvent& n : *notes)
        if (IsVisible(n, nowMs)) visible.push_back(n);
    for (const NoteEvent& n : visible) {
        const auto bar = BarRect(k, n, nowMs);
        if (!bar) continue;
        painter.setBrush(BarColor(n));
        painter.drawRoundedRect(QRectF(bar->X, bar->Y, bar->Width, bar->Height), BarCornerRadius, BarCornerRadius);
    }
}

} // namespace Clavern::Controls
