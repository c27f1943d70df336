#pragma once
// How many cores the program's workers may count on: those this process may run on (taskset,
// cgroups' cpusets), not all the machine has. Every default number of workers starts here.

namespace tapestra {

// At least 1.
int usableCores();

}  // namespace tapestra
