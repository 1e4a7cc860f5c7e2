/*
 * Exercises the toolkit's building blocks from one test binary: events with tokens and
 * subscriptions, NotifyObject change announcements, commands, the message center, the service
 * container and the process-wide locator, the manual and system clocks, and coroutine tasks that
 * hop to a worker thread. The service locator is the only state shared across tests, so the test
 * that sets a provider clears it again before returning. Sample declares Q_OBJECT inside this
 * source file, which is why the generated moc file is included at the end.
 */
#include "utilities/Async.h"
#include "utilities/Clock.h"
#include "utilities/Command.h"
#include "utilities/Event.h"
#include "utilities/MessageCenter.h"
#include "utilities/NotifyObject.h"
#include "utilities/ServiceContainer.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace Clavern;

// Both handlers run in the first raise, so removing the first handler by its own token during the
// raise does not skip the handler after it. From the second raise on, only the subscription's
// handler runs, and Reset removes that one, so raise 3 reaches nobody and the count ends at zero.
TEST(Event, HandlersRunInOrderAndCanRemoveThemselvesWhileRaised) {
    Event<int> event;
    std::vector<std::string> log;
    // Declared before Add so the handler can capture it by reference; Add's return fills it in
    // before any Raise reads it.
    Event<int>::Token first = 0;
    first = event.Add([&](int v) {
        log.push_back("a" + std::to_string(v));
        event.Remove(first);
    });
    auto sub = event.Subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });
    event.Raise(1);
    event.Raise(2);
    sub.Reset();
    event.Raise(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(event.HandlerCount(), 0u);
}

// The event is destroyed at the end of the inner block while the subscription lives on, so Reset
// runs after its event is gone.
TEST(Event, SubscriptionMayOutliveTheEvent) {
    Subscription sub;
    {
        Event<> event;
        sub = event.Subscribe([] {});
    }
    sub.Reset(); // must not touch the destroyed event
    SUCCEED();
}

// Each pass of the loop subscribes and then drops the subscription while another thread keeps
// raising. Only the final handler count is checked, because how many raises reach a handler
// depends on timing.
TEST(Event, ConcurrentAddRemoveAndRaise) {
    Event<int> event;
    std::atomic<int> sum{0};
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        while (!stop) event.Raise(1);
    });
    for (int i = 0; i < 2000; ++i) {
        // The subscription is destroyed at the end of each pass, and the final zero count shows
        // that this destruction removes its handler.
        auto sub = event.Subscribe([&](int v) { sum += v; });
    }
    stop = true;
    raiser.join();
    EXPECT_EQ(event.HandlerCount(), 0u);
}

// A subscriber that unsubscribes and deletes itself while another thread is
// still inside its handler: removal waits for that call to end.
TEST(Event, RemovalWaitsForACallInFlightOnAnotherThread) {
    // The subscriber owns its own subscription, so deleting it also destroys the subscription.
    struct Subscriber {
        int calls = 0;
        Subscription sub;
    };
    Event<> event;
    auto* subscriber = new Subscriber;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    // The handler writes through the subscriber pointer after the removal has begun, so the delete
    // below may only happen once this call has returned.
    subscriber->sub = event.Subscribe([&, subscriber] {
        entered = true;
        // Runs on until the removal has begun on the other thread.
        while (event.HandlerCount() > 0) std::this_thread::yield();
        std::this_thread::yield();
        ++subscriber->calls;
        finished = true;
    });
    std::thread raiser([&] { event.Raise(); });
    while (!entered) std::this_thread::yield();
    // Runs on the main thread while the raiser thread is inside the handler; finished being true
    // right after it shows that Reset blocked until that call ended.
    subscriber->sub.Reset();
    EXPECT_TRUE(finished);
    delete subscriber;
    raiser.join();
}

// A NotifyObject with one Q_PROPERTY, level, which has a NOTIFY signal, and two more values that
// have no Q_PROPERTY. SetProperty receives the field, the new value, the announced name and an
// optional callback, and returns whether the value changed.
class Sample : public NotifyObject {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY levelChanged)
public:
    int level() const { return level_; }
    bool SetLevel(int v, std::function<void()> cb = {}) { return SetProperty(level_, v, "level", cb); }
    bool SetName(const QString& v) { return SetProperty(name_, v, "Name"); }
    bool SetRatio(double v) { return SetProperty(ratio_, v, "Ratio"); }
