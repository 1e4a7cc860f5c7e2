/*
 * Computes the dashes of a ring meter and paints them, and holds the values a QML item shows.
 * Ring::Dashes turns parameters, values and the surface size into line segments with alphas. The
 * item keeps those parameters and values and repaints through a 33 ms timer. It offers QML checked
 * access to single values and reports range errors there as JavaScript RangeErrors.
 */
#include "controls/RingVisualizer.h"

#include <QJSEngine>
#include <QPainter>
#include <QTimer>
#include <QtQml/qqml.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace Clavern::Controls {

namespace Ring {

namespace {
// Maps x linearly from a..b onto c..d: Remap(2, 0, 5, 60, 10) = 40.
float Remap(float x, float a, float b, float c, float d) { return (x - a) / (b - a) * (d - c) + c; }
} // namespace

float ClampedValue(const std::vector<float>& values, int segment, int maxSegments) {
    // Segments at or above MaxSegments read 0 even when values hold more; the default 72 segments
    // stay under 88.
    if (segment < 0 || segment >= maxSegments || std::size_t(segment) >= values.size()) return 0.0f;
    const float v = values[std::size_t(segment)];
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

std::vector<Dash> Dashes(const Params& p, const std::vector<float>& values, float w, float h) {
    std::vector<Dash> dashes;
    // Zero or negative counts yield no dashes and keep the divisions below away from zero.
    if (p.SegmentCount <= 0 || p.LevelCount <= 0) return dashes;
    const int levels = p.LevelCount;
    const double degreesPerSegment = 360.0 / double(p.SegmentCount);
    // With the defaults, (80 - 40) / 6 gives about 6.67 pixels per level.
    const float step = (p.OuterRadius - p.InnerRadius) * (1.0f / float(levels));
    const float cx = w / 2.0f, cy = h / 2.0f;
    dashes.reserve(std::size_t(p.SegmentCount) * std::size_t(levels));
    for (int s = 0; s < p.SegmentCount; ++s) {
        const float v = ClampedValue(values, s, p.MaxSegments);
        // Degrees to radians; 72 segments lie 5 degrees apart, and because screen y grows downward
        // the angles run clockwise.
        const float angle = float(double(s) * degreesPerSegment) * 0.017453292f;
        const float c = float(std::cos(double(angle))), sn = float(std::sin(double(angle)));
        for (int j = 0; j < levels; ++j) {
            // The inset moves only the inner end outward, leaving a gap between a dash and the one
            // inside it.
            const float r1 = p.InnerRadius + float(j) * step + p.DashInset;
            const float r2 = p.InnerRadius + float(j + 1) * step;
            // One level spans nothing to remap over: it takes the first
            // level's threshold and alpha.
            const float last = float(levels - 1);
            const float threshold = levels == 1 ? 0.0f : Remap(float(j), 0.0f, last, 0.0f, 1.0f);
            // With 6 levels, j = 0 has threshold 0 and base 60, and j = 5 has threshold 1 and base
            // 10.
            const auto base = std::uint8_t(levels == 1 ? 60.0f : Remap(float(j), 0.0f, last, 60.0f, 10.0f));
            const bool lit = v > threshold;
            // A lit dash doubles its base (60 becomes 120) and an unlit one halves it by integer
            // division (10 becomes 5).
            const int alpha = lit ? std::uint8_t(base * 2) : base / 2;
            dashes.push_back({QPointF(cx + r1 * c, cy + r1 * sn), QPointF(cx + r2 * c, cy + r2 * sn), alpha, lit});
        }
    }
    return dashes;
}

} // namespace Ring

RingVisualizer::RingVisualizer(QQuickItem* parent)
    : QQuickPaintedItem(parent), values_(std::size_t(params_.SegmentCount), 0.0f) {
    setAntialiasing(true);
    // The redraw loop: values stored without a repaint show within 1/30 s.
    // A child of the item, it ends with it.
    timer_ = new QTimer(this);
    timer_->setInterval(RedrawIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { update(); });
    timer_->start();
    update();
}

// Each setter returns on an equal value, so no signal fires; LevelCount skips the repaint and
// shows at the timer's next tick.
#define CLAVERN_RING_SETTER(Name, field, Type, repaint) \
    void RingVisualizer::Set##Name(Type v) {            \
        if (field == v) return;                         \
        field = v;                                      \
        emit Name##Changed();                           \
        if (repaint) update();                          \
    }
