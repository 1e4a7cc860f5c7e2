// The blur attached property and the bindable quad.

#include "controls/AttachedEffectProperty.h"
#include "controls/BindableQuadProperties.h"
#include "controls/Controls.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <memory>

using namespace Clavern;

namespace {

// Test fixture for the blur attached property; every test builds its own item tree through Create
// and checks the blur layers among the panel's children.
class BlurTest : public ::testing::Test {
protected:
    // Registers the QML types before each test so markup that imports Clavern 1.0 can resolve
    // AttachedEffectProperty.
    void SetUp() override { Controls::RegisterQmlTypes(); }

    // Compiles the markup under a qrc URL and hands the caller ownership of the root; on a compile
    // error the expectation prints the component's errors and the result is null, which is why
    // each test follows with ASSERT_TRUE.
    std::unique_ptr<QObject> Create(const char* qml) {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }
    // Counts only direct children named BlurLayerName; the tests use this count to prove that the
    // panel never holds more than one layer.
    static int Layers(QQuickItem* item) {
        int n = 0;
        for (QQuickItem* child : item->childItems())
            if (child->objectName() == QLatin1String(AttachedEffectProperty::BlurLayerName)) ++n;
        return n;
    }
    // Returns the first direct child named BlurLayerName, or null if there is none.
    static QQuickItem* Layer(QQuickItem* item) {
        for (QQuickItem* child : item->childItems())
            if (child->objectName() == QLatin1String(AttachedEffectProperty::BlurLayerName)) return child;
        return nullptr;
    }

    // Roots returned by Create are held by locals in each test body, so they are destroyed before
    // this engine.
    QQmlEngine engine;
};

} // namespace

TEST_F(BlurTest, OneLayerFollowsTheValue) {
    // An invisible rectangle sits directly beneath the panel, so the backdrop expected later
    // ('background') shows that invisible siblings are passed over.
    auto root = Create("import QtQuick\nimport Clavern 1.0\n"
                       "Item { width: 400; height: 300\n"
                       "  Rectangle { objectName: 'background'; anchors.fill: parent; color: 'navy' }\n"
                       "  Rectangle { objectName: 'hidden'; visible: false }\n"
                       "  Rectangle { objectName: 'panel'; x: 10; y: 20; width: 100; height: 50; color: '#40ffffff'\n"
                       "    Text { text: 'content' } } }\n");
    ASSERT_TRUE(root);
    auto* panel = root->findChild<QQuickItem*>(QStringLiteral("panel"));
    ASSERT_TRUE(panel);
    // Before any alpha is set, the panel has no layer.
    EXPECT_EQ(Layers(panel), 0);

    // Setting a positive value from C++ creates one layer whose opacity equals the value, placed
    // beneath the panel's content and sized to the panel.
    AttachedEffectProperty::SetBlurAlpha(panel, 0.5);
    EXPECT_EQ(AttachedEffectProperty::GetBlurAlpha(panel), 0.5);
    ASSERT_EQ(Layers(panel), 1);
    QQuickItem* layer = Layer(panel);
    EXPECT_DOUBLE_EQ(layer->opacity(), 0.5);
    EXPECT_LT(layer->z(), 0); // under the panel's content
    EXPECT_EQ(layer->width(), 100);
    EXPECT_EQ(layer->height(), 50);
    // It blurs the visible item beneath the panel.
    EXPECT_EQ(layer->property("backdrop").value<QQuickItem*>(),
              root->findChild<QQuickItem*>(QStringLiteral("background")));

    // A second positive value updates the existing layer rather than adding another one.
    AttachedEffectProperty::SetBlurAlpha(panel, 0.8);
    EXPECT_EQ(Layers(panel), 1);
    EXPECT_DOUBLE_EQ(Layer(panel)->opacity(), 0.8);

    // Resizing keeps the one layer and sizes it with the panel.
    panel->setSize(QSizeF(240, 120));
    // After two resizes in a row there is still one layer, and it matches the last size.
    panel->setSize(QSizeF(300, 90));
    EXPECT_EQ(Layers(panel), 1);
    EXPECT_EQ(Layer(panel)->width(), 300);
    EXPECT_EQ(Layer(panel)->height(), 90);

    AttachedEffectProperty::SetBlurAlpha(panel, -1.0); // negative: the layer stays
    EXPECT_EQ(Layers(panel), 1);

    // Zero removes the layer; setting zero again while no layer exists adds nothing and takes
    // nothing away.
    AttachedEffectProperty::SetBlurAlpha(panel, 0.0);
    EXPECT_EQ(Layers(panel), 0);
    AttachedEffectProperty::SetBlurAlpha(panel, 0.0);
    EXPECT_EQ(Layers(panel), 0);
    EXPECT_EQ(panel->childItems().size(), 1); // the text is all that is left
}