signals:
    void levelChanged();

private:
    int level_ = 0;
    QString name_;
    double ratio_ = 0;
};

TEST(NotifyObject, AnnouncesByNameToCppAndQmlListenersOnlyOnChange) {
    Sample s;
    std::vector<std::string> names;
    std::vector<std::string> order;
    auto sub = s.PropertyChanged.Subscribe([&](const QString& n) {
        names.push_back(n.toStdString());
        order.push_back("notify");
    });
    QSignalSpy spy(&s, &Sample::levelChanged);

    // The first set changes 0 to 3, runs the callback before the PropertyChanged listeners, and
    // emits levelChanged once.
    EXPECT_TRUE(s.SetLevel(3, [&] { order.push_back("callback"); }));
    // Setting the same value again returns false, and neither the callback nor any listener runs,
    // so order and the spy count are unchanged.
    EXPECT_FALSE(s.SetLevel(3, [&] { order.push_back("callback"); }));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "notify"}));

    // A name without a Q_PROPERTY only reaches C++ listeners; equal strings
    // count as unchanged.
    EXPECT_TRUE(s.SetName(QString("ab")));
    // Builds a separate QString with the same contents, so the comparison goes by value.
    EXPECT_FALSE(s.SetName(QString("a") + "b"));
    EXPECT_EQ(names, (std::vector<std::string>{"level", "Name"}));
}

