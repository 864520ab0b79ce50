#pragma once
// The start-up constants in tests: the program fixes them once when it starts; a test sets those it
// needs in its set-up, or for a while with a guard.
#include "shared/core/StartupConstants.h"

#include <functional>

namespace TestSupport {
// Changes the start-up constants as change says.
inline void ChangeStartup(const std::function<void(StartupConstants &)> &change)
{
    StartupConstants constants = Startup();
    change(constants);
    SetStartup(constants);
}

// Changes them for the guard's lifetime and puts the previous ones back when it goes, also when a
// failed check leaves the test early.
class ScopedStartup
{
public:
    explicit ScopedStartup(const std::function<void(StartupConstants &)> &change) : m_saved(Startup()) { ChangeStartup(change); }
    ~ScopedStartup() { SetStartup(m_saved); }
    ScopedStartup(const ScopedStartup &) = delete;
    ScopedStartup &operator=(const ScopedStartup &) = delete;

private:
    StartupConstants m_saved;
};
} // namespace TestSupport