TEST_F(BlurTest, SetFromMarkupAndBoundToAValue) {
    auto root = Create("import QtQuick\nimport Clavern 1.0\n"
                       "Item { id: root; property real alpha: 0.3; width: 200; height: 200\n"
                       "  Rectangle { id: back; objectName: 'back'; anchors.fill: parent }\n"
                       "  Rectangle { objectName: 'panel'; width: 50; height: 50\n"
                       "    AttachedEffectProperty.blurAlpha: root.alpha\n"
                       "    AttachedEffectProperty.blurSource: back } }\n");
    ASSERT_TRUE(root);
    auto* panel = root->findChild<QQuickItem*>(QStringLiteral("panel"));
    // The binding to root.alpha (0.3) creates the layer during creation, and blurSource names the
    // backdrop explicitly.
    ASSERT_EQ(Layers(panel), 1);
    EXPECT_DOUBLE_EQ(Layer(panel)->opacity(), 0.3);
    EXPECT_EQ(Layer(panel)->property("backdrop").value<QQuickItem*>(),
              root->findChild<QQuickItem*>(QStringLiteral("back")));
    // Changing the bound value re-runs the binding: 0 removes the layer and 0.7 creates it again.
    root->setProperty("alpha", 0.0);
    EXPECT_EQ(Layers(panel), 0);
    root->setProperty("alpha", 0.7);
    EXPECT_EQ(Layers(panel), 1);
}

TEST_F(BlurTest, MarkupFindsTheItemBeneath) {
    auto root = Create("import QtQuick\nimport Clavern 1.0\n"
                       "Item { width: 200; height: 200\n"
                       "  Rectangle { objectName: 'back'; anchors.fill: parent }\n"
                       "  Item { anchors.fill: parent\n"
                       "    Rectangle { objectName: 'panel'; width: 50; height: 50\n"
                       "      AttachedEffectProperty.blurAlpha: 0.4 } } }\n");
    ASSERT_TRUE(root);
    // The checks run only after posted events are handled; the expected backdrop 'back' is a
    // sibling of the panel's parent, so the search climbs past the wrapping Item.
    QCoreApplication::processEvents();
    auto* panel = root->findChild<QQuickItem*>(QStringLiteral("panel"));
    ASSERT_EQ(Layers(panel), 1);
    EXPECT_EQ(Layer(panel)->property("backdrop").value<QQuickItem*>(),
              root->findChild<QQuickItem*>(QStringLiteral("back")));
}

// Switching the blur on and off again and again keeps one watch on the
// item's parent, and a layer taken away goes at the next turn of the event
// loop, not in the middle of the change.
TEST_F(BlurTest, TogglingKeepsOneParentWatchAndRetiresTheLayerLater) {
    // Makes the protected receivers() count on parentChanged readable, so the test can count how
    // many connections are watching the parent.
    struct WatchedItem : QQuickItem {
        int ParentWatchers() const { return receivers(SIGNAL(parentChanged(QQuickItem*))); }
    };
    auto root = Create("import QtQuick\nItem { Rectangle { anchors.fill: parent } }\n");
    ASSERT_TRUE(root);
    // The item is built in C++ and given the engine's root context, a visual parent and a QObject
    // parent; the QObject parent makes the item go when root is destroyed.
    auto* item = new WatchedItem;
    QQmlEngine::setContextForObject(item, engine.rootContext());
    item->setParentItem(qobject_cast<QQuickItem*>(root.get()));
    item->setParent(root.get());
    // A QPointer becomes null once its object is deleted, which shows when the first layer
    // actually goes away.
    QPointer<QQuickItem> firstLayer;
    for (int round = 0; round < 3; ++round) {
        AttachedEffectProperty::SetBlurAlpha(item, 0.5);
        if (round == 0) firstLayer = Layer(item);
        EXPECT_EQ(Layers(item), 1);
        AttachedEffectProperty::SetBlurAlpha(item, 0.0);
        EXPECT_EQ(Layers(item), 0);
    }
    // Three on-and-off rounds must leave a single connection to parentChanged, not one per round.
    EXPECT_EQ(item->ParentWatchers(), 1);
    EXPECT_FALSE(firstLayer.isNull()) << "deleted at once";
    // Delivers only the pending deferred deletions, so the layer removed in round 0 is destroyed
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstLayer.isNull());
}

// A QtObject is not an item: it stores and reports the value but gets no layer.
TEST_F(BlurTest, ObjectsThatAreNotItemsAreLeftAlone) {
    auto object = Create("import QtQml\nimport Clavern 1.0\n"
                         "QtObject { AttachedEffectProperty.blurAlpha: 0.5 }\n");
    ASSERT_TRUE(object);
    EXPECT_EQ(AttachedEffectProperty::GetBlurAlpha(object.get()), 0.5);
    EXPECT_TRUE(object->findChildren<QQuickItem*>().isEmpty());
}

TEST(BindableQuadProperties, ChangesAreAnnouncedByName) {
    BindableQuadProperties quad;
    std::vector<QString> names;
    auto sub = quad.PropertyChanged.Subscribe([&](const QString& n) { names.push_back(n); });
    quad.SetValue1(1.5f);
    // Setting the same value a second time announces nothing, so "value1" appears in the list only
    // once.
    quad.SetValue1(1.5f);
    quad.SetValue3(-2.0f);
    quad.SetFlag(true);
    EXPECT_EQ(names, (std::vector<QString>{"value1", "value3", "flag"}));
    EXPECT_EQ(quad.property("value1").toFloat(), 1.5f);
    int notified = 0;
    // Besides the named PropertyChanged event, a change also emits the Qt signal FlagChanged.
    QObject::connect(&quad, &BindableQuadProperties::FlagChanged, [&] { ++notified; });
    quad.SetFlag(false);
    EXPECT_EQ(notified, 1);
    // Value2 was never set and reads as 0.
    EXPECT_EQ(quad.Value2(), 0.0f);
}