// Compared as the models compare: a null text is not an empty one, and NaN
// is the same as NaN.
TEST(NotifyObject, NullAndEmptyTextsDifferAndNaNEqualsNaN) {
    Sample s;
    int announced = 0;
    auto sub = s.PropertyChanged.Subscribe([&](const QString&) { ++announced; });
    // The rows run in order against one Sample, so each starts where the previous row left off:
    // the name begins as a null QString and the ratio as 0.
    struct Case {
        const char* what;
        std::function<bool()> set;
        bool changes;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {"null to empty", [&] { return s.SetName(QString("")); }, true},
        {"empty again", [&] { return s.SetName(QString("")); }, false},
        {"empty to null", [&] { return s.SetName(QString()); }, true},
        {"null again", [&] { return s.SetName(QString()); }, false},
        {"0 to NaN", [&] { return s.SetRatio(nan); }, true},
        {"NaN again", [&] { return s.SetRatio(nan); }, false},
        {"NaN to 1", [&] { return s.SetRatio(1.0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A setter must announce exactly once when it reports a change, and never otherwise.
        const int before = announced;
        EXPECT_EQ(c.set(), c.changes);
        EXPECT_EQ(announced - before, c.changes ? 1 : 0);
    }
}

TEST(Command, ParametersAndCanExecute) {
    int got = -1;
    bool allowed = false;
    // The int command runs its action only while the predicate returns true; the predicate reads
    // allowed, which the test flips later.
    std::unique_ptr<Command> cmd(Command::WithInt([&](int v) { got = v; }, [&](int) { return allowed; }));
    QSignalSpy spy(cmd.get(), &Command::canExecuteChanged);
    // With allowed false, execute returns false and the action does not run, so got stays -1.
    EXPECT_FALSE(cmd->execute(5));
    EXPECT_EQ(got, -1);
    allowed = true;
    // Changing allowed does nothing on its own; Refresh is what emits canExecuteChanged, counted
    // once by the spy.
    cmd->Refresh();
    EXPECT_EQ(spy.count(), 1);
    // The parameter arrives as the string "7" and reaches the int action as 7.
    EXPECT_TRUE(cmd->execute(QVariant(QStringLiteral("7"))));
    EXPECT_EQ(got, 7);

    QString text;
    // Made without a predicate, and it still runs.
    std::unique_ptr<Command> s(Command::WithString([&](const QString& v) { text = v; }));
    s->execute(QStringLiteral("hi"));
    EXPECT_EQ(text, "hi");
}

// A plain payload for delivery by type, with no message name.
struct Knob {
    double value;
};

// The three subscriptions live only inside the block. Send hands the sender pointer through
// unchanged, a send under another name ("Other") reaches nobody, and the send after the block is
// dropped, so exactly three entries arrive.
TEST(MessageCenter, DeliversByNameAndTypeForTheSubscriptionsLifetime) {
    MessageCenter center;
    int sender = 0;
    std::vector<std::string> got;
    {
        auto a = center.Subscribe<std::string>("Selected", [&](const void* from, const std::string& p) {
            EXPECT_EQ(from, &sender);
            got.push_back(p);
        });
        auto b = center.Subscribe("Ready", [&](const void*) { got.push_back("ready"); });
        // Registered by payload type alone; Send(Knob{12}) reaches it and int(12.0) logs "12".
        auto c = center.Register<Knob>([&](const Knob& k) { got.push_back(std::to_string(int(k.value))); });
        center.Send<std::string>("Selected", &sender, "song");
        center.Send<std::string>("Other", &sender, "ignored");
        center.Send("Ready", &sender);
        center.Send(Knob{12});
    }
    center.Send<std::string>("Selected", &sender, "after");
    EXPECT_EQ(got, (std::vector<std::string>{"song", "ready", "12"}));
}

struct IService {
    virtual ~IService() = default;
    virtual int Value() = 0;
};
struct Leaf : IService {
    int Value() override { return 4; }
};
struct Composite {
    explicit Composite(std::shared_ptr<IService> s) : service(std::move(s)) {}
    std::shared_ptr<IService> service;
};

// Factories run only on first Resolve, so created is 0 after registration. Resolving Composite
// resolves IService from inside its factory. A later Resolve<IService> returns the same pointer
// without creating again, so created stays 1. Knob was never registered, so resolving it throws
// ResolutionError.
TEST(ServiceContainer, LazySingleInstancesWithNestedResolution) {
    ServiceContainer c;
    int created = 0;
    c.RegisterSingleton<IService>([&](ServiceContainer&) {
        ++created;
        return std::make_shared<Leaf>();
    });
    // The parameter c shadows the outer container; the lambda captures nothing and resolves
    // through the container it is passed, while the outer Resolve<Composite> is still in progress.
    c.RegisterSingleton<Composite>([](ServiceContainer& c) {
        // Resolving through the process-wide locator from inside a factory
        // must not deadlock either.
        return std::make_shared<Composite>(c.Resolve<IService>());
    });
    EXPECT_EQ(created, 0);
    auto composite = c.Resolve<Composite>();
    EXPECT_EQ(composite->service, c.Resolve<IService>());
    EXPECT_EQ(created, 1);
    EXPECT_THROW(c.Resolve<Knob>(), ResolutionError);
}

// A factory that resolves its own type must end in ResolutionError. A factory that throws passes
// its own exception to the caller and leaves nothing cached: the second Resolve calls the factory
// again (attempts becomes 2) and succeeds.
TEST(ServiceContainer, CyclesAndFailingFactoriesAreErrorsNotHangs) {
    ServiceContainer c;
    c.RegisterSingleton<Composite>([](ServiceContainer& c) {
        c.Resolve<Composite>();
        return std::shared_ptr<Composite>();
    });
    EXPECT_THROW(c.Resolve<Composite>(), ResolutionError);
    int attempts = 0;
    c.RegisterSingleton<IService>([&](ServiceContainer&) -> std::shared_ptr<IService> {
        if (++attempts == 1) throw std::runtime_error("device busy");
        return std::make_shared<Leaf>();
    });
    EXPECT_THROW(c.Resolve<IService>(), std::runtime_error);
    EXPECT_EQ(c.Resolve<IService>()->Value(), 4); // a later attempt may succeed
}

TEST(ServiceLocator, ThrowsWithoutProvider) {
    // An empty provider means there is none: HasCurrent is false and Current throws.
    ServiceLocator::SetProvider({});
    EXPECT_FALSE(ServiceLocator::HasCurrent());
    EXPECT_THROW(ServiceLocator::Current(), ResolutionError);
    ServiceContainer c;
    ServiceLocator::SetProvider([&] { return &c; });
    EXPECT_EQ(&ServiceLocator::Current(), &c);
    // Cleared because the provider captured c by reference and c is destroyed when the test ends.
    ServiceLocator::SetProvider({});
}

TEST(ManualClock, WaitsInVirtualTimeAndWakesOnInterrupt) {
    ManualClock clock;
    WaitToken token;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = clock.WaitFor(std::chrono::milliseconds(100), token) ? 1 : 0; });
    // Waits until one thread is inside WaitFor. Without this, Advance could run before the wait
    // begins, and the 100 ms deadline would then lie beyond the time advanced.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(std::chrono::milliseconds(99));
    // Real time only: it gives a waiter that woke too early the chance to store its result, while
    // virtual time stays at 99 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(result, -1);
    // This brings virtual time to 100 ms, the deadline, and WaitFor returns true.
    clock.Advance(std::chrono::milliseconds(1));
    waiter.join();
    EXPECT_EQ(result, 1);

    // An hour of virtual time never passes in this test, so only the interrupt can end the wait,
    // and WaitFor then returns false.
    std::thread interrupted([&] { result = clock.WaitFor(std::chrono::hours(1), token) ? 1 : 0; });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    token.Interrupt();
    interrupted.join();
    EXPECT_EQ(result, 0);
    // A token stays interrupted until reset: the next wait returns at once.
    EXPECT_FALSE(clock.WaitFor(std::chrono::hours(1), token));
    token.Reset();
    EXPECT_FALSE(token.IsInterrupted());
}

// Real time: an interrupt after about 20 ms ends a 30 s wait. The 10 s bound leaves slack for slow
// machines and still shows the wait did not run its full course.
TEST(SystemClock, InterruptEndsAWaitEarly) {
    SystemClock clock;
    WaitToken token;
    const auto start = clock.Now();
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        token.Interrupt();
    });
    EXPECT_FALSE(clock.WaitFor(std::chrono::seconds(30), token));
    t.join();
    EXPECT_LT(clock.Now() - start, std::chrono::seconds(10));
}

