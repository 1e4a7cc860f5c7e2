#pragma once
// A level meter laid out as a ring: SegmentCount spokes evenly spaced around
// the centre (the first pointing right, clockwise on screen), each made of
// LevelCount short radial dashes; a spoke shows a value 0..1 by how many of
// its dashes are lit. Values are fed with SetSegmentValue, which does not
// repaint: the item repaints itself 30 times a second while it exists.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>

#include <vector>

class QTimer;

namespace Clavern::Controls {

namespace Ring {

struct Params {
    float InnerRadius = 40;
    float OuterRadius = 80;
    float DashInset = 0.6f;
    int SegmentCount = 72;
    int LevelCount = 6;
    int MaxSegments = 88;
};

struct Dash {
    QPointF From, To;
    int Alpha = 0;   // 0..255
    bool Lit = false;
};

// The value drawn for segment s: 0 at or above MaxSegments or beyond the end
// of `values`, else the value clamped to 0..1.
float ClampedValue(const std::vector<float>& values, int segment, int maxSegments);

// Every dash in drawing order (segment by segment, inner level first) around
// the centre of a w x h surface. A dash is lit when the value is strictly
// above its level's threshold; one level alone has threshold 0.
std::vector<Dash> Dashes(const Params& p, const std::vector<float>& values, float w, float h);

} // namespace Ring

class RingVisualizer : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(float innerRadius READ InnerRadius WRITE SetInnerRadius NOTIFY InnerRadiusChanged)
    Q_PROPERTY(float outerRadius READ OuterRadius WRITE SetOuterRadius NOTIFY OuterRadiusChanged)
    Q_PROPERTY(float strokeWidth READ StrokeWidth WRITE SetStrokeWidth NOTIFY StrokeWidthChanged)
    Q_PROPERTY(QColor ringColor READ RingColor WRITE SetRingColor NOTIFY RingColorChanged)
    Q_PROPERTY(QList<float> values READ Values WRITE SetValues NOTIFY ValuesChanged)
    Q_PROPERTY(int segmentCount READ SegmentCount WRITE SetSegmentCount NOTIFY SegmentCountChanged)
    Q_PROPERTY(int levelCount READ LevelCount WRITE SetLevelCount NOTIFY LevelCountChanged)
    Q_PROPERTY(float dashInset READ DashInset WRITE SetDashInset NOTIFY DashInsetChanged)

public:
    static constexpr int RedrawIntervalMs = 33;

    explicit RingVisualizer(QQuickItem* parent = nullptr);

    float InnerRadius() const { return params_.InnerRadius; }
    void SetInnerRadius(float v);
    float OuterRadius() const { return params_.OuterRadius; }
    void SetOuterRadius(float v);
    float StrokeWidth() const { return strokeWidth_; }
    void SetStrokeWidth(float v);
    QColor RingColor() const { return ringColor_; }
    void SetRingColor(const QColor& c);
    QList<float> Values() const { return QList<float>(values_.begin(), values_.end()); }
    void SetValues(const QList<float>& values);
    int SegmentCount() const { return params_.SegmentCount; }
    void SetSegmentCount(int n);
    int LevelCount() const { return params_.LevelCount; }
    // Shows at the next repaint.
    void SetLevelCount(int n);
    float DashInset() const { return params_.DashInset; }
    void SetDashInset(float v);
    int MaxSegments() const { return params_.MaxSegments; }

    // Throw std::out_of_range for an index outside 0..SegmentCount-1 (or
    // beyond the values held) and, when storing, for a value outside 0..1.
    // Neither repaints.
    Q_INVOKABLE float getSegmentValue(int index) const;
    Q_INVOKABLE void setSegmentValue(int index, float value);
    float GetSegmentValue(int index) const;
    void SetSegmentValue(int index, float value);
    Q_INVOKABLE void clearValues();
    Q_INVOKABLE void randomizeValues();
    Q_INVOKABLE void redraw() { update(); }

    QTimer* RedrawTimer() const { return timer_; }

    void paint(QPainter* painter) override;

signals:
    void InnerRadiusChanged();
    void OuterRadiusChanged();
    void StrokeWidthChanged();
    void RingColorChanged();
    void ValuesChanged();
    void SegmentCountChanged();
    void LevelCountChanged();
    void DashInsetChanged();

private:
    void CheckIndex(int index) const;

    Ring::Params params_;
    float strokeWidth_ = 3;
    QColor ringColor_{Qt::white};
    std::vector<float> values_;
    QTimer* timer_ = nullptr;
};

} // namespace Clavern::Controls
