// The running instance's socket: what it accepts from another launch.

#include "desktop/SingleInstance.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Clavern::Desktop;

namespace {

QByteArray Framed(const QByteArray& body, quint32 length) {
    QByteArray head(4, '\0');
    qToBigEndian(length, head.data());
    return head + body;
}

} // namespace

TEST(SingleInstance, TakesAbsolutePathsAnswersAndRefusesWhatItCannotRead) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    SingleInstance instance(name);
    std::vector<QStringList> received;
    ASSERT_TRUE(instance.Listen([&](const QStringList& files) { received.push_back(files); }));
    EXPECT_EQ(SingleInstance(dir.filePath(QStringLiteral("nobody"))).HandOver({}),
              SingleInstance::HandOverResult::NoInstance);

    const QByteArray good =
        QJsonDocument(QJsonArray{QStringLiteral("/music/a.mid"), QStringLiteral("relative.mid"), 7}).toJson();
    struct Case {
        QByteArray message;
        bool answered;
    } cases[] = {
        {Framed(good, quint32(good.size())), true},
        {Framed("{\"not\": \"a list\"}", 17), false},
        {Framed("[", 1), false},
        {Framed(QByteArray(16, 'x'), quint32(SingleInstance::MaxMessageBytes + 1)), false},
    };
    for (const Case& c : cases) {
        QLocalSocket socket;
        socket.connectToServer(name);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.message);
        socket.flush();
        // Either the answer comes or the instance hangs up.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return socket.bytesAvailable() > 0 || socket.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_EQ(socket.bytesAvailable() > 0, c.answered) << c.message.constData();
    }
    // Only the absolute path of the one readable message arrived.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QStringList{QStringLiteral("/music/a.mid")});
}

// A socket file nobody answers on is left over and taken; a socket another
// launch listens on (one started at the same moment) stays with it.
TEST(SingleInstance, TakesALeftOverSocketButNotALiveOne) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    {
        QFile leftOver(name);
        ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    }
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen([](const QStringList&) {}));

    SingleInstance second(name);
    EXPECT_FALSE(second.Listen([](const QStringList&) {}));
    QLocalSocket socket;
    socket.connectToServer(name);
    EXPECT_TRUE(socket.waitForConnected(5000)) << "the first instance lost its socket";
}