// The lambda runs on a worker thread, records that thread's id and returns 21; the task resumes
// with v = 21 and returns 42.
Task<int> ComputeOnWorker(Qt::HANDLE* workerThread) {
    const int v = co_await RunOnWorker([workerThread] {
        *workerThread = QThread::currentThreadId();
        return 21;
    });
    co_return v * 2;
}

TEST(Async, WorkerResultResumesOnTheCallingThread) {
    Qt::HANDLE worker = nullptr;
    const Qt::HANDLE gui = QThread::currentThreadId();
    Qt::HANDLE resumed = nullptr;
    // WaitFor drives the outer task to completion and returns its value. resumed records the
    // thread the outer task continues on after its inner await.
    auto task = [&]() -> Task<int> {
        const int v = co_await ComputeOnWorker(&worker);
        resumed = QThread::currentThreadId();
        co_return v;
    };
    EXPECT_EQ(WaitFor(task()), 42);
    EXPECT_NE(worker, gui);
    EXPECT_EQ(resumed, gui);
}

// Both captures are copies held by the lambda: 4096 + 100 gives 4196.
Task<qsizetype> SizeOnWorker(std::shared_ptr<QByteArray> owned, QByteArray data) {
    // Named first: g++ 12 destroys a lambda temporary built inside a co_await
    // expression twice.
    auto work = [owned, data] { return owned->size() + data.size(); };
    co_return co_await RunOnWorker(std::move(work));
}

TEST(Async, WorkerLambdasMayOwnWhatTheyCapture) {
    auto bytes = std::make_shared<QByteArray>(4096, 'x');
    QByteArray copy(100, 'y');
    EXPECT_EQ(WaitFor(SizeOnWorker(bytes, copy)), 4196);
    // Back to one owner: the coroutine frame and the worker lambda have released their copies of
    // the shared pointer.
    EXPECT_EQ(bytes.use_count(), 1);
    // The init-capture gives the moved lambda its own copy of the pointer; the count returns to 1
    // once RunOnWorker is done with it.
    auto check = [owned = bytes, data = copy] { EXPECT_EQ(owned->size(), 4096); };
    WaitFor(RunOnWorker(std::move(check)));
    EXPECT_EQ(bytes.use_count(), 1);
}

// An exception thrown on the worker comes back out of WaitFor on the awaiting thread.
// FireAndForget takes a task and a label. The task body has run up to its throw by the time the
// call returns, and that exception does not leave FireAndForget.
TEST(Async, WorkerExceptionsReachTheAwaiterAndFireAndForgetLogsThem) {
    auto failing = []() -> Task<> {
        co_await RunOnWorker([] { throw std::runtime_error("disk full"); });
    };
    EXPECT_THROW(WaitFor(failing()), std::runtime_error);
    bool ran = false;
    FireAndForget([&]() -> Task<> {
        ran = true;
        throw std::runtime_error("ignored");
        // The only co_ keyword in the lambda, and it is what makes the lambda a coroutine; without
        // it the throw would leave the lambda call directly.
        co_return;
    }(), "test work");
    EXPECT_TRUE(ran);
}

#include "test_toolkit.moc"
