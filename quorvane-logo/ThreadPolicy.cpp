// SPDX-License-Identifier: GPL-3.0-or-later
#include "quorvane-logo/ThreadPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace companion {

// Sets the OpenMP variables and executes the program anew. The second run finds OMP_WAIT_POLICY
// set and returns at once, which keeps the restart from repeating.
void apply_thread_policy(char** argv)
{
    if (std::getenv("OMP_WAIT_POLICY") != nullptr)
        return;
    if (setenv("OMP_WAIT_POLICY", "passive", 0) != 0)
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", CPU_COUNT(&allowed));
        setenv("OMP_NUM_THREADS", count, 0);
    }
    // Output still buffered would be lost when execv replaces the process.
    std::fflush(nullptr);
    execv("/proc/self/exe", argv);
}

}
