#pragma once
// Interface texts of the view models, looked up by key in the application's
// localized strings. The application installs the look-up at start-up;
// without one a key stands for its own text.

#include <QString>

#include <functional>

namespace Clavern {

class ViewModelTexts {
public:
    using Lookup = std::function<QString(const QString& key)>;
    static QString Get(const QString& key);
    static void SetLookup(Lookup lookup);
};

} // namespace Clavern
