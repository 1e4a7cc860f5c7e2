#pragma once
// A script evaluator without a page: it writes down every script and gives
// the page's tagged answer that the test put in, at once or when the test
// releases it.

#include "practice/CallbackScriptEvaluator.h"

#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <initializer_list>

namespace Clavern::Testing {

class FakeEvaluator : public CallbackScriptEvaluator {
public:
    QStringList scripts;
    // Answers by script; the default answers "n" (no value).
    std::function<QVariant(const QString&)> answer = [](const QString&) { return QVariant(QStringLiteral("n")); };
    // When set, answers wait in `held` until Release.
    bool hold = false;
    std::deque<std::pair<QVariant, Done>> held;

    void Release() {
        auto [value, done] = std::move(held.front());
        held.pop_front();
        done(value);
    }

protected:
    void Start(const QString& script, Done done) override {
        scripts << script;
        QVariant value = answer(script);
        if (hold) held.emplace_back(std::move(value), std::move(done));
        else done(value);
    }
};

// The page's description of the notes under the cursor, by pitch number:
// quarter notes on staff 1.
inline QString CursorNotesXml(std::initializer_list<int> numbers) {
    QString xml = QStringLiteral("<notes>");
    for (int n : numbers)
        xml += QStringLiteral("<note><pitch><step>0</step><accidental>2</accidental><number>%1</number>"
                              "<octave>1</octave></pitch><rest>false</rest><staff>1</staff><length><numerator>1"
                              "</numerator><denominator>4</denominator></length><start><value>0</value></start>"
                              "</note>")
                   .arg(n);
    return xml + QStringLiteral("</notes>");
}

} // namespace Clavern::Testing
