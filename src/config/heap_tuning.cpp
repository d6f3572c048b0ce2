#include "config/heap_tuning.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vornik {

void UseHugePageHeap(char** argv) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)argv;
#elif defined(__linux__) && defined(__GLIBC__)
    constexpr const char* kMarker = "VORNIK_HEAP_TUNED";
    // The calculations run on worker threads: with an arena of their own
    // they would allocate from heaps that are given back and faulted in
    // again at every run (a toolpath drawn on a worker took six times as
    // long as on the main thread); one arena keeps them on the tuned heap.
    constexpr const char* kTunable = "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1";
    // Once only: a restarted program (or one started by a restarted one)
    // never restarts again, whatever the outcome.
    if (std::getenv(kMarker)) return;
    setenv(kMarker, "1", 1);
    const char* current = std::getenv("GLIBC_TUNABLES");
    std::string tunables = current ? current : "";
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
    tunables = tunables.empty() ? kTunable : tunables + ":" + kTunable;
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not restarted (no /proc, say): the setting would only reach programs
    // this one starts, where it is harmless.
#else
    (void)argv;
#endif
}

}  // namespace vornik
