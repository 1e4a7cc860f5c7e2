#pragma once
// One running application per user: a second launch hands its files to the
// running instance over a local socket in the user's runtime folder and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace Clavern::Desktop {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class HandOverResult { NoInstance, Delivered, Failed };

    // Largest message a running instance reads from a second launch.
    static constexpr qint64 MaxMessageBytes = 1 << 20;
    static constexpr int MaxFiles = 1000;
    // How long Listen waits for an answer on a socket already there.
    static constexpr int ProbeTimeoutMs = 500;

    // The socket of this user: <runtime folder>/clavern-instance.
    static QString DefaultServerName();

    explicit SingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Gives the files (absolute paths; maybe none) to a running instance.
    // Delivered once that instance has imported them.
    HandOverResult HandOver(const QStringList& files, int timeoutMs = 10000) const;

    // Becomes the running instance; a socket left by an ended instance is
    // removed first. False when it cannot listen, also when another launch
    // already listens on the socket (it started at the same moment): that
    // one keeps it. Received files go to `onFiles` on the GUI thread, which
    // finishes with them before the second launch is answered.
    bool Listen(std::function<void(const QStringList&)> onFiles);

private:
    void OnConnection();

    QString serverName_;
    QLocalServer server_;
    std::function<void(const QStringList&)> onFiles_;
};

} // namespace Clavern::Desktop
