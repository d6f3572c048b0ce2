#pragma once
// Large drawings allocate millions of small objects, and on many machines
// (virtual ones above all) each first touch of a 4 KiB page costs several
// microseconds: opening a drawing of a million lines spent a second and
// more in page faults alone. The C library's allocator can back its heap
// with transparent huge pages, but only when told so in the environment
// before the program starts.
namespace vornik {

// Called first thing in main: when the environment does not yet ask the
// allocator for huge pages, adds that request and one arena for all threads
// (keeping any other settings)
// and starts the same program again with the same arguments. Returns only
// when no restart is needed or the restart failed; the program then simply
// runs with the ordinary heap. Does nothing in builds with a sanitizer,
// whose allocator ignores the setting.
void UseHugePageHeap(char** argv);

}  // namespace vornik