CLAVERN_RING_SETTER(InnerRadius, params_.InnerRadius, float, true)
CLAVERN_RING_SETTER(OuterRadius, params_.OuterRadius, float, true)
CLAVERN_RING_SETTER(StrokeWidth, strokeWidth_, float, true)
CLAVERN_RING_SETTER(RingColor, ringColor_, const QColor&, true)
CLAVERN_RING_SETTER(SegmentCount, params_.SegmentCount, int, true)
CLAVERN_RING_SETTER(LevelCount, params_.LevelCount, int, false)
CLAVERN_RING_SETTER(DashInset, params_.DashInset, float, true)
#undef CLAVERN_RING_SETTER

void RingVisualizer::SetValues(const QList<float>& values) {
    // No range check here: values outside 0..1 are clamped only when drawn.
    values_.assign(values.begin(), values.end());
    emit ValuesChanged();
    update();
}

void RingVisualizer::CheckIndex(int index) const {
    if (index < 0 || index >= params_.SegmentCount || std::size_t(index) >= values_.size())
        throw std::out_of_range("index " + std::to_string(index) + " is outside the ring's segments");
}

float RingVisualizer::GetSegmentValue(int index) const {
    CheckIndex(index);
    return values_[std::size_t(index)];
}

void RingVisualizer::SetSegmentValue(int index, float value) {
    CheckIndex(index);
    // Written as a negated test so that NaN, which fails every comparison, is rejected too.
    if (!(value >= 0.0f && value <= 1.0f))
        throw std::out_of_range("value " + std::to_string(value) + " is outside 0..1");
    values_[std::size_t(index)] = value;
}

float RingVisualizer::getSegmentValue(int index) const {
    try {
        return GetSegmentValue(index);
    } catch (const std::out_of_range& e) {
        // With no engine the error is dropped and 0 returned.
        if (QJSEngine* engine = qjsEngine(this)) engine->throwError(QJSValue::RangeError, QString::fromUtf8(e.what()));
        return 0.0f;
    }
}

void RingVisualizer::setSegmentValue(int index, float value) {
    try {
        SetSegmentValue(index, value);
    } catch (const std::out_of_range& e) {
        if (QJSEngine* engine = qjsEngine(this)) engine->throwError(QJSValue::RangeError, QString::fromUtf8(e.what()));
    }
}

void RingVisualizer::clearValues() {
    // Goes through SetSegmentValue, so the same bounds apply.
    for (int i = 0; i < params_.SegmentCount && std::size_t(i) < values_.size(); ++i) SetSegmentValue(i, 0.0f);
}

void RingVisualizer::randomizeValues() {
    // A default-seeded generator yields the same values on every call; the min guards a double
    // just below 1 rounding up past 1 as a float.
    std::mt19937 generator;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int i = 0; i < params_.SegmentCount && std::size_t(i) < values_.size(); ++i)
        SetSegmentValue(i, std::min(float(uniform(generator)), 1.0f));
}

void RingVisualizer::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen;
    pen.setWidthF(strokeWidth_);
    // Flat caps end each line exactly at its inner and outer radius.
    pen.setCapStyle(Qt::FlatCap);
    for (const Ring::Dash& d : Ring::Dashes(params_, values_, float(width()), float(height()))) {
        QColor c = ringColor_;
        // Each dash's alpha replaces the ring colour's own.
        c.setAlpha(d.Alpha);
        pen.setColor(c);
        painter->setPen(pen);
        painter->drawLine(d.From, d.To);
    }
}

} // namespace Clavern::Controls
