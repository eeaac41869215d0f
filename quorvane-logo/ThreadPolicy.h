// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane logo - how many threads libimagequant's OpenMP loops use, and
// how they wait.
//
// Left alone, the OpenMP run-time spins for some milliseconds at every
// wait before it sleeps. On a busy machine, a dozen makes at once, those
// spinning threads take the processors the working ones need, and each
// make takes many times as long as it does alone. So the threads wait
// passively (OMP_WAIT_POLICY=passive), and there are as many as the
// processors this process may run on (its affinity mask, which taskset or a
// container narrows), not as many as the machine has. A setting the user
// gives in OMP_WAIT_POLICY or OMP_NUM_THREADS is kept.
#pragma once

namespace companion {

// The run-time reads its settings once, when it is loaded, before main()
// runs, and the C library sets the environment anew before that, so that a
// setting made in the program comes too late. So when OMP_WAIT_POLICY is
// not set, this sets it and OMP_NUM_THREADS and starts the program again,
// from /proc/self/exe with the same arguments; it returns only when that
// is not needed, or not possible (the program then runs as it is).
void apply_thread_policy(char** argv);

}
