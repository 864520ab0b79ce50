/*
 * Keeps a single function-local StartupConstants, built with its defaults on first use; Startup
 * reads it and SetStartup replaces it whole.
 */
#include "shared/core/StartupConstants.h"

namespace {
StartupConstants &constants()
{
    static StartupConstants fixed;
    return fixed;
}
} // namespace

const StartupConstants &Startup()
{
    return constants();
}

void SetStartup(const StartupConstants &values)
{
    constants() = values;
}
