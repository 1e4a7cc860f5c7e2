#pragma once
// Loads one view's QML into an offscreen window over the given root
// properties and clicks its elements with the mouse, as a user would.

#include "app/LocalizedStrings.h"
#include "controls/Controls.h"
#include "views/Views.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <memory>

namespace ClavernTest {

class ViewHarness {
public:
    ViewHarness() {
        Clavern::Controls::RegisterQmlTypes();
        Clavern::TranslateObject::RegisterQmlType();
        Clavern::Views::RegisterQmlTypes();
    }

    // The view at `url`, `size` big, with these root properties; fails the
    // test (and returns null) on a QML error.
    QQuickItem* Load(const QString& url, QSize size, const QVariantMap& properties) {
        QQmlComponent component(&engine, QUrl(url));
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window.resize(size);
        window.setColor(QColor(0x30, 0x34, 0x3C));
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(size));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return root.get();
    }

    // The element of that name (also one a Repeater made, which has no
    // object parent); fails the test when there is none.
    QQuickItem* Find(const QString& name) const {
        QQuickItem* found = root ? Search(root.get(), name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QQuickItem* TryFind(const QString& name) const { return root ? Search(root.get(), name) : nullptr; }

    // A left click in the middle of the element (which must be shown).
    void Click(QQuickItem* item, QPointF at = {-1, -1}) {
        ASSERT_NE(item, nullptr);
        // Layouts place their items when the window polishes.
        if (QQuickTest::qIsPolishScheduled(&window)) {
            ASSERT_TRUE(QQuickTest::qWaitForPolish(&window));
        }
        ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
        if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
        const QPoint point = item->mapToScene(at).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, point);
    }
    void Click(const QString& name) { Click(Find(name)); }

    static QQuickItem* Search(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        if (auto* child = item->findChild<QQuickItem*>(name)) return child;
        for (auto* child : item->childItems())
            if (auto* hit = Search(child, name)) return hit;
        return nullptr;
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace ClavernTest
