// A file of the core (floor 1) that calls the shell (floor 14): the core's floor library must
// refuse to link it.
#include "shell/OVAppRoot.h"

QStringList coreAsksTheShell()
{
    return OVAppRoot::emptySeams();
}
