// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - how many threads libimagequant's OpenMP loops use, and
// how they wait.
//
// Left alone, the OpenMP run-time spins for some milliseconds at every
// wait before it sleeps. On a busy machine, a dozen makes at once, those
// spinning threads take the cores the working ones need, and each make
// takes many times as long as it does alone. So the threads wait passively,
// and there are as many as the processors this process may run on (its
// affinity mask, which a container or taskset narrows), not as many as the
// machine has. A setting the user gives in OMP_WAIT_POLICY or
// OMP_NUM_THREADS is kept.
//
// The run-time reads these settings once, when it is loaded, before main()
// runs; so they are set from the program's pre-initialisation array, which
// the dynamic loader calls before any library's initialisers.
#include <cstdio>
#include <cstdlib>
#include <sched.h>

namespace {

void set_thread_policy(int, char**, char**)
{
    setenv("OMP_WAIT_POLICY", "passive", 0);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", CPU_COUNT(&allowed));
        setenv("OMP_NUM_THREADS", count, 0);
    }
}

}

// Placed in .preinit_array by the linker, and kept though nothing names it.
[[gnu::section(".preinit_array"), gnu::used]] void (*const quorvane_logo_thread_policy)(int, char**, char**)
    = set_thread_policy;
