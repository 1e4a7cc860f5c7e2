#include "desktop/SingleInstance.h"

#include "utilities/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <utility>

namespace Clavern::Desktop {

namespace {
constexpr char Acknowledgement = '\x06';
}

QString SingleInstance::DefaultServerName() {
    // The runtime folder belongs to the user alone (mode 0700).
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("clavern-instance"));
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

SingleInstance::~SingleInstance() { server_.close(); }

SingleInstance::HandOverResult SingleInstance::HandOver(const QStringList& files, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs)) return HandOverResult::NoInstance;
    // A 4-byte big-endian length, then a JSON array of the paths.
    const QByteArray body = QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact);
    if (body.size() > MaxMessageBytes) return HandOverResult::Failed;
    QByteArray message(4, '\0');
    qToBigEndian(quint32(body.size()), message.data());
    socket.write(message + body);
    if (!socket.waitForBytesWritten(timeoutMs)) return HandOverResult::Failed;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs)) return HandOverResult::Failed;
    char answer = 0;
    socket.getChar(&answer);
    return answer == Acknowledgement ? HandOverResult::Delivered : HandOverResult::Failed;
}

bool SingleInstance::Listen(std::function<void(const QStringList&)> onFiles) {
    onFiles_ = std::move(onFiles);
    // A launch at the same moment may have started listening since HandOver
    // found nobody: its socket stays (listening with access options would
    // replace it silently). Only a socket nobody answers on is left over
    // from an instance that ended without closing it.
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (probe.waitForConnected(ProbeTimeoutMs)) {
        qCWarning(lcApp) << "another Clavern started at the same moment and listens for launches";
        return false;
    }
    if (server_.listen(serverName_)) return true;
    QLocalServer::removeServer(serverName_);
    if (server_.listen(serverName_)) return true;
    qCWarning(lcApp) << "other launches cannot hand files to this one:" << server_.errorString();
    return false;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < 4) return;
            char head[4];
            socket->peek(head, 4);
            const quint32 length = qFromBigEndian<quint32>(head);
            if (length > quint32(MaxMessageBytes)) {
                qCWarning(lcApp) << "a message from another launch was too large";
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 4 + qint64(length)) return;  // not all there yet
            socket->skip(4);
            const QJsonDocument doc = QJsonDocument::fromJson(socket->read(length));
            if (!doc.isArray()) {
                qCWarning(lcApp) << "a message from another launch was not understood";
                socket->abort();
                return;
            }
            QStringList files;
            for (const QJsonValue& v : doc.array()) {
                if (!v.isString() || files.size() >= MaxFiles) continue;
                // Only absolute paths mean the same file to both launches.
                if (QDir::isAbsolutePath(v.toString())) files << v.toString();
            }
            if (onFiles_) onFiles_(files);
            socket->putChar(Acknowledgement);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

} // namespace Clavern::Desktop
